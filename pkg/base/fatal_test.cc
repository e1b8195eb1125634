#include "pkg/base/fatal.h"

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

}  // namespace
}  // namespace lumbra
