#include "pkg/util/ignore.h"

#include <gtest/gtest.h>

namespace util {
namespace {

Ignore Make(std::vector<std::string> dirs, std::vector<std::string> trees,
            std::vector<std::string> regexes) {
  Ignore ig;
  ig.Dirs = std::move(dirs);
  ig.Trees = std::move(trees);
  for (const std::string& r : regexes) {
    ig.Regexes.push_back(std::make_unique<RE2>(r));
    EXPECT_TRUE(ig.Regexes.back()->ok()) << r;
  }
  return ig;
}

TEST(Ignore, Rules) {
  struct Case {
    Ignore rules;
    std::vector<std::string> yes;
    std::vector<std::string> no;
  } cases[] = {
      {Make({}, {}, {}), {}, {"", "a", "x/y"}},
      {Make({}, {"x/y/sub"}, {}), {"x/y/sub", "x/y/sub/deep"}, {"x/y/subway", "x/y", "x/y/su"}},
      {Make({"x/y/sub"}, {}, {}), {"x/y/sub"}, {"x/y/sub/deep", "x/y/su", "x/y/sub/"}},
      {Make({}, {}, {"test"}), {"x/y/testdata", "x/latest"}, {"x/tes"}},
      {Make({}, {}, {"^x/y/internal"}),
       {"x/y/internal", "x/y/internal/a", "x/y/internals"},
       {"a/x/y/internal"}},
      {Make({}, {}, {""}), {"", "a", "any/path"}, {}},
      {Make({}, {}, {"a?"}), {"zzz"}, {}},
      {Make({}, {}, {"sub$"}), {"x/sub"}, {"x/sub/y"}},
      // Entries ending in "/" never match a path without a trailing "/".
      {Make({"a/b/"}, {"a/b/"}, {}), {}, {"a/b", "a/b/c", "a"}},
      // Byte-wise and case-sensitive; nothing is cleaned.
      {Make({"A/b"}, {"./a"}, {}), {"A/b", "./a/x"}, {"a/b", "a", "a/x"}},
      {Make({}, {"\xff"}, {"\xc3\xa9"}), {"\xff/x", "caf\xc3\xa9"}, {"\xfe", "cafe"}},
      // A byte that begins no valid UTF-8 sequence reads as U+FFFD, one
      // character each, as in Go's engine (a surrogate's three bytes, three).
      {Make({}, {}, {"^a.b$", "^c...d$", "^\\x{FFFD}+$"}),
       {"a\xff" "b", "c\xed\xa0\x80" "d", "\xc3", "\xf4\x90\x80\x80", "\xef\xbf"},
       {"c\xed\xa0\x80\xff", "a\xc3\xa9\xff" "b"}},
  };
  for (const Case& c : cases) {
    for (const std::string& p : c.yes) EXPECT_TRUE(c.rules.ignore(p)) << p;
    for (const std::string& p : c.no) EXPECT_FALSE(c.rules.ignore(p)) << p;
  }
}

TEST(Ignore, AnyListCanMatch) {
  Ignore ig = Make({"d"}, {"t"}, {"r$"});
  EXPECT_TRUE(ig.ignore("d"));
  EXPECT_TRUE(ig.ignore("t/x"));
  EXPECT_TRUE(ig.ignore("x/r"));
  EXPECT_FALSE(ig.ignore("d/x"));
}

}  // namespace
}  // namespace util
