/*
 * Checks the path functions against fixed inputs, without touching the file system. Tables cover
 * CleanPath and ShortPath, and single expectations cover the others. RelPath is tested both
 * through ShortPath and directly, since ShortPath hides a missing relative form by returning the
 * path unchanged.
 */
#include "pkg/base/path.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(CleanPath, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},          {".", "."},         {"./", "."},       {"a//b", "a/b"},
      {"a/b/", "a/b"},    {"/", "/"},         {"//", "/"},       {"/..", "/"},
      {"/../a", "/a"},    {"..", ".."},       {"../..", "../.."}, {"a/..", "."},
      {"a/../..", ".."},  {"a/./b/../c", "a/c"}, {"../a/../b", "../b"}, {"abc/def/..", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.want) << c.in;
}

TEST(JoinPath, SkipsEmptyElementsAndCleans) {
  EXPECT_EQ(JoinPath({"", ""}), "");
  EXPECT_EQ(JoinPath({"", "src", "a/b"}), "src/a/b");
  EXPECT_EQ(JoinPath({"/gp", "src", "a/b/"}), "/gp/src/a/b");
  // Joining gives "/gp///x" first; a leading slash on a later element does not restart the path at
  // the root.
  EXPECT_EQ(JoinPath({"/gp/", "/x"}), "/gp/x");
  EXPECT_EQ(JoinPath({"a", ".."}), ".");
}

TEST(BaseDirPath, Table) {
  EXPECT_EQ(BasePath("/a/b/"), "b");
  EXPECT_EQ(BasePath("b"), "b");
  EXPECT_EQ(BasePath("///"), "/");
  EXPECT_EQ(DirPath("/a/b"), "/a");
  EXPECT_EQ(DirPath("b"), ".");
  EXPECT_EQ(DirPath("/b"), "/");
}

TEST(PathHasPrefix, ElementWise) {
  EXPECT_TRUE(PathHasPrefix("/a/b", "/a"));
  EXPECT_TRUE(PathHasPrefix("/a", "/a"));
  EXPECT_FALSE(PathHasPrefix("/ab", "/a"));
  // The root already ends in a slash, so the usual check for a slash after the prefix would reject
  // "/x".
  EXPECT_TRUE(PathHasPrefix("/x", "/"));
}

TEST(ShortPath, RelativeWhenShorter) {
  struct Case {
    std::string cwd, path, want;
  };
  const Case cases[] = {
      {"/w/p", "/w/p/a.go", "a.go"},
      {"/w/p", "/w/p", "."},
      {"/work/p", "/work/q/a.go", "../q/a.go"},
      {"/w/p/deep/down", "/w/q.go", "/w/q.go"},  // "../../../q.go" is longer
      {"/", "/a/b.go", "a/b.go"},
      {"/w", "rel/a.go", "rel/a.go"},
      {"/w/p/", "/w/p/x/../a.go", "a.go"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortPath(c.cwd, c.path), c.want) << c.cwd << " " << c.path;
  }
  // "..x" is an ordinary name, so the following ".." removes it and the base becomes "/a". One
  // step up and then "b" gives "../b".
  EXPECT_EQ(RelPath("/a/..x/..", "/b"), "../b");
  EXPECT_EQ(RelPath("../a", "b"), std::nullopt);  // climbs out of an unknown directory
  EXPECT_EQ(RelPath("/a", "b"), std::nullopt);
}

}  // namespace
}  // namespace lumbra
