#include "pkg/base/fatal.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pkg/base/workpool.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(FatalDeathTest, FatalLogsWithDateAndStatus) {
  EXPECT_EXIT(Fatal("cannot determine current directory: x"), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
              "cannot determine current directory: x\n$");
  EXPECT_EXIT(Fatal("go: boom\n", 2), ::testing::ExitedWithCode(2),
              "^[0-9/]{10} [0-9:]{8} go: boom\n$");
  EXPECT_EXIT(FatalPlain("cannot find GOROOT directory: /x", 2), ::testing::ExitedWithCode(2),
              "^cannot find GOROOT directory: /x\n$");
}

// Ending the run while workers are busy stops them first: the process
// ends with the status and message asked for, and does not hang.
TEST(FatalDeathTest, EndsWhileWorkersRun) {
  auto busy = [] {
    WorkPool* pool = new WorkPool(4);
    std::vector<WorkPool::Task> tasks;
    for (int i = 0; i < 1000; ++i) {
      tasks.push_back([] {
        static const std::string* text = new std::string(100, 'x');
        volatile size_t n = 0;
        for (int j = 0; j < 100000; ++j) n = n + text->size();
      });
    }
    pool->Submit(std::move(tasks), WorkPool::kLater);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Fatal("the end", 3);
  };
  EXPECT_EXIT(busy(), ::testing::ExitedWithCode(3), "the end");
}

}  // namespace
}  // namespace lumbra
