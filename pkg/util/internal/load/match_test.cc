/*
 * Checks import path patterns at two levels: string predicates run over tables of literal cases,
 * and package listing run over a small directory tree on disk. The fixture builds that tree anew
 * for each test and points the settings at it; its helper then passes the matcher a package
 * predicate that reads through the same cache the matcher is given. Expected lists are compared
 * element by element, so their order is checked as well as their content.
 */
#include "pkg/util/internal/load/match.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "pkg/base/fscache.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

TEST(MatchTest, PatternTable) {
  struct Case { const char* pattern; const char* name; bool want; } cases[] = {
      {"a/...", "a", true},
      {"a/...", "a/b/c", true},
      {"a/...", "ab", false},
      {"a...", "ab/c", true},
      {"...", "x/y", true},
      {"a/.../c", "a/b/x/c", true},
      {"a/.../c", "a/c", false},
      {"a/b", "a/b", true},
      {"./...", ".", true},
      {"./...", "./x/y", true},
      // No wildcard reaches into a vendored package...
      {"./...", "./vendor/x", false},
      {"a/...", "a/b/vendor/x", false},
      {"...", "vendor/x", false},
      {"a/v...r/x", "a/vendor/x", false},
      // ...but a literal vendor element does, and a final one is a package.
      {"./vendor/...", "./vendor/x", true},
      {"a/.../vendor/...", "a/b/vendor/x/y", true},
      {"a/...", "a/vendor", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.want) << c.pattern << " ~ " << c.name;
  }
}

// True means that something at or below the directory could still match, so "a" passes for
// "a/b/..." although it does not match the pattern itself.
TEST(MatchTest, TreeCanMatch) {
  EXPECT_TRUE(TreeCanMatch("a/b/...", "a"));
  EXPECT_TRUE(TreeCanMatch("a/b/...", "a/b"));
  EXPECT_TRUE(TreeCanMatch("a/b/...", "a/b/c/d"));
  EXPECT_FALSE(TreeCanMatch("a/b/...", "a/c"));
  EXPECT_FALSE(TreeCanMatch("a/b/...", "ab"));
  // The wildcard may begin inside an element: the literal part "a/b" is a prefix of "a/bc".
  EXPECT_TRUE(TreeCanMatch("a/b...", "a/bc"));
  EXPECT_TRUE(TreeCanMatch("...", "anything"));
}

// A workspace with GOROOT and one GOPATH tree; a directory holds a package
// when it has a .go file.
class MatchTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every file gets the same text, so only names and places decide. The testdata, _skip and .hid
    // directories do hold .go files, yet no expected list names them; fmt is in both trees to show
    // that it is listed once.
    for (const char* f : {"goroot/src/fmt/a.go", "goroot/src/net/http/a.go",
                          "goroot/src/cmd/go/a.go", "goroot/src/cmd/internal/x/a.go",
                          "goroot/src/example.com/nonstd/a.go", "goroot/src/builtin/a.go",
                          "goroot/src/vendor/golang.org/x/a.go",
                          "gopath/src/ex/app/a.go", "gopath/src/ex/app/sub/a.go",
                          "gopath/src/ex/app/testdata/t/a.go", "gopath/src/ex/app/_skip/a.go",
                          "gopath/src/ex/app/.hid/a.go", "gopath/src/ex/app/nogo/readme",
                          "gopath/src/ex/app/vendor/v/a.go", "gopath/src/fmt/a.go"}) {
      tmp_.Write(f, "package x\n");
    }
    s_.goroot = tmp_.Sub("goroot");
    s_.gopath = {tmp_.Sub("gopath")};
    s_.cwd = tmp_.Sub("gopath/src/ex");
  }
  std::vector<std::string> Match(const std::string& pattern, bool local = false) {
    HasPackageFn has = [this](const std::string& dir, const std::string&) {
      for (const auto& e : fs_.ReadDir(dir).entries) {
        // The size test comes first: it keeps the subtraction from wrapping on short names and
        // rejects a file named just ".go".
        if (e.name.size() > 3 && e.name.compare(e.name.size() - 3, 3, ".go") == 0) return true;
      }
      return false;
    };
    return local ? MatchPackagesInFS(s_, fs_, pattern, has) : MatchPackages(s_, fs_, pattern, has);
  }
  testutil::TempDir tmp_;
  Settings s_;
  lumbra::FsCache fs_;
};

TEST_F(MatchTreeTest, MetaPatterns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Match("std"), (V{"fmt", "net/http", "vendor/golang.org/x"}));
  EXPECT_EQ(Match("cmd"), (V{"cmd/go", "cmd/internal/x"}));
  // "all" walks every tree; a path seen in GOROOT is not repeated.
  EXPECT_EQ(Match("all"), (V{"cmd/go", "cmd/internal/x", "example.com/nonstd", "fmt", "net/http",
                             "vendor/golang.org/x", "ex/app", "ex/app/sub", "ex/app/vendor/v"}));
}

TEST_F(MatchTreeTest, TreeReachedThroughALink) {
  // GOROOT's "src" may be a link (Debian's is); links below it are not
  // followed.
  testutil::TempDir other;
  other.Write("src/fmt/a.go", "package fmt\n");
  other.Write("src/os/a.go", "package os\n");
  // Had this link been followed, "oslink" would be listed beside "os".
  ASSERT_EQ(::symlink(other.Sub("src/os").c_str(), other.Sub("src/oslink").c_str()), 0);
  testutil::TempDir linked;
  ASSERT_EQ(::symlink(other.Sub("src").c_str(), linked.Sub("src").c_str()), 0);
  s_.goroot = linked.path();
  EXPECT_EQ(Match("std"), (std::vector<std::string>{"fmt", "os"}));
}

TEST_F(MatchTreeTest, WildcardsOverTreesAndLocalDirectories) {
  using V = std::vector<std::string>;
  // The vendored package ex/app/vendor/v is absent here and appears only when the pattern spells
  // out "vendor", as in the next case.
  EXPECT_EQ(Match("ex/..."), (V{"ex/app", "ex/app/sub"}));
  EXPECT_EQ(Match("ex/app/vendor/..."), (V{"ex/app/vendor/v"}));
  EXPECT_EQ(Match("nothing/..."), V{});
  EXPECT_EQ(Match("./...", true), (V{"./app", "./app/sub"}));
  EXPECT_EQ(Match("./app/...", true), (V{"./app", "./app/sub"}));
  // Local results keep the pattern's own spelling: from gopath/src/ex, "../ex" leads back to the
  // same directory, but the prefix stays.
  EXPECT_EQ(Match("../ex/app/s...", true), (V{"../ex/app/sub"}));
}

}  // namespace
}  // namespace load
