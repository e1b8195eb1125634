/*
 * Checks which ignore values survive for a given package path, which regexes are accepted and how
 * rejections are worded, and which validation error wins. The tests fill Options directly, without
 * parsing a command line.
 */
#include "cmd/lumbra/options.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

Options WithPath(const std::string& path) {
  Options o;
  o.package_path = path;
  return o;
}

TEST(BuildIgnore, PrefixRulesForTreesAndDirs) {
  struct Case {
    std::string path;
    std::vector<std::string> values;
    std::vector<std::string> trees;
    std::vector<std::string> dirs;
  } cases[] = {
      {"a/b/c",
       {"a/b", "a/b/c", "a/b/c/vendor", "a/bc", "x", "", "a/b/c/d", "a/", "a/b/c/"},
       {"a/b/c/vendor", "a/bc", "x", "a/b/c/d", "a/b/c/"},
       {"a/b/c", "a/b/c/vendor", "a/bc", "x", "a/b/c/d", "a/b/c/"}},
      // Byte-wise prefixes, not path elements.
      {"a/bc", {"a/b", "a/bc", "a/bcd"}, {"a/bcd"}, {"a/bc", "a/bcd"}},
      // Nothing is trimmed or cleaned; order and duplicates are kept.
      {"a/b", {" a", "./a", "x", "x"}, {" a", "./a", "x", "x"}, {" a", "./a", "x", "x"}},
  };
  for (const Case& c : cases) {
    Options o = WithPath(c.path);
    o.ignore_trees = c.values;
    // The same values go in as trees and as dirs, so the two expected lists differ just where the
    // rules do: with path a/b/c, the value a/b/c is dropped as a tree but kept as a dir.
    o.ignore_dirs = c.values;
    Result<util::Ignore> r = BuildIgnore(o);
    ASSERT_TRUE(r.ok()) << c.path;
    EXPECT_EQ(r.value.Trees, c.trees) << c.path;
    EXPECT_EQ(r.value.Dirs, c.dirs) << c.path;
    EXPECT_TRUE(r.value.Regexes.empty());
  }
}

TEST(BuildIgnore, Regexes) {
  Options o = WithPath("ex/app");
  // After C++ unescaping the last two patterns are \\C, an escaped backslash and a C, and \Q\C\E,
  // a quoted literal. Neither holds the any-byte escape, so both must pass.
  o.ignore_regexes = {"test", "^ex/app/internal", "", "\\\\C", "\\Q\\C\\E"};
  Result<util::Ignore> r = BuildIgnore(o);
  ASSERT_TRUE(r.ok()) << r.error->Message();
  ASSERT_EQ(r.value.Regexes.size(), 5u);
  // No pattern here matches the whole path, so this needs an unanchored search, which finds "test"
  // inside "latest".
  EXPECT_TRUE(r.value.ignore("ex/app/latest"));

  struct Bad {
    std::string re;
    std::string message;
  } bad[] = {
      {"a(", "invalid --ignore-regex \"a(\": missing ): a("},
      {"*", "invalid --ignore-regex \"*\": no argument for repetition operator: *"},
      {"\xff", "invalid --ignore-regex \"\\xff\": invalid UTF-8"},
      // Accepted by RE2 but not by Go's syntax: any single byte.
      {"a\\C", "invalid --ignore-regex \"a\\\\C\": invalid escape sequence: \\C"},
  };
  for (const Bad& b : bad) {
    Options ob = WithPath("ex/app");
    // The bad pattern sits between a good one and another bad one, so the expected message also
    // shows that the first failure in order is the one reported.
    ob.ignore_regexes = {"ok", b.re, "[also-bad"};
    Result<util::Ignore> rb = BuildIgnore(ob);
    ASSERT_FALSE(rb.ok()) << b.re;
    EXPECT_EQ(rb.error->Message(), b.message);
  }
}

TEST(Validate, OrderOfChecks) {
  Options none;
  none.json = true;
  EXPECT_EQ(Validate(none)->Message(), "--package-path is not set");
  Options no_report = WithPath("p");
  // These switches modify a report but do not choose one, so all four together still fail.
  no_report.all_deps = no_report.skip_self = no_report.tests = no_report.show_main = true;
  EXPECT_EQ(Validate(no_report)->Message(),
            "At least one of --provided, --imported, --to-install or --json must be set");
  EXPECT_EQ(Validate(Options{})->Message(), "--package-path is not set");
  // Each report switch is set alone through a member pointer, to show that any one of them is
  // enough.
  for (bool Options::*report : {&Options::provided, &Options::imported, &Options::to_install,
                                &Options::json}) {
    Options o = WithPath("p");
    o.*report = true;
    EXPECT_EQ(Validate(o), nullptr);
  }
}

}  // namespace
}  // namespace lumbra
