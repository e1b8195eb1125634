// Major-version import paths through the built binary: a library installed
// without its version element (lib/m, whose go.mod says "module lib/m/v2")
// serves "lib/m/v2/..." to code in a module, from release 11 on.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;

// A GOROOT of the given release with a tiny standard library, and a GOPATH
// holding:
//   lib/m        go.mod "module lib/m/v2", with a package lib/m/sub
//   lib/other    go.mod "module lib/other" (not the module lib/other/v2)
//   ex/app       a project in a module (go.mod at its root): a package
//                importing lib/m/v2, lib/m/v2/sub, lib/other/v2 and the
//                non-version elements v1, v0 and v05, its in-package test
//                importing lib/m/v2/sub, and a command importing lib/m/v2
//                and ex/app
//   old/app      a project in no module importing lib/m/v2
class ModuleWorkspace {
 public:
  explicit ModuleWorkspace(const std::string& version) {
    t_.Write("goroot/VERSION", version + "\n");
    t_.Write("goroot/src/runtime/runtime.go", "package runtime\n");
    t_.Write("goroot/src/runtime/internal/sys/sys.go", "package sys\n");
    t_.Write("goroot/src/runtime/internal/sys/zversion.go", "package sys\n");
    t_.Write("goroot/src/fmt/fmt.go", "package fmt\n");
    t_.Write("goroot/src/testing/testing.go", "package testing\n");
    t_.Write("goroot/pkg/tool/linux_amd64/compile", "");
    t_.Write("goroot/pkg/tool/linux_amd64/link", "");
    Src("lib/m/go.mod", "module lib/m/v2\n\ngo 1.13\n");
    Src("lib/m/m.go", "package m\n");
    Src("lib/m/sub/sub.go", "package sub\n");
    Src("lib/other/go.mod", "module lib/other\n");
    Src("lib/other/o.go", "package other\n");
    Src("ex/app/go.mod", "module ex/app\n");
    Src("ex/app/app.go",
        "package app\n\nimport (\n\t\"fmt\"\n\t_ \"lib/m/v2\"\n\t_ \"lib/m/v2/sub\"\n"
        "\t_ \"lib/other/v2\"\n\t_ \"lib/m/v1\"\n\t_ \"lib/m/v0/sub\"\n\t_ \"lib/m/v05\"\n)\n\n"
        "var _ = fmt.Sprint\n");
    Src("ex/app/app_test.go", "package app\n\nimport (\n\t\"testing\"\n\t_ \"lib/m/v2/sub\"\n)\n");
    Src("ex/app/cmd/tool/main.go",
        "package main\n\nimport (\n\t_ \"ex/app\"\n\t_ \"lib/m/v2\"\n)\n\nfunc main() {}\n");
    Src("old/app/app.go", "package app\n\nimport _ \"lib/m/v2\"\n");
  }

  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }

  RunResult Lumbra(std::vector<std::string> args) const {
    return testutil::RunLumbraIn(t_, std::move(args));
  }

 private:
  testutil::TempDir t_;
};

// The dependency lines of an --imported report, each marked " +" when an
// info line dumps its record.
std::vector<std::string> Shape(const std::string& out) {
  std::vector<std::string> shape;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("info(") && !shape.empty()) {
      shape.back() += " +";
    } else {
      shape.push_back(line);
    }
  }
  return shape;
}

// The info line of `dep` in an --imported report, or "".
std::string InfoOf(const std::string& out, const std::string& dep) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("info(" + dep + "): ")) return line;
  }
  return "";
}

using Lines = std::vector<std::string>;

TEST(ModulesTest, ImportedReport) {
  ModuleWorkspace w("go1.11");
  struct Case { std::vector<std::string> args; Lines want; } cases[] = {
      // lib/m/v2 and lib/m/v2/sub are served by lib/m; the other paths stay as
      // written and cannot be listed.
      {{"--package-path", "ex/app", "--imported"},
       {"ex/app +", "lib/m +", "lib/m/sub +", "lib/m/v0/sub", "lib/m/v05", "lib/m/v1",
        "lib/other/v2"}},
      {{"--package-path", "ex/app", "--imported", "--tests"}, {"lib/m/sub +"}},
      {{"--package-path", "old/app", "--imported"}, {"lib/m/v2"}},
  };
  for (const Case& c : cases) {
    RunResult r = w.Lumbra(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Shape(r.out), c.want) << r.out;
  }

  // The importer's record: resolved imports in the places of the paths as
  // written, the closure by resolved path, and errors only for the paths
  // that stay unresolved.
  RunResult r = w.Lumbra({"--package-path", "ex/app", "--imported"});
  const std::string app = InfoOf(r.out, "ex/app");
  for (const char* part :
       {", Imports:[]string{\"fmt\", \"lib/m/v0/sub\", \"lib/m/v05\", \"lib/m/v1\", \"lib/m\", "
        "\"lib/m/sub\", \"lib/other/v2\"}, ",
        ", Deps:[]string{\"fmt\", \"lib/m\", \"lib/m/sub\", \"lib/m/v0/sub\", \"lib/m/v05\", "
        "\"lib/m/v1\", \"lib/other/v2\", \"runtime\", \"runtime/internal/sys\"}, ",
        ", Incomplete:true, ", ", TestImports:[]string{\"lib/m/sub\", \"testing\"}, "}) {
    EXPECT_NE(app.find(part), std::string::npos) << part << "\n" << app;
  }
  size_t errors = 0;
  for (size_t at = 0; (at = app.find("(*load.PackageError)(0x", at)) != std::string::npos; ++at) {
    ++errors;
  }
  EXPECT_EQ(errors, 4u) << app;
  const std::string lib = InfoOf(r.out, "lib/m/sub");
  EXPECT_NE(lib.find("/gopath/src/lib/m/sub\", ImportPath:\"lib/m/sub\", "), std::string::npos)
      << lib;
}

TEST(ModulesTest, Artifact) {
  ModuleWorkspace w("go1.11");
  RunResult r = w.Lumbra({"--package-path", "ex/app", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The command's own files name their imports as written.
  EXPECT_EQ(r.out,
            "{\"packages\":[\"ex/app\"],\"dependencies\":{\"ex/app\":[\"lib/m/v0/sub\","
            "\"lib/m/v05\",\"lib/m/v1\",\"lib/m\",\"lib/m/sub\",\"lib/other/v2\"],"
            "\"ex/app/cmd/tool\":[\"ex/app\",\"lib/m\"]},\"tests\":{\"ex/app\":[\"lib/m/sub\"]},"
            "\"main\":{\"ex/app/cmd/tool/main.go\":[\"ex/app\",\"lib/m/v2\"]}}\n");
}

// Before release 11 no path is rewritten.
TEST(ModulesTest, ReleaseTenLeavesPathsAlone) {
  ModuleWorkspace w("go1.10");
  RunResult r = w.Lumbra({"--package-path", "ex/app", "--imported"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Shape(r.out), (Lines{"ex/app +", "lib/m/v0/sub", "lib/m/v05", "lib/m/v1", "lib/m/v2",
                                 "lib/m/v2/sub", "lib/other/v2"}))
      << r.out;
  r = w.Lumbra({"--package-path", "ex/app", "--json"});
  EXPECT_NE(r.out.find("\"ex/app/cmd/tool\":[\"ex/app\",\"lib/m/v2\"]"), std::string::npos)
      << r.out;
}

// Two import forms decided on the path as written. A go.mod that gives no
// module path does not put its code in a module: the search for one goes on
// upward (nested/p/app finds nested/p's), else the path stays as written and
// is not found. The import comment is held against the path as written: code
// reached through a major-version path may name that path, and a vendored
// package is checked like any other when its importer names it without a
// vendor element.
TEST(ModulesTest, ImportFormsAsWritten) {
  ModuleWorkspace w("go1.19");
  w.Src("nomod/app/go.mod", "");
  w.Src("nomod/app/app.go", "package app\n\nimport _ \"lib/m/v2/sub\"\n");
  w.Src("gomod/app/go.mod", "go 1.19\n");
  w.Src("gomod/app/app.go", "package app\n\nimport _ \"lib/m/v2/sub\"\n");
  w.Src("nested/p/go.mod", "module nested/p\n");
  w.Src("nested/p/app/go.mod", "\n");
  w.Src("nested/p/app/app.go", "package app\n\nimport _ \"lib/m/v2/sub\"\n");
  w.Src("lib/c/go.mod", "module lib/c/v2\n");
  w.Src("lib/c/sub/sub.go", "package sub // import \"lib/c/v2/sub\"\n");
  w.Src("ex/app2/go.mod", "module ex/app2\n");
  w.Src("ex/app2/app.go", "package app2\n\nimport _ \"lib/c/v2/sub\"\n");
  w.Src("ex/v/v.go", "package v\n\nimport (\n\t_ \"x/y\"\n\t_ \"x/z\"\n\t_ \"x/ok\"\n)\n");
  w.Src("ex/v/vendor/x/y/y.go", "package y // import \"z/w\"\n");
  w.Src("ex/v/vendor/x/z/z.go", "package z // import \"ex/v/vendor/x/z\"\n");
  w.Src("ex/v/vendor/x/ok/ok.go", "package ok // import \"x/ok\"\n");
  w.Src("top/top.go",
        "package top\n\nimport (\n\t_ \"nomod/app\"\n\t_ \"gomod/app\"\n\t_ \"nested/p/app\"\n"
        "\t_ \"ex/app2\"\n\t_ \"ex/v\"\n)\n");
  RunResult r = w.Lumbra({"--package-path", "top", "--imported"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct Want { const char* dep; const char* imports; const char* incomplete; int errors; } wants[] = {
      {"nomod/app", "[]string{\"lib/m/v2/sub\"}", "true", 1},
      {"gomod/app", "[]string{\"lib/m/v2/sub\"}", "true", 1},
      {"nested/p/app", "[]string{\"lib/m/sub\"}", "false", 0},
      {"ex/app2", "[]string{\"lib/c/sub\"}", "false", 0},
      {"ex/v", "[]string{\"ex/v/vendor/x/ok\", \"ex/v/vendor/x/y\", \"ex/v/vendor/x/z\"}", "true", 2},
  };
  for (const Want& want : wants) {
    const std::string info = InfoOf(r.out, want.dep);
    ASSERT_NE(info, "") << want.dep << "\n" << r.out;
    EXPECT_NE(info.find(std::string(", Imports:") + want.imports + ", "), std::string::npos)
        << want.dep << "\n" << info;
    EXPECT_NE(info.find(std::string(", Incomplete:") + want.incomplete + ", "), std::string::npos)
        << want.dep << "\n" << info;
    int errors = 0;
    for (size_t at = 0; (at = info.find("(*load.PackageError)(0x", at)) != std::string::npos; ++at) {
      ++errors;
    }
    EXPECT_EQ(errors, want.errors) << want.dep << "\n" << info;
  }
}

}  // namespace
