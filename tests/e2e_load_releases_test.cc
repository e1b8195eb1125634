// The built program against GOROOT trees of different releases: the rules
// of the package loader that the tree's release decides (imports of files that cgo
// leaves out, install targets, errors about imports, implicit dependencies,
// staleness without installed archives), each on a small workspace, with
// the release before the rule as the counterpart.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;
using Env = std::map<std::string, std::string>;

// A GOROOT of release `release` with a small standard library:
//   runtime imports internal/abi, unsafe and its sys package
//   (runtime/internal/sys before release 24, internal/runtime/sys after);
//   fmt imports errors and unicode/utf8; runtime/cgo and syscall import
//   sync, which imports unsafe; simd and simd/internal/bridge import
//   nothing; cmd/vet and cmd/gofmt are commands importing fmt.
class Tree {
 public:
  explicit Tree(int release) {
    t_.Write("goroot/VERSION", "go1." + std::to_string(release) + "\n");
    const std::string sys = release >= 24 ? "internal/runtime/sys" : "runtime/internal/sys";
    Std("runtime/runtime.go", "package runtime\n\nimport (\n\t_ \"internal/abi\"\n\t_ \"" + sys +
                                  "\"\n\t_ \"unsafe\"\n)\n");
    Std(sys + "/sys.go", "package sys\n");
    if (release < 24) Std(sys + "/zversion.go", "package sys\n");
    Std("internal/abi/abi.go", "package abi\n\nimport _ \"unsafe\"\n");
    Std("unsafe/unsafe.go", "package unsafe\n");
    Std("unicode/utf8/utf8.go", "package utf8\n");
    Std("errors/errors.go", "package errors\n");
    Std("fmt/fmt.go", "package fmt\n\nimport (\n\t_ \"errors\"\n\t_ \"unicode/utf8\"\n)\n");
    Std("sync/sync.go", "package sync\n\nimport _ \"unsafe\"\n");
    Std("runtime/cgo/cgo.go", "package cgo\n\nimport _ \"sync\"\n");
    Std("syscall/syscall.go", "package syscall\n\nimport _ \"sync\"\n");
    Std("simd/simd.go", "package simd\n");
    Std("simd/internal/bridge/bridge.go", "package bridge\n");
    Std("cmd/vet/main.go", "package main\n\nimport _ \"fmt\"\n");
    Std("cmd/gofmt/main.go", "package main\n\nimport _ \"fmt\"\n");
    t_.Write("goroot/pkg/tool/linux_amd64/compile", "");
    t_.Write("goroot/pkg/tool/linux_amd64/link", "");
    t_.Mkdir("gopath/src");
  }

  void Std(const std::string& rel, const std::string& text) const {
    t_.Write("goroot/src/" + rel, text);
  }
  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  std::string Sub(const std::string& rel) const { return t_.Sub(rel); }

  RunResult Lumbra(std::vector<std::string> args, const Env& extra = {}) const {
    return testutil::RunLumbraIn(t_, std::move(args), extra);
  }

 private:
  testutil::TempDir t_;
};

// The lines of a report that are no info lines.
std::string PathLines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.starts_with("info(")) out += line + "\n";
    start = end + 1;
  }
  return out;
}

// The value of `field` in the record dump that the info line of `path`
// holds, as printed: a quoted text, a braced list, "nil" for an absent list,
// or a flag; "?" when there is no such line.
std::string DumpField(const std::string& out, const std::string& path, const std::string& field) {
  const std::string head = "info(" + path + "): &load.PackagePublic{";
  size_t line = out.starts_with(head) ? 0 : out.find("\n" + head);
  if (line == std::string::npos) return "?";
  const size_t line_end = out.find('\n', line + 1);
  size_t at = out.find(", " + field + ":", line);
  if (at == std::string::npos || at > line_end) return "?";
  at += field.size() + 3;
  std::string_view v(out.data() + at, line_end - at);
  if (v.starts_with("\"")) {
    size_t end = 1;
    while (end < v.size() && v[end] != '"') end += v[end] == '\\' ? 2 : 1;
    return std::string(v.substr(0, end + 1));
  }
  if (v.starts_with("[]string(nil)")) return "nil";
  if (v.starts_with("[]string{")) return std::string(v.substr(8, v.find('}') - 7));
  return std::string(v.substr(0, v.find_first_of(",}")));
}

// From release 15 a Go file that cgo would compile, left out because cgo is
// off (by CGO_ENABLED or by a cross-compiled target), brings none of its
// imports; with cgo on it is a cgo file, and before release 15 its imports
// count anyway.
TEST(LoaderReleases, ImportsOfFilesThatCgoLeavesOut) {
  struct Case {
    int release;
    Env env;
    std::string want;
  } cases[] = {
      {19, {{"CGO_ENABLED", "0"}}, "fmt\n"},
      {19, {{"CGO_ENABLED", ""}, {"GOOS", "windows"}, {"GOARCH", "386"}}, "fmt\n"},
      {15, {{"CGO_ENABLED", "0"}}, "fmt\n"},
      {14, {{"CGO_ENABLED", "0"}}, "ex/missing\nfmt\nsync\nunicode/utf8\n"},
      {19, {{"CGO_ENABLED", "1"}}, "ex/missing\nfmt\nsync\nunicode/utf8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("release " + std::to_string(c.release) + " " + c.env.begin()->second);
    Tree w(c.release);
    w.Src("ex/app/a.go", "package app\n\nimport _ \"fmt\"\n");
    w.Src("ex/app/b.go",
          "package app\n\n// #cgo CFLAGS: -DX\nimport \"C\"\n\nimport (\n\t_ \"ex/missing\"\n\t_ "
          "\"sync\"\n\t_ \"unicode/utf8\"\n)\n");
    w.Src("ex/top/t.go", "package top\n\nimport _ \"ex/app\"\n");
    RunResult r = w.Lumbra({"--package-path", "ex/app", "--imported", "--all-deps"}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PathLines(r.out), c.want);
    // The file's #cgo lines still count, and so does its absence elsewhere:
    // an importer finds nothing missing.
    r = w.Lumbra({"--package-path", "ex/top", "--imported"}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpField(r.out, "ex/app", "CgoCFLAGS"), "{\"-DX\"}");
    const bool missing = c.want.find("ex/missing") != std::string::npos;
    EXPECT_EQ(DumpField(r.out, "ex/app", "Incomplete"), missing ? "true" : "false");
  }
}

// From release 20 the packages of GOROOT have no install target, unless
// GODEBUG says installgoroot=all; GOROOT's commands and the workspace's
// packages keep theirs.
TEST(LoaderReleases, InstallTargetsOfGorootPackages) {
  struct Case {
    int release;
    Env env;
    const char *fmt, *unsafe_, *vet, *gofmt;
  } cases[] = {
      {19, {}, "goroot/pkg/linux_amd64/fmt.a", "", "goroot/pkg/tool/linux_amd64/vet",
       "goroot/bin/gofmt"},
      {20, {}, "", "", "goroot/pkg/tool/linux_amd64/vet", "goroot/bin/gofmt"},
      {27, {{"GODEBUG", "installgoroot=all"}}, "goroot/pkg/linux_amd64/fmt.a", "",
       "goroot/pkg/tool/linux_amd64/vet", "goroot/bin/gofmt"},
      {21, {{"GODEBUG", "installgoroot=all,installgoroot=0"}}, "", "",
       "goroot/pkg/tool/linux_amd64/vet", "goroot/bin/gofmt"},
      {24, {{"GODEBUG", "installgoroot=all"}, {"GOOS", "windows"}},
       "goroot/pkg/windows_amd64/fmt.a", "", "goroot/pkg/tool/windows_amd64/vet.exe",
       "goroot/bin/windows_amd64/gofmt.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("release " + std::to_string(c.release));
    Tree w(c.release);
    w.Src("ex/lib/l.go", "package lib\n");
    // Commands can be named by test imports, which are not loaded.
    w.Src("ex/app/a.go", "package app\n");
    w.Src("ex/app/a_test.go",
          "package app\n\nimport (\n\t_ \"cmd/gofmt\"\n\t_ \"cmd/vet\"\n\t_ \"ex/lib\"\n\t_ "
          "\"fmt\"\n\t_ \"unsafe\"\n)\n");
    RunResult r =
        w.Lumbra({"--package-path", "ex/app", "--imported", "--all-deps", "--tests"}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    auto at = [&](const char* rel) { return *rel ? "\"" + w.Sub(rel) + "\"" : "\"\""; };
    EXPECT_EQ(DumpField(r.out, "fmt", "Target"), at(c.fmt));
    EXPECT_EQ(DumpField(r.out, "unsafe", "Target"), at(c.unsafe_));
    EXPECT_EQ(DumpField(r.out, "cmd/vet", "Target"), at(c.vet));
    EXPECT_EQ(DumpField(r.out, "cmd/gofmt", "Target"), at(c.gofmt));
    const std::string platform = c.env.count("GOOS") ? "windows_amd64" : "linux_amd64";
    EXPECT_EQ(DumpField(r.out, "ex/lib", "Target"), at(("gopath/pkg/" + platform + "/ex/lib.a").c_str()));
  }
}

// From release 21 an import that breaks the importer's rules fails the
// importer itself, with the texts that name the package; an invalid import
// path is an error of its own, not a syntax error.
TEST(LoaderReleases, ErrorsAboutImportsFailTheImporter) {
  struct Case {
    const char* file;  // ex/app/a.go, importing what the rules forbid
    std::string err19, err21;
  } cases[] = {
      {"package app\n\nimport _ \"ex/lib/internal/priv\"\n", "",
       "gopath/src/ex/app/a.go:3:8: use of internal package ex/lib/internal/priv not allowed\n"},
      {"package app\n\nimport _ \"./rel\"\n", "",
       "gopath/src/ex/app/a.go:3:8: local import \"./rel\" in non-local package\n"},
      {"package app\n\nimport _ \"ex/tool\"\n", "",
       "gopath/src/ex/app/a.go:3:8: import \"ex/tool\" is a program, not an importable package\n"},
      {"package app\n\nimport _ \"bad path\"\n",
       "package ex/app: \ngopath/src/ex/app/a.go:3:10: invalid import path: \"bad path\"\n",
       "@/ex/app/a.go:3:8: invalid import path: bad path\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (int release : {19, 21}) {
      Tree w(release);
      w.Src("ex/lib/internal/priv/p.go", "package priv\n");
      w.Src("ex/tool/main.go", "package main\n");
      w.Src("ex/app/rel/r.go", "package rel\n");
      w.Src("ex/app/a.go", c.file);
      RunResult r = w.Lumbra({"--package-path", "ex/app", "--provided"});
      std::string want = release == 19 ? c.err19 : c.err21;
      if (want.starts_with("@")) want = w.Sub("gopath/src") + want.substr(1);
      EXPECT_EQ(r.err, want) << release;
      EXPECT_EQ(r.status, want.empty() ? 0 : 1) << release;
    }
  }
}

// From release 21 an error that a package's files give once its imports
// are loaded (C files in a package without cgo files) makes it incomplete,
// and its importers.
TEST(LoaderReleases, ErrorsAfterLoadingMakeIncomplete) {
  for (int release : {19, 21}) {
    Tree w(release);
    w.Src("ex/cfiles/a.go", "package cfiles\n");
    w.Src("ex/cfiles/x.c", "int x;\n");
    w.Src("ex/user/u.go", "package user\n\nimport _ \"ex/cfiles\"\n");
    w.Src("ex/top/t.go", "package top\n\nimport _ \"ex/user\"\n");
    RunResult r = w.Lumbra({"--package-path", "ex/top", "--imported"}, {{"CGO_ENABLED", "1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpField(r.out, "ex/user", "Incomplete"), release >= 21 ? "true" : "false")
        << release;
  }
}

// The implicit dependencies: before release 24 every package outside the
// runtime gets the runtime, and the runtime runtime/internal/sys; from 24
// on only the toolchain's own: runtime for a command, unsafe, runtime/cgo
// and syscall for cgo and SWIG, sync for SWIG, and from 27 simd's bridge
// beside simd on amd64, arm64 and wasm.
TEST(LoaderReleases, ImplicitDependencies) {
  const std::string runtime23 =
      "\"internal/abi\", \"runtime\", \"runtime/internal/sys\", \"unsafe\"";
  const std::string runtime24 =
      "\"internal/abi\", \"internal/runtime/sys\", \"runtime\", \"unsafe\"";
  const std::string cgo24 = "\"runtime/cgo\", \"sync\", \"syscall\", \"unsafe\"";
  struct Case {
    int release;
    std::string goarch;
    std::map<std::string, std::string> deps;  // package -> its Deps as printed
    std::string cgo = "1";
  } cases[] = {
      {23, "amd64",
       {{"ex/lib", "{" + runtime23 + "}"},
        {"ex/cmd", "{" + runtime23 + "}"},
        {"ex/cg", "{\"internal/abi\", \"runtime\", \"runtime/cgo\", \"runtime/internal/sys\", "
                  "\"sync\", \"syscall\", \"unsafe\"}"},
        {"ex/sw", "{" + runtime23 + "}"},
        {"ex/si", "{\"internal/abi\", \"runtime\", \"runtime/internal/sys\", \"simd\", "
                  "\"unsafe\"}"}}},
      {24, "amd64",
       {{"ex/lib", "{}"},
        {"ex/cmd", "{" + runtime24 + "}"},
        {"ex/cg", "{" + cgo24 + "}"},
        {"ex/sw", "{" + cgo24 + "}"},
        {"ex/si", "{\"simd\"}"}}},
      {27, "amd64", {{"ex/lib", "{}"}, {"ex/si", "{\"simd\", \"simd/internal/bridge\"}"}}},
      {27, "arm64", {{"ex/si", "{\"simd\", \"simd/internal/bridge\"}"}}},
      {27, "386", {{"ex/si", "{\"simd\"}"}}},
      {26, "amd64", {{"ex/si", "{\"simd\"}"}}},
      // Without cgo the SWIG files are in no list, but still count.
      {24, "amd64", {{"ex/sw", "{" + cgo24 + "}"}}, "0"},
      {23, "amd64", {{"ex/sw", "{" + runtime23 + "}"}}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("release " + std::to_string(c.release) + " " + c.goarch);
    Tree w(c.release);
    w.Src("ex/lib/l.go", "package lib\n");
    w.Src("ex/cmd/m.go", "package main\n\nfunc main() {}\n");
    w.Src("ex/cg/c.go", "package cg\n\nimport \"C\"\n");
    w.Src("ex/sw/s.go", "package sw\n");
    w.Src("ex/sw/s.swig", "%module sw\n");
    w.Src("ex/si/s.go", "package si\n\nimport _ \"simd\"\n");
    w.Src("ex/top/t.go", "package top\n");
    w.Src("ex/top/t_test.go",
          "package top\n\nimport (\n\t_ \"ex/cg\"\n\t_ \"ex/cmd\"\n\t_ \"ex/lib\"\n\t_ "
          "\"ex/si\"\n\t_ \"ex/sw\"\n)\n");
    RunResult r = w.Lumbra({"--package-path", "ex/top", "--imported", "--tests"},
                           {{"CGO_ENABLED", c.cgo}, {"GOARCH", c.goarch}});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& [pkg, deps] : c.deps) {
      EXPECT_EQ(DumpField(r.out, pkg, "Deps"), deps) << pkg;
      EXPECT_EQ(DumpField(r.out, pkg, "DepsErrors"), "[]*load.PackageError(nil)") << pkg;
    }
  }
}

// From release 20 nothing of GOROOT is installed and the build cache is
// taken to be empty: everything is stale but unsafe and a listed package
// without Go files, and the reason names the dependency it comes from.
TEST(LoaderReleases, StalenessWithoutInstalledArchives) {
  for (int release : {20, 24}) {
    SCOPED_TRACE(release);
    Tree w(release);
    w.Src("ex/plain/p.go", "package plain\n");
    w.Src("ex/utf/u.go", "package utf\n\nimport _ \"unicode/utf8\"\n");
    // fmt passes on what makes it stale: a reason that names a dependency
    // wins over an earlier import that is stale of its own.
    w.Src("ex/both/b.go", "package both\n\nimport (\n\t_ \"ex/plain\"\n\t_ \"fmt\"\n)\n");
    w.Src("ex/cmd/m.go", "package main\n\nimport _ \"ex/plain\"\n\nfunc main() {}\n");
    w.Src("ex/testonly/t_test.go", "package testonly\n");
    w.Src("ex/usetest/u.go", "package usetest\n\nimport _ \"ex/testonly\"\n");
    w.Src("ex/usemissing/u.go", "package usemissing\n\nimport _ \"ex/missing\"\n");
    w.Src("ex/deep/d.go", "package deep\n\nimport _ \"ex/usemissing\"\n");
    // ex/cyc1 gets the cycle's error; its import that leads back is no
    // dependency of its build.
    w.Src("ex/cyc1/c.go", "package cyc1\n\nimport _ \"ex/cyc2\"\n");
    w.Src("ex/cyc2/c.go", "package cyc2\n\nimport _ \"ex/cyc1\"\n");
    w.Src("ex/cycuser/c.go", "package cycuser\n\nimport _ \"ex/cyc1\"\n");
    w.Src("ex/top/t.go", "package top\n");
    w.Src("ex/top/t_test.go",
          "package top\n\nimport (\n\t_ \"ex/cycuser\"\n\t_ \"errors\"\n\t_ \"ex/both\"\n\t_ \"ex/cmd\"\n\t_ "
          "\"ex/deep\"\n\t_ \"ex/plain\"\n\t_ \"ex/testonly\"\n\t_ \"ex/usetest\"\n\t_ "
          "\"ex/utf\"\n\t_ \"fmt\"\n\t_ \"unicode/utf8\"\n\t_ \"unsafe\"\n)\n");
    RunResult r = w.Lumbra({"--package-path", "ex/top", "--imported", "--all-deps", "--tests"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> want = {
        {"unsafe", "false \"\""},
        {"unicode/utf8", "true \"build ID mismatch\""},
        {"errors", "true \"build ID mismatch\""},
        {"fmt", "true \"stale dependency: errors\""},
        {"ex/plain", "true \"build ID mismatch\""},
        {"ex/utf", "true \"stale dependency: unicode/utf8\""},
        {"ex/both", "true \"stale dependency: errors\""},
        // A command depends on the runtime, which passes on its reason.
        {"ex/cmd", "true \"stale dependency: internal/abi\""},
        // Listed itself a package with no Go files is not stale; imported,
        // it is.
        {"ex/testonly", "false \"\""},
        {"ex/usetest", "true \"stale dependency: ex/testonly\""},
        {"ex/deep", "true \"stale dependency: ex/missing\""},
        {"ex/cycuser", "true \"stale dependency: ex/cyc1\""},
    };
    for (const auto& [pkg, stale] : want) {
      EXPECT_EQ(DumpField(r.out, pkg, "Stale") + " " + DumpField(r.out, pkg, "StaleReason"), stale)
          << pkg;
    }
  }
  // Release 19 keeps the older rules, which look at the installed archives.
  Tree w(19);
  w.Src("ex/top/t.go", "package top\n\nimport _ \"fmt\"\n");
  RunResult r = w.Lumbra({"--package-path", "ex/top", "--imported", "--all-deps"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DumpField(r.out, "fmt", "StaleReason"), "\"cannot stat install target\"");
}

}  // namespace
