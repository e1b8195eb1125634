// The four reports, run through the built binary on small workspaces: a fake
// GOROOT with a few tiny standard packages and a GOPATH project per test.
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"
#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// A temporary GOROOT and GOPATH. The GOROOT holds just enough of a standard
// library for the packages below to load without errors.
class Workspace {
 public:
  Workspace() {
    testutil::WriteTinyGoroot(t_, "goroot");
    t_.Mkdir("gopath/src");
  }

  // Writes a file below the GOPATH's "src" directory.
  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  std::string Dir(const std::string& rel) const { return t_.Sub("gopath/src/" + rel); }

  RunResult Lumbra(std::vector<std::string> args, const std::string& cgo = "0") const {
    args.insert(args.begin(), testutil::LumbraBinary());
    testutil::RunOptions o;
    o.env = {{"GOROOT", t_.Sub("goroot")},
             {"GOPATH", t_.Sub("gopath")},
             {"HOME", t_.path()},
             {"CGO_ENABLED", cgo},
             {"PATH", "/usr/bin:/bin"}};
    o.cwd = t_.path();
    return testutil::Run(args, o);
  }

  // The project of the artifact's worked example: a root package importing
  // fmt and dep/x with an in-package test importing testing and dep/y (which
  // does not exist), a command ex/app/cmd/tool importing flag and ex/app, and
  // a package ex/app/internal/util without imports.
  void WorkedExample() const {
    Src("ex/app/app.go", "package app\n\nimport (\n\t\"fmt\"\n\t\"dep/x\"\n)\n\n"
                         "var _ = fmt.Sprint\nvar _ = x.X\n");
    Src("ex/app/app_test.go", "package app\n\nimport (\n\t\"testing\"\n\t\"dep/y\"\n)\n");
    Src("ex/app/cmd/tool/main.go",
        "package main\n\nimport (\n\t\"flag\"\n\t\"ex/app\"\n)\n\nfunc main() {}\n");
    Src("ex/app/internal/util/util.go", "package util\n");
    Src("dep/x/x.go", "package x\n\nconst X = 1\n");
  }

 private:
  testutil::TempDir t_;
};

// What a run printed, for tables.
struct Want {
  int status;
  std::string out;
};

void ExpectRun(const Workspace& w, const std::vector<std::string>& args, const Want& want,
               const std::string& cgo = "0") {
  std::string shown;
  for (const auto& a : args) shown += " " + a;
  RunResult r = w.Lumbra(args, cgo);
  EXPECT_EQ(r.status, want.status) << shown << "\nstderr: " << r.err;
  EXPECT_EQ(r.out, want.out) << shown;
  if (want.status == 0) {
    EXPECT_EQ(r.err, "") << shown;
  }
}

TEST(ProvidedReport, ModesOnTheWorkedExample) {
  Workspace w;
  w.WorkedExample();
  w.Src("ex/app/xt/xt.go", "package xt\n");
  w.Src("ex/app/xt/xt_test.go", "package xt_test\n");  // external tests only
  w.Src("ex/app/onlytests/o_test.go", "package onlytests\n");  // no record at all
  w.Src("ex/app/README.md", "# app\n");
  const std::string p = "--package-path=ex/app";
  const std::pair<std::vector<std::string>, Want> cases[] = {
      {{p, "--provided"}, {0, "ex/app\nex/app/internal/util\nex/app/xt\n"}},
      {{p, "--provided", "--show-main"},
       {0, "ex/app\nex/app/cmd/tool\nex/app/internal/util\nex/app/xt\n"}},
      {{p, "--provided", "--tests"}, {0, "ex/app\n"}},
      {{p, "--provided", "--tests", "--show-main"}, {0, "ex/app\n"}},
      // The switches of other reports change nothing.
      {{p, "--provided", "--all-deps", "--skip-self", "-e", ".md"},
       {0, "ex/app\nex/app/internal/util\nex/app/xt\n"}},
      {{"--package-path", "ex/app/internal", "--provided"}, {0, "ex/app/internal/util\n"}},
      {{"--package-path", "ex/app/cmd", "--provided"}, {0, ""}},
  };
  for (const auto& [args, want] : cases) ExpectRun(w, args, want);
}

TEST(ProvidedReport, ByteOrderOfPaths) {
  Workspace w;
  for (const char* d : {"a0", "a", "a-b", "a/b", "B"}) {
    w.Src(std::string("ex/p/") + d + "/f.go", "package f\n");
  }
  ExpectRun(w, {"--package-path", "ex/p", "--provided"},
            {0, "ex/p/B\nex/p/a\nex/p/a-b\nex/p/a/b\nex/p/a0\n"});
}

// A file that the loader accepts (its imports are fine) but that is not a
// valid Go file as a whole fails --provided and --json; --provided --tests
// reads no file and succeeds.
TEST(ProvidedReport, SyntaxErrorAfterTheImportsFailsTheRun) {
  Workspace w;
  w.Src("ex/s/ok.go", "package s\n");
  w.Src("ex/s/s.go", "package s\n\nimport \"fmt\"\n\nfunc f() { fmt.Println( }\n");
  w.Src("ex/s/s_test.go", "package s\n");
  for (const char* report : {"--provided", "--json"}) {
    RunResult r = w.Lumbra({"--package-path", "ex/s", report});
    EXPECT_EQ(r.status, 1) << report;
    EXPECT_EQ(r.out, "") << report;
    EXPECT_TRUE(r.err.starts_with(w.Dir("ex/s/s.go") + ":5:")) << report << ": " << r.err;
    EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
  ExpectRun(w, {"--package-path", "ex/s", "--provided", "--tests"}, {0, "ex/s\n"});
}

// A command's files are parsed even when --provided leaves commands out; the
// parser's text reaches standard error whole, with the count of the further
// errors (the text go/parser gives for the same file).
TEST(ProvidedReport, ParserTextWithFurtherErrorsIsPassedOnWhole) {
  Workspace w;
  w.Src("ex/c/main.go",
        "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Println(1 2)\n\tfmt.Println(3 4)\n}\n");
  const std::string want =
      w.Dir("ex/c/main.go") + ":6:16: missing ',' in argument list (and 1 more errors)\n";
  for (const char* report : {"--provided", "--json"}) {
    RunResult r = w.Lumbra({"--package-path", "ex/c", report});
    EXPECT_EQ(r.status, 1) << report;
    EXPECT_EQ(r.out, "") << report;
    EXPECT_EQ(r.err, want) << report;
  }
}

// Splits --imported output into the dependency lines, each marked " +" when
// an info line follows it; checks that each info line belongs to the line
// before it and dumps a record.
std::vector<std::string> ImportedShape(const std::string& out) {
  std::vector<std::string> shape;
  for (const std::string& line : Lines(out)) {
    if (!line.starts_with("info(")) {
      shape.push_back(line);
      continue;
    }
    if (shape.empty()) {
      ADD_FAILURE() << "info line first: " << line;
      continue;
    }
    const std::string& dep = shape.back();
    EXPECT_TRUE(line.starts_with("info(" + dep + "): &load.PackagePublic{Dir:\"")) << line;
    EXPECT_NE(line.find(", ImportPath:\"" + dep + "\", "), std::string::npos) << line;
    EXPECT_NE(line.find(", Error:(*load.PackageError)(nil), "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("}")) << line;
    shape.back() += " +";
  }
  return shape;
}

TEST(ImportedReport, FlagsOnTheWorkedExample) {
  Workspace w;
  w.WorkedExample();
  const std::string p = "--package-path=ex/app";
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{p, "--imported"}, {"dep/x +", "ex/app +"}},
      {{p, "--imported", "--all-deps"}, {"dep/x +", "ex/app +", "flag +", "fmt +"}},
      {{p, "--imported", "--skip-self"}, {"dep/x +"}},
      // Only the in-package tests' imports; dep/y cannot be listed and stands alone.
      {{p, "--imported", "--tests"}, {"dep/y"}},
      {{p, "--imported", "--tests", "--all-deps"}, {"dep/y", "testing +"}},
      // The ignore rules apply to dependencies too, whatever --all-deps says.
      {{p, "--imported", "--all-deps", "-d", "dep/x", "-r", "^fl"}, {"ex/app +", "fmt +"}},
      {{p, "--imported", "--all-deps", "-t", "dep"}, {"ex/app +", "flag +", "fmt +"}},
      // --provided comes first.
      {{p, "--imported", "--provided"}, {"ex/app", "ex/app/internal/util"}},
  };
  for (const auto& [args, want] : cases) {
    RunResult r = w.Lumbra(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ImportedShape(r.out), want) << r.out;
  }
}

TEST(ImportedReport, InfoLineDumpsTheRecord) {
  Workspace w;
  w.WorkedExample();
  RunResult r = w.Lumbra({"--package-path", "ex/app", "--imported", "--skip-self"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], "dep/x");
  const std::string& info = lines[1];
  EXPECT_TRUE(info.starts_with("info(dep/x): &load.PackagePublic{Dir:\"" + w.Dir("dep/x") +
                               "\", ImportPath:\"dep/x\", ImportComment:\"\", Name:\"x\", Doc:\"\", "))
      << info;
  for (const char* part : {", GoFiles:[]string{\"x.go\"}, CgoFiles:[]string(nil), ",
                           ", Imports:[]string{}, ", ", DepsErrors:[]*load.PackageError(nil), ",
                           ", Goroot:false, Standard:false, "}) {
    EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
  }
  EXPECT_TRUE(info.ends_with(", TestGoFiles:[]string(nil), TestImports:[]string(nil), "
                             "XTestGoFiles:[]string(nil), XTestImports:[]string(nil)}"))
      << info;
}

TEST(ImportedReport, VendorCgoAndMissingPackages) {
  Workspace w;
  w.Src("ex/v/v.go", "package v\n\nimport (\n\t_ \"dep/x\"\n\t_ \"dep/w\"\n\t_ \"missing/pkg\"\n)\n");
  w.Src("ex/v/vendor/dep/w/w.go", "package w\n");
  w.Src("ex/v/sub/sub.go", "package sub\n\nimport _ \"dep/x\"\n");
  w.Src("ex/v/sub/vendor/dep/x/x.go", "package x\n");
  // With cgo off the file importing "C" is ignored, but "C" stays in Imports.
  w.Src("ex/v/c/plain.go", "package c\n");
  w.Src("ex/v/c/c.go", "package c\n\nimport \"C\"\n\nimport _ \"C/x\"\n");
  w.Src("dep/x/x.go", "package x\n");
  RunResult r = w.Lumbra({"--package-path", "ex/v", "--imported"});
  EXPECT_EQ(r.status, 0) << r.err;
  // dep/w lies only in the vendor directory, so listing it fails; dep/x is
  // reported once, reduced from the vendored form and the workspace form.
  EXPECT_EQ(ImportedShape(r.out),
            (std::vector<std::string>{"C/x", "dep/w", "dep/x +", "missing/pkg"}))
      << r.out;
}

// A dependency whose own imports are missing lists fine; its dump refers to
// the two error records by their distinct addresses.
TEST(ImportedReport, DumpShowsDependencyErrorsByAddress) {
  Workspace w;
  w.Src("ex/d/d.go", "package d\n\nimport _ \"dep/bad\"\n");
  w.Src("dep/bad/bad.go", "package bad\n\nimport (\n\t_ \"missing/one\"\n\t_ \"missing/two\"\n)\n");
  RunResult r = w.Lumbra({"--package-path", "ex/d", "--imported"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], "dep/bad");
  const std::string ref = R"(\(\*load\.PackageError\)\((0x[0-9a-f]+)\))";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines[1], m,
                                std::regex(", Incomplete:true, Error:\\(\\*load\\.PackageError\\)\\(nil\\), "
                                           "DepsErrors:\\[\\]\\*load\\.PackageError\\{" +
                                           ref + ", " + ref + "\\}, ")))
      << lines[1];
  EXPECT_NE(m[1].str(), m[2].str());
  EXPECT_NE(m[1].str(), "0x0");
}

TEST(ImportedReport, NothingImported) {
  Workspace w;
  w.Src("ex/n/n.go", "package n\n");
  w.Src("ex/n/README.md", "");
  ExpectRun(w, {"--package-path", "ex/n", "--imported", "--all-deps"}, {0, ""});
  w.Src("ex/e/README.md", "");
  ExpectRun(w, {"--package-path", "ex/e", "--imported"}, {0, ""});
}

// An import path ending in ".go" is taken by the listing as a file name
// relative to the working directory; a missing one ends the run in the
// loader, before the report has printed anything.
TEST(ImportedReport, ListingThatEndsTheRun) {
  Workspace w;
  w.Src("ex/g/g.go", "package g\n\nimport _ \"dep/x.go\"\n");
  for (const char* report : {"--imported", "--json"}) {
    RunResult r = w.Lumbra({"--package-path", "ex/g", report});
    EXPECT_EQ(r.status, 1) << report;
    EXPECT_EQ(r.out, "") << report;
    EXPECT_TRUE(r.err.ends_with(" stat dep/x.go: no such file or directory\n")) << r.err;
  }
}

TEST(ToInstallReport, DirectoriesFilesAndGatheredResources) {
  Workspace w;
  w.WorkedExample();
  w.Src("ex/app/x_windows.go", "package app\n");  // excluded by its name
  w.Src("ex/app/README.md", "# app\n");
  w.Src("ex/app/api/a.proto", "syntax = \"proto3\";\n");
  w.Src("ex/app/internal/util/NOTES.md", "");
  w.Src("ex/app/onlytests/o_test.go", "package onlytests\n");
  w.Src("ex/app/vendor/dep/v/v.go", "package v\n");  // never walked
  const std::string g = w.Dir("ex/app");
  const std::string p = "--package-path=ex/app";
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{p, "--to-install"},
       {g, g + "/app.go", g + "/app_test.go", g + "/cmd/tool", g + "/cmd/tool/main.go",
        g + "/internal/util", g + "/internal/util/util.go"}},
      {{p, "--to-install", "-e", ".md", "-e", ".proto"},
       {g, g + "/README.md", g + "/api/a.proto", g + "/app.go", g + "/app_test.go", g + "/cmd/tool",
        g + "/cmd/tool/main.go", g + "/internal/util", g + "/internal/util/NOTES.md",
        g + "/internal/util/util.go"}},
      // An ignored directory has no record, but its gathered files stay.
      {{p, "--to-install", "-e", ".md", "-d", "ex/app/internal/util"},
       {g, g + "/README.md", g + "/app.go", g + "/app_test.go", g + "/cmd/tool",
        g + "/cmd/tool/main.go", g + "/internal/util/NOTES.md"}},
      // Go files gathered by extension come twice when their package is stored.
      {{p, "--to-install", "-e", ".go", "-t", "ex/app/cmd"},
       {g, g + "/app.go", g + "/app.go", g + "/app_test.go", g + "/app_test.go", g + "/cmd/tool/main.go",
        g + "/internal/util", g + "/internal/util/util.go", g + "/internal/util/util.go",
        g + "/onlytests/o_test.go", g + "/x_windows.go"}},
  };
  for (const auto& [args, want] : cases) ExpectRun(w, args, {0, Join(want)});
}

TEST(ToInstallReport, EmptyProjectPrintsNothing) {
  Workspace w;
  w.Src("ex/e/notes.txt", "");
  ExpectRun(w, {"--package-path", "ex/e", "--to-install"}, {0, ""});
}

TEST(JsonReport, WorkedExampleAndEmptyProject) {
  Workspace w;
  w.WorkedExample();
  w.Src("ex/none/README.md", "");
  ExpectRun(w, {"--package-path", "ex/app", "--json", "--provided"},
            {0, R"({"packages":["ex/app","ex/app/internal/util"],"dependencies":{"ex/app":["dep/x"],)"
                R"("ex/app/cmd/tool":["ex/app"],"ex/app/internal/util":[]},"tests":{"ex/app":["dep/y"]},)"
                R"("main":{"ex/app/cmd/tool/main.go":["ex/app"]}})"
                "\n"});
  ExpectRun(w, {"--package-path", "ex/none", "--json"},
            {0, "{\"packages\":null,\"dependencies\":{},\"tests\":{},\"main\":{}}\n"});
  ExpectRun(w, {"--package-path", "ex/app/cmd", "--json"},
            {0, R"({"packages":null,"dependencies":{"ex/app/cmd/tool":["ex/app"]},"tests":{},)"
                R"("main":{"ex/app/cmd/tool/main.go":["ex/app"]}})"
                "\n"});
}

// A vendored dependency loses its vendor prefix in "dependencies", keeps it
// in "tests", and is given as written in "main"; with cgo on, "C" is a
// dependency (it cannot be listed), and a command's doc.go is not recorded.
TEST(JsonReport, VendorAndCgo) {
  Workspace w;
  w.Src("ex/v/v.go", "package v\n\nimport _ \"dep/w\"\n");
  w.Src("ex/v/v_test.go", "package v\n\nimport (\n\t_ \"dep/w\"\n\t_ \"strings\"\n)\n");
  w.Src("ex/v/vendor/dep/w/w.go", "package w\n");
  w.Src("ex/v/cmd/c/main.go",
        "package main\n\n// int x;\nimport \"C\"\n\nimport _ \"dep/w\"\n\nfunc main() {}\n");
  w.Src("ex/v/cmd/c/doc.go", "// Command c.\npackage main\n\nimport _ \"os\"\n");
  w.Src("ex/v/only/o.go", "package only\n\nimport _ \"fmt\"\n");
  w.Src("ex/v/only/o_test.go", "package only\n\nimport _ \"testing\"\n");
  w.Src("ex/v/ext/e.go", "package ext\n");
  w.Src("ex/v/ext/e_test.go", "package ext_test\n\nimport _ \"dep/z\"\n");
  ExpectRun(w, {"--package-path", "ex/v", "--json"},
            {0, R"({"packages":["ex/v","ex/v/ext","ex/v/only"],)"
                R"("dependencies":{"ex/v":["dep/w"],"ex/v/cmd/c":["C","dep/w"],"ex/v/ext":[],"ex/v/only":[]},)"
                R"("tests":{"ex/v":["ex/v/vendor/dep/w"],"ex/v/only":[]},)"
                R"("main":{"ex/v/cmd/c/main.go":["C","dep/w"]}})"
                "\n"},
            "1");
}

// Odd bytes in directory names: escaped in the JSON text, printed as they
// are, and sorted by their bytes, in the line list.
TEST(JsonReport, EscapesInPaths) {
  Workspace w;
  w.Src("ex/e/a&b<c>/p.go", "package p\n");
  w.Src("ex/e/t\tq\x7f/p.go", "package p\n");
  w.Src("ex/e/u\u2028\xff/p.go", "package p\n");
  ExpectRun(w, {"--package-path", "ex/e", "--json"},
            {0, R"({"packages":["ex/e/a\u0026b\u003cc\u003e","ex/e/t\tq)" "\x7f" R"(","ex/e/u\u2028\ufffd"],)"
                R"("dependencies":{"ex/e/a\u0026b\u003cc\u003e":[],"ex/e/t\tq)" "\x7f" R"(":[],)"
                R"("ex/e/u\u2028\ufffd":[]},"tests":{},"main":{}})"
                "\n"});
  ExpectRun(w, {"--package-path", "ex/e", "--provided"},
            {0, "ex/e/a&b<c>\nex/e/t\tq\x7f\nex/e/u\u2028\xff\n"});
}

// A path that holds a line break would print as more than one line: the
// line reports refuse it before printing anything, naming it quoted. The
// JSON report escapes it.
TEST(LineReports, PathWithALineBreakEndsTheRun) {
  Workspace w;
  w.Src("ex/e/ok/y.go", "package ok\n");
  w.Src("ex/e/nl\nname/x.go", "package x\n");
  w.Src("ex/m/a\nb.md", "");
  w.Src("ex/m/m.go", "package m\n");
  const std::string e = w.Dir("ex/e");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--package-path", "ex/e", "--provided"}, R"(path "ex/e/nl\nname" holds a line break)"},
      {{"--package-path", "ex/e", "--to-install"},
       "path " + golang::Quote(e + "/nl\nname") + " holds a line break"},
      {{"--package-path", "ex/m", "--to-install", "-e", ".md"},
       "path " + golang::Quote(w.Dir("ex/m") + "/a\nb.md") + " holds a line break"},
  };
  for (const auto& [args, message] : cases) {
    RunResult r = w.Lumbra(args);
    EXPECT_EQ(r.status, 1) << args[2];
    EXPECT_EQ(r.out, "") << args[2];
    EXPECT_EQ(r.err, message + "\n") << args[2];
  }
  ExpectRun(w, {"--package-path", "ex/m", "--to-install"},
            {0, w.Dir("ex/m") + "\n" + w.Dir("ex/m") + "/m.go\n"});
  ExpectRun(w, {"--package-path", "ex/e", "--json"},
            {0, R"({"packages":["ex/e/nl\nname","ex/e/ok"],"dependencies":{"ex/e/nl\nname":[],)"
                R"("ex/e/ok":[]},"tests":{},"main":{}})"
                "\n"});
}

// Reports far longer than the output's buffers and chunks (megabytes of
// lines, and an info line of megabytes) come out whole: every entry, once,
// in order.
TEST(LineReports, ListsFarLargerThanAnyBuffer) {
  // Compared whole, but shown only by size and first difference: a failure
  // must not print megabytes.
  auto expect_out = [](const RunResult& r, const std::string& want) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), want.size());
    auto diff = std::mismatch(r.out.begin(), r.out.end(), want.begin(), want.end());
    EXPECT_TRUE(diff.first == r.out.end() && diff.second == want.end())
        << "first difference at byte " << (diff.first - r.out.begin());
  };
  Workspace w;
  // Names near the longest a file system allows make each line long.
  auto name = [](char c, int i) { return std::string(240, c) + std::to_string(i); };
  std::string deep = "ex/big";
  for (char c = 'a'; c < 'k'; ++c) deep += "/" + name(c, 0);
  std::vector<std::string> provided;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 25; ++j) {
      std::string rel = deep + "/" + name('p', i) + "/" + name('q', j);
      w.Src(rel + "/f.go", "package f\n");
      provided.push_back(rel);
    }
  }
  std::sort(provided.begin(), provided.end());
  std::string want = Join(provided);
  ASSERT_GT(want.size(), size_t{2} << 20);
  expect_out(w.Lumbra({"--package-path", "ex/big", "--provided"}), want);

  std::vector<std::string> files;
  std::string quoted;
  for (int i = 0; i < 4500; ++i) files.push_back(name('f', i) + ".go");
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    w.Src("dep/wide/" + f, "package wide\n");
    quoted += (quoted.empty() ? "\"" : ", \"") + f + "\"";
  }
  w.Src("ex/use/use.go", "package use\n\nimport _ \"dep/wide\"\n");
  RunResult r = w.Lumbra({"--package-path", "ex/use", "--imported"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string head = "dep/wide\ninfo(dep/wide): &load.PackagePublic{Dir:\"" +
                           w.Dir("dep/wide") + "\", ImportPath:\"dep/wide\", ";
  EXPECT_TRUE(r.out.starts_with(head)) << r.out.substr(0, 200);
  EXPECT_NE(r.out.find(", GoFiles:[]string{" + quoted + "}, CgoFiles:[]string(nil), "),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with(", XTestImports:[]string(nil)}\n"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  ASSERT_GT(quoted.size(), size_t{1} << 20);

  // The files of one package, and the package itself, in one line list.
  std::vector<std::string> wide = {w.Dir("dep/wide")};
  for (const std::string& f : files) wide.push_back(w.Dir("dep/wide") + "/" + f);
  expect_out(w.Lumbra({"--package-path", "dep/wide", "--to-install"}), Join(wide));
}

}  // namespace
