#include "pkg/util/internal/load/modpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace load {
namespace {

TEST(ModPathTest, VersionElements) {
  struct Case { const char* text; bool element; } cases[] = {
      {"v2", true}, {"v3", true}, {"v10", true}, {"v123", true},
      {"v1", false}, {"v0", false}, {"v05", false}, {"v01", false}, {"v", false},
      {"V2", false}, {"v2x", false}, {"vv2", false}, {"", false}, {"v2.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsVersionElement(c.text), c.element) << c.text;

  struct PathCase { const char* path; bool has; } paths[] = {
      {"a/v2", true}, {"a/v2/b", true}, {"a/b/v10/c", true}, {"a/v1/b/v3", true},
      {"a/v1", false}, {"a/v0/b", false}, {"a/v05", false}, {"a", false}, {"", false},
      // The first element has nothing before it to name a module.
      {"v2", false}, {"v2/a", false}, {"a//v2x", false}, {"a/v2/", true},
  };
  for (const auto& c : paths) EXPECT_EQ(HasVersionElement(c.path), c.has) << c.path;
}

TEST(ModPathTest, GoModModulePath) {
  struct Case { const char* text; const char* want; } cases[] = {
      {"module a/b/v2\n", "a/b/v2"},
      {"module a/b/v2", "a/b/v2"},
      {"module a/v2\r\ngo 1.13\r\n", "a/v2"},
      {"// c\n\nmodule   a/v2 \t\n", "a/v2"},
      {"module \"a/v2\"\n", "a/v2"},
      {"module \"a\\x2fv2\"\r\n", "a/v2"},
      // Not a valid literal: no module path at all.
      {"module \"a/v2\n", ""},
      // Only a double quote unquotes; a comment stays part of the line.
      {"module `a/v2`\n", "`a/v2`"},
      {"module a/v2 // c\n", "a/v2 // c"},
      // The first line that begins with "module " counts.
      {"go 1.13\nmodule a/v3\nmodule a/v4\n", "a/v3"},
      {" module a/v2\n", ""},
      {"module\ta/v2\n", ""},
      {"modulea/v2\n", ""},
      {"x module a/v2\n", ""},
      {"require (\n\tx v1\n)\n", ""},
      {"", ""},
      {"module \n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GoModModulePath(c.text), c.want) << c.text;
}

// A GOPATH workspace in which M, M/sub and M/x exist at their paths without
// the version element, and importers inside and outside modules.
class ModuleImportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.Write("root/src/fmt/f.go", "package fmt\n");
    t_.Write("gp/src/ex/a/go.mod", "module ex/a/v2\n");
    t_.Write("gp/src/ex/a/a.go", "package a\n");
    t_.Write("gp/src/ex/a/sub/s.go", "package sub\n");
    t_.Write("gp/src/ex/other/go.mod", "module ex/other\n");
    // The inner M has a go.mod without module line: the search goes on.
    t_.Write("gp/src/ex/n/go.mod", "module ex/n/v2\n");
    t_.Write("gp/src/ex/n/v2/x/go.mod", "go 1.13\n");
    t_.Mkdir("gp/src/ex/n/x/v3/y");
    // The inner M declares another module: the search stops there.
    t_.Write("gp/src/ex/s/go.mod", "module ex/s/v2\n");
    t_.Write("gp/src/ex/s/v2/x/go.mod", "module ex/s/v2/x\n");
    // A path that exists as written is left alone.
    t_.Write("gp/src/ex/e/go.mod", "module ex/e/v2\n");
    t_.Mkdir("gp/src/ex/e/v2");
    // M without go.mod: the next element to the left decides.
    t_.Write("gp/src/ex/d/go.mod", "module ex/d/v2\n");
    t_.Mkdir("gp/src/ex/d/v2/b");
    // The second tree provides another M.
    t_.Write("gp2/src/ex/t/go.mod", "\"module\"\nmodule \"ex/t/v5\"\r\n");
    // Importers.
    t_.Write("gp/src/mod/go.mod", "module mod\n");
    t_.Mkdir("gp/src/mod/deep/er");
    t_.Mkdir("gp/src/plain/p");
    t_.Mkdir("gp/src/odd/go.mod");
    t_.Mkdir("gp/src/vend/vendor/ex/a/v2");
    t_.Write("gp/src/vend/vendor/ex/a/v2/a.go", "package a\n");
    t_.Write("gp/src/vend/go.mod", "module vend\n");
    settings_.goroot = t_.Sub("root");
    settings_.gopath = {t_.Sub("gp"), t_.Sub("gp2")};
    settings_.release = 19;
  }
  VendorParent Parent(const std::string& import_path, const std::string& tree = "gp") {
    return VendorParent{t_.Sub(tree), t_.Sub(tree + "/src/" + import_path), import_path, false};
  }
  testutil::TempDir t_;
  Settings settings_;
  lumbra::FsCache fs_;
};

TEST_F(ModuleImportsTest, ResolvesInModules) {
  ModuleImports m(settings_, fs_);
  struct Case { const char* importer; const char* path; const char* want; } cases[] = {
      {"mod", "ex/a/v2", "ex/a"},
      {"mod", "ex/a/v2/sub", "ex/a/sub"},
      {"mod/deep/er", "ex/a/v2/sub/more", "ex/a/sub/more"},
      // v1, v0 and v05 are no version elements; v3 and v10 name other modules.
      {"mod", "ex/a/v1", "ex/a/v1"},
      {"mod", "ex/a/v0/sub", "ex/a/v0/sub"},
      {"mod", "ex/a/v05", "ex/a/v05"},
      {"mod", "ex/a/v3", "ex/a/v3"},
      {"mod", "ex/a/v10", "ex/a/v10"},
      {"mod", "ex/other/v2", "ex/other/v2"},
      {"mod", "ex/missing/v2", "ex/missing/v2"},
      {"mod", "ex/n/v2/x/v3/y", "ex/n/x/v3/y"},
      {"mod", "ex/s/v2/x/v3/y", "ex/s/v2/x/v3/y"},
      {"mod", "ex/e/v2", "ex/e/v2"},
      {"mod", "ex/d/v2/b/v4", "ex/d/b/v4"},
      {"mod", "ex/t/v5/z", "ex/t/z"},
      // Not in a module: the importer's tree has no go.mod above it (a
      // directory named go.mod is none).
      {"plain/p", "ex/a/v2", "ex/a/v2"},
      {"odd", "ex/a/v2", "ex/a/v2"},
      {"mod", "./ex/a/v2", "./ex/a/v2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveImportPath(&m, Parent(c.importer), c.path), c.want)
        << c.importer << " " << c.path;
  }
  // A vendor directory that serves the path as written wins; the rule
  // searches no vendor directory for M.
  EXPECT_EQ(ResolveImportPath(&m, Parent("vend"), "ex/a/v2"), "vend/vendor/ex/a/v2");
  // No tree, or a release before 11: paths are left alone.
  EXPECT_EQ(ResolveImportPath(&m, VendorParent{"", t_.Sub("gp/src/mod"), "mod", true}, "ex/a/v2"),
            "ex/a/v2");
  Settings old = settings_;
  old.release = 10;
  ModuleImports before(old, fs_);
  EXPECT_EQ(ResolveImportPath(&before, Parent("mod"), "ex/a/v2"), "ex/a/v2");
}

// A go.mod at the tree's "src" directory puts all its code in a module; one
// above it does not.
TEST_F(ModuleImportsTest, ModuleUpToTheTreesSourceDirectory) {
  t_.Write("gp2/go.mod", "module above\n");
  t_.Mkdir("gp2/src/q");
  t_.Write("gp3/src/go.mod", "module top\n");
  t_.Mkdir("gp3/src/q");
  settings_.gopath.push_back(t_.Sub("gp3"));
  ModuleImports m(settings_, fs_);
  EXPECT_EQ(m.Resolve(Parent("q", "gp2"), "ex/a/v2/sub"), "ex/a/v2/sub");
  EXPECT_EQ(m.Resolve(Parent("q", "gp3"), "ex/a/v2/sub"), "ex/a/sub");
}

// Answers are kept for the run: a go.mod that changes later is not seen.
TEST_F(ModuleImportsTest, AnswersAreKept) {
  ModuleImports m(settings_, fs_);
  EXPECT_EQ(m.Resolve(Parent("mod"), "ex/a/v2"), "ex/a");
  t_.Write("gp/src/ex/a/go.mod", "module ex/a/v3\n");
  EXPECT_EQ(m.Resolve(Parent("mod/deep"), "ex/a/v2"), "ex/a");
  EXPECT_EQ(m.Resolve(Parent("mod/deep"), "ex/a/v2/sub"), "ex/a/sub");
  ModuleImports fresh(settings_, fs_);
  EXPECT_EQ(fresh.Resolve(Parent("mod"), "ex/a/v3"), "ex/a");
}

// A go.mod that cannot be read gives no module path, and a FIFO is not
// waited on.
TEST_F(ModuleImportsTest, UnreadableGoMod) {
  t_.Mkdir("gp/src/ex/f");
  ASSERT_EQ(mkfifo(t_.Sub("gp/src/ex/f/go.mod").c_str(), 0600), 0);
  t_.Mkdir("gp/src/ex/g/go.mod");
  ASSERT_EQ(::symlink("gone", t_.Sub("gp/src/ex/h").c_str()), 0);
  ModuleImports m(settings_, fs_);
  EXPECT_EQ(m.Resolve(Parent("mod"), "ex/f/v2"), "ex/f/v2");
  EXPECT_EQ(m.Resolve(Parent("mod"), "ex/g/v2"), "ex/g/v2");
  EXPECT_EQ(m.Resolve(Parent("mod"), "ex/h/v2"), "ex/h/v2");
}

}  // namespace
}  // namespace load
