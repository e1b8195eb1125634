#include "pkg/util/internal/load/expand.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace load {
namespace {

TEST(ExpandPathTest, ResolvesLinksAndKeepsWhatCannotBeResolved) {
  testutil::TempDir tmp;
  tmp.Mkdir("real/sub");
  ASSERT_EQ(::symlink(tmp.Sub("real").c_str(), tmp.Sub("link").c_str()), 0);
  const std::string real = ExpandPath(tmp.Sub("real"));
  EXPECT_EQ(ExpandPath(tmp.Sub("link/sub")), real + "/sub");
  EXPECT_EQ(ExpandPath(tmp.Sub("missing/x")), tmp.Sub("missing/x"));
}

// The expander answers each path once for the run: a link changed
// afterwards does not change the answer it gave.
TEST(PathExpanderTest, ResolvesEachPathOnce) {
  testutil::TempDir tmp;
  tmp.Mkdir("a");
  tmp.Mkdir("b");
  ASSERT_EQ(::symlink(tmp.Sub("a").c_str(), tmp.Sub("link").c_str()), 0);
  PathExpander paths;
  const std::string first = paths.Expand(tmp.Sub("link"));
  EXPECT_EQ(first, ExpandPath(tmp.Sub("a")));
  ASSERT_EQ(::unlink(tmp.Sub("link").c_str()), 0);
  ASSERT_EQ(::symlink(tmp.Sub("b").c_str(), tmp.Sub("link").c_str()), 0);
  EXPECT_EQ(paths.Expand(tmp.Sub("link")), first);
  EXPECT_EQ(paths.Expand(tmp.Sub("missing")), tmp.Sub("missing"));
}

}  // namespace
}  // namespace load
