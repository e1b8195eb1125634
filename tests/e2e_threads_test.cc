// Reading ahead on worker threads changes no output: every report, with its
// switches, gives the same standard output, standard error and exit status
// with GOMAXPROCS=1 (no worker), with eight threads and with the CPU count
// (unset). Error records print their addresses in record dumps, which differ
// from run to run whatever the thread count; they are masked.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"
#include "tests/testutil/threads.h"

namespace {

// A temporary GOROOT with a few tiny standard packages and its tools, and a
// GOPATH.
class Workspace {
 public:
  Workspace() {
    testutil::WriteTinyGoroot(t_, "goroot");
    // A standard package that imports from GOROOT's vendor tree.
    t_.Write("goroot/src/vendor/golang.org/x/text/t.go", "package text\n");
    t_.Write("goroot/src/net/net.go", "package net\n\nimport _ \"golang.org/x/text\"\n");
    t_.Mkdir("gopath/src");
  }

  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  std::string Path(const std::string& rel) const { return t_.Sub(rel); }

  testutil::RunOptions Options() const {
    testutil::RunOptions o;
    o.env = {{"GOROOT", t_.Sub("goroot")}, {"GOPATH", t_.Sub("gopath")}, {"HOME", t_.path()},
             {"CGO_ENABLED", "1"},         {"PATH", "/usr/bin:/bin"}};
    o.cwd = t_.path();
    return o;
  }

 private:
  testutil::TempDir t_;
};

// Runs every report on `project` with each thread count; all must agree.
void ExpectSameWithAnyThreads(const Workspace& w, const std::string& project) {
  for (const std::vector<std::string>& report : testutil::AllReports()) {
    std::vector<std::string> args = {"--package-path", project};
    args.insert(args.end(), report.begin(), report.end());
    testutil::ExpectSameWithThreads(args, w.Options(), {"8", nullptr, "3"});
  }
}

// A project of many packages that meets most of what the loader reports:
// vendored and missing imports, an import cycle, an import comment naming
// another path, cgo, test-only imports, a command, build constraints that
// exclude all files, a syntax error in a dependency, a FIFO among the files
// and resources gathered by extension.
void WriteProject(const Workspace& w) {
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    std::string next = std::to_string((i + 1) % 40);
    w.Src("ex/big/p" + n + "/p.go", "// Package p" + n + " is one of many.\npackage p" + n +
                                        "\n\nimport (\n\t\"fmt\"\n\t\"ex/big/lib/l" +
                                        std::to_string(i % 7) + "\"\n\t\"v" + std::to_string(i % 5) +
                                        "\"\n)\n");
    w.Src("ex/big/p" + n + "/p_test.go", "package p" + n + "\n\nimport (\n\t\"testing\"\n\t\"ex/big/p" +
                                             next + "\"\n)\n");
    w.Src("ex/big/p" + n + "/doc.md", "notes");
  }
  for (int i = 0; i < 7; ++i) {
    w.Src("ex/big/lib/l" + std::to_string(i) + "/l.go",
          "package l" + std::to_string(i) + "\n\nimport \"os\"\n");
  }
  for (int i = 0; i < 4; ++i) {
    w.Src("ex/big/vendor/v" + std::to_string(i) + "/v.go",
          "package v" + std::to_string(i) + "\n\nimport \"net\"\n");
  }
  // v4 is not to be found anywhere.
  w.Src("ex/big/cyc/a/a.go", "package a\n\nimport \"ex/big/cyc/b\"\n");
  w.Src("ex/big/cyc/b/b.go", "package b\n\nimport \"ex/big/cyc/a\"\n");
  w.Src("ex/big/comment/c.go", "package comment // import \"ex/elsewhere\"\n");
  w.Src("ex/big/usescomment/u.go", "package usescomment\n\nimport \"ex/big/comment\"\n");
  w.Src("ex/big/cgo/c.go", "package cgo\n\n// #cgo LDFLAGS: -lm\nimport \"C\"\n");
  w.Src("ex/big/cgo/c.c", "int f(void) { return 0; }\n");
  w.Src("ex/big/cmd/tool/main.go", "package main\n\nimport (\n\t\"ex/big/p3\"\n\t\"dep/broken\"\n)\n");
  w.Src("ex/big/cmd/tool/api.proto", "syntax = \"proto3\";\n");
  w.Src("ex/big/windows/w_windows.go", "package windows\n");
  w.Src("ex/big/sub/s.go", "package sub\n\nimport \"../cyc/a\"\n");
  w.Src("ex/big/fifo/a.go", "package fifo\n");
  EXPECT_EQ(::mkfifo(w.Path("gopath/src/ex/big/fifo/z.go").c_str(), 0644), 0);
  w.Src("dep/broken/b.go", "package broken\n\nimport (\n\t\"fmt\"\n");
}

TEST(ThreadsTest, EveryReportOnAManyPackageProject) {
  Workspace w;
  WriteProject(w);
  ExpectSameWithAnyThreads(w, "ex/big");
}

// Failures part-way: a directory with two packages ends the walk; a syntax
// error after the imports fails the whole-file parse of --provided and
// --json, at the same file whichever parse got there first.
TEST(ThreadsTest, RunsThatFail) {
  Workspace w;
  for (int i = 0; i < 30; ++i) {
    w.Src("ex/fail/a" + std::to_string(i) + "/a.go",
          "package a\n\nimport \"fmt\"\n\nfunc F() { fmt.Println(" + std::string(i % 9 == 4 ? "" : ")") +
              " }\n");
  }
  ExpectSameWithAnyThreads(w, "ex/fail");
  w.Src("ex/two/a/a.go", "package a\n");
  w.Src("ex/two/a/b.go", "package b\n");
  w.Src("ex/two/b/b.go", "package b\n\nimport \"os\"\n");
  ExpectSameWithAnyThreads(w, "ex/two");
  ExpectSameWithAnyThreads(w, "ex/absent");
}

// The bundled example workspace.
TEST(ThreadsTest, BundledExample) {
  testutil::RunOptions o;
  o.env = {{"GOPATH", testutil::SourceDir() + "/example"}, {"PATH", "/usr/bin:/bin"},
           {"HOME", "/nonexistent"}};
  if (!testutil::OracleGoroot().empty()) o.env["GOROOT"] = testutil::OracleGoroot();
  for (const std::vector<std::string>& report : testutil::AllReports()) {
    std::vector<std::string> args = {"--package-path", "example.com/greeter"};
    args.insert(args.end(), report.begin(), report.end());
    testutil::ExpectSameWithThreads(args, o);
  }
}

}  // namespace
