/*
 * Checks BuildPackageTree against package records built by hand, so no project is walked or
 * listed. Add puts a record into the collector, Write puts Go source on disk where a test needs it
 * parsed, and Tree runs the call and sorts its answer. The tests compare the returned packages,
 * the mainFiles map that the same call fills, or the error. The collector keeps its state between
 * calls within a test, so the order of calls matters.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "pkg/util/util.h"
#include "tests/testutil/testutil.h"

namespace util {
namespace {

using Files = std::map<std::string, std::vector<std::string>>;

// Packages written to a temporary "src" directory, with records built by
// hand the way the walk would store them.
class ProvidedTest : public ::testing::Test {
 protected:
  // Builds the record only: Dir names a place under the temporary tree, but no file is created
  // there. An empty list leaves its field untouched. The collector gets a pointer into recs_, and
  // std::map keeps its elements in place, so later Add calls leave earlier pointers valid.
  load::PackagePublic& Add(const std::string& rel, std::vector<std::string> goFiles,
                           std::vector<std::string> cgoFiles = {}) {
    load::PackagePublic& p = recs_[rel];
    p.Dir = t_.Sub("src/" + rel);
    p.ImportPath = rel;
    if (!goFiles.empty()) p.GoFiles = std::move(goFiles);
    if (!cgoFiles.empty()) p.CgoFiles = std::move(cgoFiles);
    c_.packageInfos[rel] = &p;
    return p;
  }
  void Write(const std::string& rel, const std::string& text) { t_.Write("src/" + rel, text); }

  // Sorted before it is returned, so no test here depends on the order in which packages come
  // back.
  std::vector<std::string> Tree(bool includeMain, bool tests) {
    auto r = c_.BuildPackageTree(includeMain, tests);
    EXPECT_TRUE(r.ok()) << r.error->Message();
    std::sort(r.value.begin(), r.value.end());
    return r.value;
  }

  testutil::TempDir t_;
  std::map<std::string, load::PackagePublic> recs_;
  // Declared after recs_ and therefore destroyed before it, while the records its raw pointers
  // name still exist.
  PackageInfoCollector c_;
};

TEST_F(ProvidedTest, EmptyPackageMap) {
  EXPECT_TRUE(Tree(false, false).empty());
  EXPECT_TRUE(Tree(true, true).empty());
  EXPECT_TRUE(c_.mainFiles.empty());
}

TEST_F(ProvidedTest, CommandsCountOnlyWithIncludeMainButAreAlwaysRecorded) {
  Write("ex/app/lib.go", "package app\n\nimport \"fmt\"\n\nvar _ = fmt.Sprint\n");
  Write("ex/app/cmd/tool/main.go",
        "package main\n\nimport (\n\tf \"fmt\"\n\t. `os`\n\t_ \"ex/app\"\n\t\"fmt\"\n"
        "\t\"ex/\\x61pp\"\n)\n\nfunc main() { f.Println(Args) }\n");
  Write("ex/app/cmd/tool/doc.go", "// Tool does things.\npackage main\n\nimport \"strings\"\n");
  // Differs from doc.go only in case and is still recorded: the exception holds for the exact
  // name.
  Write("ex/app/cmd/tool/Doc.go", "package main\n\nimport \"errors\"\n");
  Write("ex/app/cmd/tool/empty.go", "package main\n");
  Write("ex/app/cmd/tool/cgo.go", "package main\n\n// int x;\nimport \"C\"\n");
  Add("ex/app", {"lib.go"});
  Add("ex/app/cmd/tool", {"Doc.go", "doc.go", "empty.go", "main.go"}, {"cgo.go"});

  const Files want = {
      {"ex/app/cmd/tool/Doc.go", {"errors"}},
      {"ex/app/cmd/tool/cgo.go", {"C"}},
      {"ex/app/cmd/tool/empty.go", {}},
      // As written: back-quotes gone, escapes kept, duplicates kept.
      {"ex/app/cmd/tool/main.go", {"fmt", "os", "ex/app", "fmt", "ex/\\x61pp"}},
  };
  EXPECT_EQ(Tree(false, false), std::vector<std::string>{"ex/app"});
  EXPECT_EQ(c_.mainFiles, want);
  // Emptied so that the next comparison proves the second call fills the map by itself, with
  // commands included.
  c_.mainFiles.clear();
  EXPECT_EQ(Tree(true, false), (std::vector<std::string>{"ex/app", "ex/app/cmd/tool"}));
  EXPECT_EQ(c_.mainFiles, want);
}

TEST_F(ProvidedTest, MainFileKeyUsesImportPathAndReplacesOldEntries) {
  Write("dir/m.go", "package main\n\nimport \"a\"\n");
  load::PackagePublic& p = Add("rel", {"m.go"});
  // The map key, Dir and ImportPath now all differ, so the result shows which one the main-file
  // key is made from: "ex/cmd/" and "m.go" give "ex/cmd/m.go", with a single slash.
  p.Dir = t_.Sub("src/dir");
  p.ImportPath = "ex/cmd/";
  // The old list must be replaced, not appended to, and "kept" must survive, so the call may not
  // clear the map first.
  c_.mainFiles["ex/cmd/m.go"] = {"old"};
  c_.mainFiles["kept"] = {"x"};
  EXPECT_TRUE(Tree(false, false).empty());
  EXPECT_EQ(c_.mainFiles, (Files{{"ex/cmd/m.go", {"a"}}, {"kept", {"x"}}}));
}

TEST_F(ProvidedTest, ParseFailuresEndTheOperationWithTheParsersError) {
  struct Case {
    const char* name;
    std::string text;  // "" = no such file
    std::string want_prefix;
  };
  const std::string file = t_.Sub("src/ex/bad/a.go");
  const Case cases[] = {
      {"error in a function body", "package bad\n\nimport \"fmt\"\n\nfunc f() { fmt.( }\n",
       file + ":5:"},
      {"missing file", "", "open " + file + ": no such file or directory"},
  };
  for (const Case& c : cases) {
    PackageInfoCollector col;
    load::PackagePublic p;
    p.Dir = t_.Sub("src/ex/bad");
    p.ImportPath = "ex/bad";
    p.GoFiles = std::vector<std::string>{"a.go"};
    col.packageInfos["ex/bad"] = &p;
    // The case before may have left a.go on disk, and the missing-file case would then find it.
    std::remove(file.c_str());
    if (!c.text.empty()) Write("ex/bad/a.go", c.text);
    auto r = col.BuildPackageTree(true, false);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_TRUE(r.value.empty()) << c.name;
    EXPECT_TRUE(r.error->Message().starts_with(c.want_prefix)) << c.name << ": "
                                                               << r.error->Message();
  }
}

TEST_F(ProvidedTest, TestsModeReadsNoFile) {
  // None of these files exists: tests mode looks only at the records.
  Add("ex/a", {"a.go"}).TestGoFiles = std::vector<std::string>{"a_test.go"};
  Add("ex/cmd", {"main.go"}).TestGoFiles = std::vector<std::string>{"main_test.go"};
  Add("ex/x", {"x.go"}).XTestGoFiles = std::vector<std::string>{"x_test.go"};
  Add("ex/e", {"e.go"}).TestGoFiles = std::vector<std::string>{};
  // ex/cmd is listed even without includeMain, since no file was read that could show it to be
  // package main. ex/x has only XTestGoFiles and ex/e an empty list, so neither counts.
  EXPECT_EQ(Tree(false, true), (std::vector<std::string>{"ex/a", "ex/cmd"}));
  EXPECT_EQ(Tree(true, true), (std::vector<std::string>{"ex/a", "ex/cmd"}));
  EXPECT_TRUE(c_.mainFiles.empty());
}

}  // namespace
}  // namespace util
