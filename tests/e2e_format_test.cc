// --format json, run through the built binary on small workspaces: the
// records that --imported and --provided print, one JSON object a line, in
// the reports' order and under their switches, and the text reports left as
// they are.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Replaces every "{T}" in `text` by `root`.
std::string At(std::string text, const std::string& root) {
  for (size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}", at)) {
    text.replace(at, 3, root);
    at += root.size();
  }
  return text;
}

// A temporary GOROOT with a tiny standard library and a GOPATH, the working
// directory being their parent.
class Workspace {
 public:
  Workspace() {
    testutil::WriteTinyGoroot(t_, "goroot");
    t_.Mkdir("gopath/src");
  }

  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  const std::string& Root() const { return t_.path(); }

  RunResult Lumbra(std::vector<std::string> args) const {
    args.insert(args.begin(), testutil::LumbraBinary());
    testutil::RunOptions o;
    o.env = {{"GOROOT", t_.Sub("goroot")},
             {"GOPATH", t_.Sub("gopath")},
             {"HOME", t_.path()},
             {"CGO_ENABLED", "0"},
             {"PATH", "/usr/bin:/bin"}};
    o.cwd = t_.path();
    return testutil::Run(args, o);
  }

  // Runs lumbra, expects success, and returns its lines.
  std::vector<std::string> Ok(const std::vector<std::string>& args) const {
    RunResult r = Lumbra(args);
    std::string shown;
    for (const auto& a : args) shown += " " + a;
    EXPECT_EQ(r.status, 0) << shown << "\n" << r.err;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_TRUE(r.out.empty() || r.out.ends_with("\n")) << shown;
    return Lines(r.out);
  }

  // A root package importing fmt and dep/x with an in-package test importing
  // testing and dep/y (which does not exist), an external test, a command
  // importing flag and the root package, and a package without imports.
  void WorkedExample() const {
    Src("ex/app/app.go", "package app\n\nimport (\n\t\"fmt\"\n\t\"dep/x\"\n)\n\n"
                         "var _ = fmt.Sprint\nvar _ = x.X\n");
    Src("ex/app/app_test.go", "package app\n\nimport (\n\t\"testing\"\n\t\"dep/y\"\n)\n");
    Src("ex/app/x_test.go", "package app_test\n\nimport (\n\t_ \"ex/app\"\n\t_ \"strings\"\n)\n");
    Src("ex/app/cmd/tool/main.go",
        "package main\n\nimport (\n\t\"flag\"\n\t\"ex/app\"\n)\n\nfunc main() {}\n");
    Src("ex/app/internal/util/util.go", "package util\n");
    Src("dep/x/x.go", "package x\n\nconst X = 1\n");
  }

 private:
  testutil::TempDir t_;
};

// The ImportPath of each line, marked " !" when the line is the object of a
// path that could not be listed; each line must be one object.
std::vector<std::string> Shape(const std::vector<std::string>& lines) {
  static const std::regex record(R"re(^\{"Dir":"[^"]*","ImportPath":"([^"]*)",.*\}$)re");
  static const std::regex unlisted(
      R"re(^\{"ImportPath":"([^"]*)","Incomplete":true,"Error":\{"ImportStack":\[[^\]]*\],"Pos":"[^"]*","Err":"([^"\\]|\\.)*"\}\}$)re");
  std::vector<std::string> shape;
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_match(line, m, record)) {
      shape.push_back(m[1].str());
    } else if (std::regex_match(line, m, unlisted)) {
      shape.push_back(m[1].str() + " !");
    } else {
      ADD_FAILURE() << "not a record line: " << line;
    }
  }
  return shape;
}

// The same dependencies, in the same order, as the text report, under every
// switch; unlistable paths as error objects.
TEST(FormatJson, ImportedFollowsTheReportsSwitches) {
  Workspace w;
  w.WorkedExample();
  const std::string p = "--package-path=ex/app";
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{p, "--imported"}, {"dep/x", "ex/app"}},
      {{p, "--imported", "--all-deps"}, {"dep/x", "ex/app", "flag", "fmt"}},
      {{p, "--imported", "--skip-self"}, {"dep/x"}},
      {{p, "--imported", "--all-deps", "--skip-self"}, {"dep/x", "flag", "fmt"}},
      {{p, "--imported", "--tests"}, {"dep/y !"}},
      {{p, "--imported", "--tests", "--all-deps"}, {"dep/y !", "testing"}},
      {{p, "--imported", "--all-deps", "-r", "^f"}, {"dep/x", "ex/app"}},
  };
  for (const auto& [args, want] : cases) {
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--format", "json"});
    EXPECT_EQ(Shape(w.Ok(json)), want) << ::testing::PrintToString(args);
    // The text report lists the same paths.
    std::vector<std::string> text;
    for (const std::string& line : w.Ok(args)) {
      if (!line.starts_with("info(")) text.push_back(line);
    }
    std::vector<std::string> paths;
    for (std::string s : want) paths.push_back(s.substr(0, s.find(' ')));
    EXPECT_EQ(text, paths) << ::testing::PrintToString(args);
  }
}

// Whole lines: a record with the fields it has and no others, a standard
// package's flags, and a path that cannot be found.
TEST(FormatJson, ImportedRecordsAndAnUnlistablePath) {
  Workspace w;
  w.WorkedExample();
  const std::vector<std::string> lines =
      w.Ok({"--package-path", "ex/app", "--imported", "--all-deps", "--format=json"});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], At(R"({"Dir":"{T}/gopath/src/dep/x","ImportPath":"dep/x","Name":"x",)"
                         R"("Target":"{T}/gopath/pkg/linux_amd64/dep/x.a","Root":"{T}/gopath",)"
                         R"("Stale":true,"StaleReason":"cannot stat install target",)"
                         R"("GoFiles":["x.go"],"Deps":["runtime","runtime/internal/sys"]})",
                         w.Root()));
  EXPECT_EQ(lines[3], At(R"({"Dir":"{T}/goroot/src/fmt","ImportPath":"fmt","Name":"fmt",)"
                         R"("Target":"{T}/goroot/pkg/linux_amd64/fmt.a","Root":"{T}/goroot",)"
                         R"("Goroot":true,"Standard":true,"Stale":true,)"
                         R"("StaleReason":"cannot stat install target","GoFiles":["fmt.go"],)"
                         R"("Imports":["errors"],"Deps":["errors","runtime","runtime/internal/sys"]})",
                         w.Root()));
  const std::vector<std::string> tests =
      w.Ok({"--package-path", "ex/app", "--imported", "--tests", "--format", "json"});
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0],
            At(R"({"ImportPath":"dep/y","Incomplete":true,"Error":{"ImportStack":["dep/y"],)"
               R"("Pos":"","Err":"cannot find package \"dep/y\" in any of:\n\t{T}/goroot/src/dep/y )"
               R"x((from $GOROOT)\n\t{T}/gopath/src/dep/y (from $GOPATH)"}})x",
               w.Root()));
}

// Dependencies with errors: a listable one carries its dependencies' errors
// in DepsErrors; a vendored-only one, an empty directory and an import cycle
// cannot be listed and show the listing's error, with the position of the
// import that first reached them.
TEST(FormatJson, ImportedErrors) {
  Workspace w;
  w.Src("ex/v/v.go",
        "package v\n\nimport (\n\t_ \"dep/w\"\n\t_ \"dep/bad\"\n\t_ \"dep/empty\"\n\t_ \"dep/cyc\"\n)\n");
  w.Src("ex/v/vendor/dep/w/w.go", "package w\n");
  w.Src("dep/bad/bad.go", "package bad\n\nimport (\n\t_ \"missing/one\"\n\t_ \"missing/two\"\n)\n");
  w.Src("dep/empty/_x.go", "package empty\n");
  w.Src("dep/cyc/c.go", "package cyc\n\nimport _ \"dep/cyc\"\n");
  const std::vector<std::string> lines =
      w.Ok({"--package-path", "ex/v", "--imported", "--format", "json"});
  const auto missing = [](const std::string& path) {
    return R"("Err":"cannot find package \")" + path + R"(\" in any of:\n\t{T}/goroot/src/)" +
           path + R"x( (from $GOROOT)\n\t{T}/gopath/src/)x" + path + R"x( (from $GOPATH)")x";
  };
  const std::vector<std::string> want = {
      R"({"Dir":"{T}/gopath/src/dep/bad","ImportPath":"dep/bad","Name":"bad",)"
      R"("Target":"{T}/gopath/pkg/linux_amd64/dep/bad.a","Root":"{T}/gopath","Incomplete":true,)"
      R"("Stale":true,"StaleReason":"cannot stat install target","GoFiles":["bad.go"],)"
      R"("Imports":["missing/one","missing/two"],)"
      R"("Deps":["missing/one","missing/two","runtime","runtime/internal/sys"],)"
      R"("DepsErrors":[{"ImportStack":["ex/v","dep/bad","missing/one"],)"
      R"("Pos":"gopath/src/dep/bad/bad.go:4:2",)" +
          missing("missing/one") +
          R"(},{"ImportStack":["ex/v","dep/bad","missing/two"],"Pos":"gopath/src/dep/bad/bad.go:5:2",)" +
          missing("missing/two") + "}]}",
      R"({"ImportPath":"dep/cyc","Incomplete":true,"Error":{"ImportStack":["ex/v","dep/cyc","dep/cyc"],)"
      R"("Pos":"gopath/src/ex/v/v.go:7:2","Err":"import cycle not allowed"}})",
      R"({"ImportPath":"dep/empty","Incomplete":true,"Error":{"ImportStack":["dep/empty"],)"
      R"("Pos":"gopath/src/ex/v/v.go:6:2","Err":"no Go files in {T}/gopath/src/dep/empty"}})",
      R"({"ImportPath":"dep/w","Incomplete":true,"Error":{"ImportStack":["dep/w"],"Pos":"",)" +
          missing("dep/w") + "}}",
  };
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], At(want[i], w.Root()));
}

// --provided: the record of each package the text report lists, in its
// order; the test fields give the in-package and the external tests'
// imports.
TEST(FormatJson, ProvidedFollowsTheReportsSwitches) {
  Workspace w;
  w.WorkedExample();
  const std::string p = "--package-path=ex/app";
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{p, "--provided"}, {"ex/app", "ex/app/internal/util"}},
      {{p, "--provided", "--show-main"}, {"ex/app", "ex/app/cmd/tool", "ex/app/internal/util"}},
      {{p, "--provided", "--tests"}, {"ex/app"}},
      // The switches of --imported change nothing here.
      {{p, "--provided", "--all-deps", "--skip-self"}, {"ex/app", "ex/app/internal/util"}},
      {{"--package-path", "ex/app/cmd", "--provided"}, {}},
  };
  for (const auto& [args, want] : cases) {
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--format", "json"});
    EXPECT_EQ(Shape(w.Ok(json)), want) << ::testing::PrintToString(args);
    EXPECT_EQ(w.Ok(args), want) << ::testing::PrintToString(args);
  }
  const std::vector<std::string> lines = w.Ok({p, "--provided", "--tests", "--format", "json"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            At(R"({"Dir":"{T}/gopath/src/ex/app","ImportPath":"ex/app","Name":"app",)"
               R"("Target":"{T}/gopath/pkg/linux_amd64/ex/app.a","Root":"{T}/gopath",)"
               R"("Stale":true,"StaleReason":"cannot stat install target","GoFiles":["app.go"],)"
               R"("Imports":["dep/x","fmt"],"Deps":["dep/x","errors","fmt","runtime","runtime/internal/sys"],)"
               R"("TestGoFiles":["app_test.go"],"TestImports":["dep/y","testing"],)"
               R"("XTestGoFiles":["x_test.go"],"XTestImports":["ex/app","strings"]})",
               w.Root()));
}

// Texts escaped as the toolchain's encoder escapes them, in paths and in
// the synopsis; the lines stay in the byte order of the paths.
TEST(FormatJson, Escaping) {
  Workspace w;
  w.Src("ex/e/a&b<c>/p.go", "// Package p says \"hi\" & <bye>.\npackage p\n");
  w.Src("ex/e/t\tq/p.go", "package p\n");
  w.Src("ex/e/u\u2028\xff/p.go", "package p\n");
  const std::vector<std::string> lines = w.Ok({"--package-path", "ex/e", "--provided", "--format", "json"});
  ASSERT_EQ(lines.size(), 3u);
  const auto record = [&](const std::string& dir, const std::string& doc) {
    return At(R"({"Dir":"{T}/gopath/src/ex/e/)" + dir + R"(","ImportPath":"ex/e/)" + dir +
                  R"(","Name":"p",)" + doc + R"("Target":"{T}/gopath/pkg/linux_amd64/ex/e/)" + dir +
                  R"(.a","Root":"{T}/gopath","Stale":true,"StaleReason":"cannot stat install target",)"
                  R"("GoFiles":["p.go"],"Deps":["runtime","runtime/internal/sys"]})",
              w.Root());
  };
  EXPECT_EQ(lines[0], record(R"(a\u0026b\u003cc\u003e)",
                             R"("Doc":"Package p says \"hi\" \u0026 \u003cbye\u003e.",)"));
  EXPECT_EQ(lines[1], record(R"(t\tq)", ""));
  EXPECT_EQ(lines[2], record(R"(u\u2028\ufffd)", ""));
}

// A directory whose path holds a line break, which the line report refuses,
// is one escaped text in a JSON line.
TEST(FormatJson, PathWithALineBreak) {
  Workspace w;
  w.Src("ex/n/a\nb/p.go", "package p\n");
  EXPECT_EQ(w.Lumbra({"--package-path", "ex/n", "--provided"}).status, 1);
  EXPECT_EQ(Shape(w.Ok({"--package-path", "ex/n", "--provided", "--format", "json"})),
            std::vector<std::string>{"ex/n/a\\nb"});
}

// Without --format json, or with --format text, every report prints what it
// always has; --json and --to-install take no notice of the option.
TEST(FormatJson, OtherReportsAndTheTextFormatAreUnchanged) {
  Workspace w;
  w.WorkedExample();
  const std::string p = "--package-path=ex/app";
  const std::vector<std::vector<std::string>> reports = {
      {p, "--imported", "--all-deps"}, {p, "--imported", "--tests"}, {p, "--provided", "--show-main"},
      {p, "--json"},                   {p, "--to-install"},          {p, "--json", "--provided"},
  };
  for (const auto& args : reports) {
    RunResult plain = w.Lumbra(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::string> text = args;
    text.insert(text.end(), {"--format", "text"});
    RunResult as_text = w.Lumbra(text);
    // Only the addresses of error records may differ between two runs.
    const std::regex address("0x[0-9a-f]+");
    EXPECT_EQ(std::regex_replace(as_text.out, address, "0x"),
              std::regex_replace(plain.out, address, "0x"))
        << ::testing::PrintToString(args);
    if (args[1] == "--json" || args[1] == "--to-install") {
      std::vector<std::string> json = args;
      json.insert(json.end(), {"--format", "json"});
      EXPECT_EQ(w.Lumbra(json).out, plain.out) << ::testing::PrintToString(args);
    }
  }
}

}  // namespace
