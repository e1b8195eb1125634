// Reading ahead on worker threads changes no output: every report, with its
// switches, gives the standard output, standard error and exit status it is
// expected to give, and the same with GOMAXPROCS=1 (no worker), with several
// threads and with the CPU count (unset); and the same again under limits
// on file descriptors, address space and threads, where workers meet
// failures that a run without them does not. Error records print their
// addresses in record dumps, which differ from run to run whatever the
// thread count; they are masked.
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"
#include "tests/testutil/threads.h"

namespace {

// A temporary GOROOT with a few tiny standard packages and its tools, and a
// GOPATH, readable by every user.
class Workspace {
 public:
  Workspace() {
    ::chmod(t_.path().c_str(), 0755);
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

// What one report gives: its status, the number of lines of standard output,
// texts the output holds and texts it lacks, and a text standard error holds
// ("": it is empty).
struct Expect {
  Expect(std::vector<std::string> r, int s, int n, std::vector<std::string> h = {},
         std::vector<std::string> l = {}, std::string e = "")
      : report(std::move(r)), status(s), lines(n), has(std::move(h)), lacks(std::move(l)),
        err(std::move(e)) {}
  std::vector<std::string> report;
  int status;
  int lines;
  std::vector<std::string> has;
  std::vector<std::string> lacks;
  std::string err;
};

void Check(const testutil::RunResult& r, const Expect& e) {
  EXPECT_EQ(r.status, e.status);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), e.lines);
  for (const std::string& text : e.has) EXPECT_NE(r.out.find(text), std::string::npos) << text;
  for (const std::string& text : e.lacks) EXPECT_EQ(r.out.find(text), std::string::npos) << text;
  if (e.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(e.err), std::string::npos) << r.err;
  }
}

// Runs each report on `project` and checks it, with each thread count under
// `limits`; all must give what the one-thread run without limits gives.
void ExpectReports(const Workspace& w, const std::string& project, const std::vector<Expect>& want,
                   const testutil::Limits& limits = {}) {
  for (const Expect& e : want) {
    std::vector<std::string> args = {"--package-path", project};
    args.insert(args.end(), e.report.begin(), e.report.end());
    SCOPED_TRACE(project + " " + e.report[0] + (e.report.size() > 1 ? " " + e.report[1] : ""));
    Check(testutil::ExpectSameWithThreads(args, w.Options(), {"8", nullptr, "3", "64"}, limits), e);
  }
}

// Every report failing with the same error.
std::vector<Expect> AllFail(const std::string& err) {
  std::vector<Expect> out;
  for (const std::vector<std::string>& report : testutil::AllReports()) {
    out.emplace_back(report, 1, 0, std::vector<std::string>{}, std::vector<std::string>{}, err);
  }
  return out;
}

// A project of many packages that meets much of what the loader reports
// without failing: vendored and missing imports, cgo, test-only imports, a
// command, build constraints that exclude all files, a syntax error in a
// dependency, a local import, and resources gathered by extension.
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
  w.Src("ex/big/cgo/c.go", "package cgo\n\n// #cgo LDFLAGS: -lm\nimport \"C\"\n");
  w.Src("ex/big/cgo/c.c", "int f(void) { return 0; }\n");
  w.Src("ex/big/cmd/tool/main.go", "package main\n\nimport (\n\t\"ex/big/p3\"\n\t\"dep/broken\"\n)\n");
  w.Src("ex/big/cmd/tool/api.proto", "syntax = \"proto3\";\n");
  w.Src("ex/big/windows/w_windows.go", "package windows\n");
  w.Src("ex/big/sub/s.go", "package sub\n\nimport \"../lib/l1\"\n");
  w.Src("dep/broken/b.go", "package broken\n\nimport (\n\t\"fmt\"\n");
}

const std::vector<Expect>& ProjectReports() {
  static const auto* want = new std::vector<Expect>{
      {{"--provided"}, 0, 49, {"ex/big/cgo\n", "ex/big/p39\n", "ex/big/sub\n"}, {"ex/big/cmd/tool\n", "windows"}},
      {{"--provided", "--show-main"}, 0, 50, {"ex/big/cmd/tool\n"}},
      {{"--provided", "--tests"}, 0, 40, {"ex/big/p0\n"}, {"ex/big/lib"}},
      {{"--imported"}, 0, 24, {"dep/broken\n", "v4\n", "info(ex/big/p3): &load.PackagePublic{"}},
      {{"--imported", "--all-deps"}, 0, 28, {"dep/broken\n"}},
      {{"--imported", "--skip-self"}, 0, 8, {"dep/broken\nv0\nv1\nv2\nv3\nv4\n"}},
      {{"--imported", "--tests"}, 0, 80, {"info(ex/big/p39): "}},
      {{"--imported", "--all-deps", "--skip-self", "--tests"}, 0, 2, {"testing\ninfo(testing): "}},
      {{"--to-install"}, 0, 141, {"/gopath/src/ex/big/cgo/c.c\n"}, {"doc.md", "api.proto"}},
      {{"--to-install", "--include-extension", ".md", "--include-extension", ".proto"},
       0, 182, {"/gopath/src/ex/big/p0/doc.md\n", "/gopath/src/ex/big/cmd/tool/api.proto\n"}},
      {{"--json"}, 0, 1, {"{\"packages\":[\"ex/big/cgo\",", "\"ex/big/sub\"],\"dependencies\":{"}},
      {{"--json", "--ignore-tree", "sub"}, 0, 1, {"{\"packages\":[\"ex/big/cgo\","}},
  };
  return *want;
}

TEST(ThreadsTest, EveryReportOnAManyPackageProject) {
  Workspace w;
  WriteProject(w);
  ExpectReports(w, "ex/big", ProjectReports());
}

// Failures part-way: a syntax error after the imports fails the whole-file
// parse of --provided and --json, at the same file whichever parse got
// there first; a directory with two packages, an import cycle, an import
// comment naming another path, a FIFO among the files and a project that is
// not there end the walk.
TEST(ThreadsTest, RunsThatFail) {
  Workspace w;
  for (int i = 0; i < 30; ++i) {
    w.Src("ex/fail/a" + std::to_string(i) + "/a.go",
          "package a\n\nimport \"fmt\"\n\nfunc F() { fmt.Println(" + std::string(i % 9 == 4 ? "" : ")") +
              " }\n");
  }
  // The walk goes in byte order: a13 comes before a4.
  const std::string syntax = "/gopath/src/ex/fail/a13/a.go:5:25: expected operand, found '}'";
  std::vector<Expect> fail;
  for (const std::vector<std::string>& report : testutil::AllReports()) {
    bool whole_file = report[0] == "--json" || (report[0] == "--provided" && report.size() == 1) ||
                      (report[0] == "--provided" && report[1] == "--show-main");
    int lines = report[0] == "--to-install" ? 60 : report == std::vector<std::string>{"--imported", "--all-deps"} ? 2 : 0;
    fail.push_back(whole_file ? Expect(report, 1, 0, {}, {}, syntax) : Expect(report, 0, lines));
  }
  ExpectReports(w, "ex/fail", fail);

  w.Src("ex/two/a/a.go", "package a\n");
  w.Src("ex/two/a/b.go", "package b\n");
  w.Src("ex/two/b/b.go", "package b\n\nimport \"os\"\n");
  ExpectReports(w, "ex/two", AllFail("package ex/two/a: found packages a (a.go) and b (b.go) in "));
  w.Src("ex/cyc/a/a.go", "package a\n\nimport \"ex/cyc/b\"\n");
  w.Src("ex/cyc/b/b.go", "package b\n\nimport \"ex/cyc/a\"\n");
  ExpectReports(w, "ex/cyc", AllFail("import cycle not allowed\npackage ex/cyc/a\n\timports ex/cyc/b\n"));
  w.Src("ex/cmt/comment/c.go", "package comment // import \"ex/elsewhere\"\n");
  w.Src("ex/cmt/uses/u.go", "package uses\n\nimport \"ex/cmt/comment\"\n");
  ExpectReports(w, "ex/cmt", AllFail("package ex/cmt/comment: code in directory "));
  w.Src("ex/fifo/a.go", "package fifo\n");
  ASSERT_EQ(::mkfifo(w.Path("gopath/src/ex/fifo/z.go").c_str(), 0644), 0);
  ExpectReports(w, "ex/fifo", AllFail("/gopath/src/ex/fifo/z.go: not a regular file"));
  ExpectReports(w, "ex/absent", AllFail("Path ex/absent not found on "));
}

// The limits a run may meet. Workers that meet them must leave the report
// as it is without them: a worker out of descriptors or memory gives its
// work back to the thread of control, fewer workers start where the address
// space or the number of threads is limited, and a thread that cannot be
// started is no error.
TEST(ThreadsTest, UnderLimits) {
  Workspace w;
  WriteProject(w);
  std::vector<testutil::Limits> limits;
  if (!testutil::kAddressSanitizer) limits = {{"-n 16"}, {"-n 12"}};
  // Sanitizers reserve far more address space than any limit here, and
  // start threads of their own.
  if (!testutil::kSanitizer) {
    limits.push_back({"-v 1048576"});
    limits.push_back({"-v 3000000 -n 16"});
    limits.push_back({"-u 1", true});
    limits.push_back({"-u 3", true});
  }
  for (const testutil::Limits& l : limits) ExpectReports(w, "ex/big", ProjectReports(), l);
}

// A file nested deeper than a worker's stack holds: its verdict is the one
// the thread of control gives, whichever thread met it first, with or
// without a limit on the address space that leaves no room for a stack of
// the full size.
TEST(ThreadsTest, DeepNestingHasOneVerdict) {
  Workspace w;
  for (int i = 0; i < 12; ++i) {
    w.Src("ex/deep/p" + std::to_string(i) + "/a.go",
          "package p\n\nvar X = " + std::string(3000, '(') + "1" + std::string(3000, ')') + "\n");
  }
  std::vector<Expect> want = {
      {{"--provided"}, 0, 12, {"ex/deep/p0\n", "ex/deep/p11\n"}},
      {{"--json"}, 0, 1, {"\"ex/deep/p11\""}},
  };
  ExpectReports(w, "ex/deep", want);
  // Under a limit on address space the thread of control's large stack is
  // smaller, and still holds these.
  if (!testutil::kSanitizer) {
    ExpectReports(w, "ex/deep", want, {"-v 3000000"});
    ExpectReports(w, "ex/deep", want, {"-v 1048576"});
  }
}

// The bundled example workspace.
TEST(ThreadsTest, BundledExample) {
  testutil::RunOptions o;
  o.env = {{"GOPATH", testutil::SourceDir() + "/example"}, {"PATH", "/usr/bin:/bin"},
           {"HOME", "/nonexistent"}};
  if (!testutil::OracleGoroot().empty()) o.env["GOROOT"] = testutil::OracleGoroot();
  // The lines of each report, in the order of AllReports.
  const int lines[] = {2, 3, 1, 5, 13, 1, 0, 4, 10, 12, 1, 1};
  ASSERT_EQ(std::size(lines), testutil::AllReports().size());
  for (size_t i = 0; i < std::size(lines); ++i) {
    const std::vector<std::string>& report = testutil::AllReports()[i];
    std::vector<std::string> args = {"--package-path", "example.com/greeter"};
    args.insert(args.end(), report.begin(), report.end());
    testutil::RunResult r = testutil::ExpectSameWithThreads(args, o);
    SCOPED_TRACE(report[0]);
    Check(r, Expect(report, 0, lines[i]));
  }
}

}  // namespace
