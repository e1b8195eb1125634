#include "pkg/base/stack.h"

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace golang {
namespace {

// Recursion far deeper than a thread's own stack allows: every frame keeps
// a buffer that the next one writes to, so none can be left out.
__attribute__((noinline)) int Depth(int n, volatile char* parent) {
  volatile char pad[256];
  parent[0] = 1;
  pad[0] = 0;
  if (n == 0) return 0;
  int d = Depth(n - 1, pad) + 1;
  return d + pad[0] - 1;
}

struct Job {
  int levels;
  int result = -1;
  bool nested_ran = false;
};

void RunDeep(void* arg) {
  Job* job = static_cast<Job*>(arg);
  volatile char top[1];
  job->result = Depth(job->levels, top);
  // A run from within a run goes on the same stack.
  EXPECT_TRUE(RunOnLargeStack([](void* a) { static_cast<Job*>(a)->nested_ran = true; }, job));
}

TEST(LargeStackTest, HoldsDeepRecursionAndCanBeReleased) {
  if (testutil::kThreadSanitizer) GTEST_SKIP() << "too deep for ThreadSanitizer's call records";
  Job job{1000000};  // some 300 MB of frames
  ASSERT_TRUE(RunOnLargeStack(RunDeep, &job));
  EXPECT_EQ(job.result, 1000000);
  EXPECT_TRUE(job.nested_ran);
  ReleaseLargeStack();
  // The stack is reused after release.
  Job again{1000};
  ASSERT_TRUE(RunOnLargeStack(RunDeep, &again));
  EXPECT_EQ(again.result, 1000);
}

}  // namespace
}  // namespace golang
