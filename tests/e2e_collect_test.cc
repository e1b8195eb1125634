// Locating and walking a project, through the built program: the GOPATH
// rules, the root's special cases, pruning, extension gathering, symbolic
// links, unreadable directories and special files. Most cases ignore every
// directory with the expression "" so the walk lists nothing and the
// --to-install report shows exactly the files gathered by extension.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

const std::string kImportPathHint =
    "--package-path takes an import path below the src directory of a GOPATH entry\n";

class CollectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.Mkdir("goroot/src");
    t_.Mkdir("gp/src");
    gopath_ = t_.Sub("gp");
    // Every directory on the way must be open to the unprivileged user.
    chmod(t_.path().c_str(), 0755);
  }

  // Runs the program; as the user "nobody" when `unprivileged` and the test
  // runs as root, so that permissions apply.
  testutil::RunResult Lumbra(const std::vector<std::string>& args, bool unprivileged = false,
                             const std::string& cwd = "") {
    std::vector<std::string> argv;
    if (unprivileged && geteuid() == 0) {
      argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    argv.push_back(testutil::LumbraBinary());
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions o;
    o.env = {{"GOROOT", t_.Sub("goroot")}, {"HOME", t_.path()}};
    if (!unset_gopath_) o.env["GOPATH"] = gopath_;
    o.cwd = cwd.empty() ? t_.path() : cwd;
    return testutil::Run(argv, o);
  }

  // The gathered files of a walk that lists no directory.
  testutil::RunResult Gather(const std::string& pkg, std::vector<std::string> extensions,
                             bool unprivileged = false) {
    std::vector<std::string> args = {"--package-path", pkg, "--to-install", "-r", ""};
    for (const std::string& e : extensions) {
      args.push_back("-e");
      args.push_back(e);
    }
    return Lumbra(args, unprivileged);
  }

  bool CanRunUnprivileged() const {
    return geteuid() != 0 || access("/usr/bin/setpriv", X_OK) == 0;
  }

  testutil::TempDir t_;
  std::string gopath_;
  bool unset_gopath_ = false;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(CollectTest, GopathRules) {
  const std::string a = t_.Sub("a"), b = t_.Sub("b");
  t_.Write("a/src/ex/app/first.md", "");
  t_.Write("b/src/ex/app/second.md", "");
  t_.Write("b/src/ex/only/only.md", "");
  t_.Write("file", "");
  t_.Write("src/ex/app/local.md", "");  // below the working directory
  struct Case {
    std::string gopath;
    std::string pkg;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"", "ex/app", 1, "", "GOPATH not set\n"},
      {a + ":" + b, "ex/app", 0, Lines({a + "/src/ex/app/first.md"}), ""},
      {a + ":" + b, "ex/only", 0, Lines({b + "/src/ex/only/only.md"}), ""},
      {t_.Sub("file") + ":" + b, "ex/only", 0, Lines({b + "/src/ex/only/only.md"}), ""},
      {"::" + b, "ex/app", 0, Lines({"src/ex/app/local.md"}), ""},
      {a + "/:" + b, "ex//app/", 0, Lines({a + "/src/ex/app/first.md"}), ""},
      {a + ":" + b + ":", "ex/none", 1, "", "Path ex/none not found on " + a + ":" + b + ":\n"},
      {a, "ex/\xff", 1, "", "Path ex/\xff not found on " + a + "\n"},
      // A path that climbs out of src is located like any other first.
      {"", "..", 1, "", "GOPATH not set\n"},
      {a, "../none", 1, "", "Path ../none not found on " + a + "\n"},
      // A file-system path in place of an import path gets a hint; found,
      // it is taken as it is.
      {a, a + "/src/ex/app", 1, "",
       "Path " + a + "/src/ex/app not found on " + a + "\n" + kImportPathHint},
      {a, "./ex/none", 1, "", "Path ./ex/none not found on " + a + "\n" + kImportPathHint},
      {a, "work/src/ex/app", 1, "",
       "Path work/src/ex/app not found on " + a + "\n" + kImportPathHint},
      {a, "./ex/app", 0, Lines({a + "/src/ex/app/first.md"}), ""},
  };
  for (const Case& c : cases) {
    gopath_ = c.gopath;
    testutil::RunResult r = Gather(c.pkg, {".md"});
    EXPECT_EQ(r.status, c.status) << c.gopath << " " << c.pkg;
    EXPECT_EQ(r.out, c.out) << c.gopath << " " << c.pkg;
    EXPECT_EQ(r.err, c.err) << c.gopath << " " << c.pkg;
  }
  unset_gopath_ = true;
  testutil::RunResult r = Gather("ex/app", {".md"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "GOPATH not set\n");
}

TEST_F(CollectTest, EntryThatCannotBeExaminedIsPassedOver) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "needs setpriv to drop root";
  const std::string closed = t_.Sub("closed"), open = t_.Sub("open");
  t_.Write("closed/src/ex/app/x.md", "");
  t_.Write("open/src/ex/app/y.md", "");
  ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  }
  gopath_ = closed + ":" + open;
  testutil::RunResult r = Gather("ex/app", {".md"}, /*unprivileged=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Lines({open + "/src/ex/app/y.md"}));
  gopath_ = closed;
  r = Gather("ex/app", {".md"}, /*unprivileged=*/true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Path ex/app not found on " + closed + "\n");
}

TEST_F(CollectTest, RootCases) {
  const std::string src = t_.Sub("gp/src");
  t_.Write("gp/src/ex/file", "");
  t_.Write("gp/src/ex/repo.git/a.md", "");
  t_.Write("gp/src/ex/a/vendor/b.md", "");
  t_.Write("real/c.md", "");
  t_.Write("gp/beside/d.md", "");
  ASSERT_EQ(symlink(t_.Sub("real").c_str(), t_.Sub("gp/src/ex/linked").c_str()), 0);
  ASSERT_EQ(symlink("loop", t_.Sub("gp/src/ex/loop").c_str()), 0);
  ASSERT_EQ(symlink("missing", t_.Sub("gp/src/ex/dangling").c_str()), 0);
  const std::string outside = ": not below the src directory of a workspace\n";
  struct Case {
    std::string pkg;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"ex/file", 1, "", "lstat " + src + "/ex/file/: not a directory\n"},
      {"ex/repo.git", 0, "", ""},
      {"ex/a/vendor", 0, "", ""},
      {"ex/linked", 0, Lines({src + "/ex/linked/c.md"}), ""},
      {"ex/loop", 1, "", "Path ex/loop not found on " + gopath_ + "\n"},
      {"ex/dangling", 1, "", "Path ex/dangling not found on " + gopath_ + "\n"},
      {"..", 1, "", "invalid package path .." + outside},
      {"ex/../..", 1, "", "invalid package path ex/../.." + outside},
      {"/../beside", 1, "", "invalid package path /../beside" + outside},
  };
  for (const Case& c : cases) {
    testutil::RunResult r = Gather(c.pkg, {""});
    EXPECT_EQ(r.status, c.status) << c.pkg;
    EXPECT_EQ(r.out, c.out) << c.pkg;
    EXPECT_EQ(r.err, c.err) << c.pkg;
  }
}

TEST_F(CollectTest, PruningAndExtensions) {
  const std::string r = t_.Sub("gp/src/ex/app");
  for (const char* f : {"README.md", "api.proto", "page.tmpl", "docs.git/x.md", ".git/config.md",
                        "vendor/v/v.md", "vendors/w.md", "vendor_test/t.md", "myvendor/m.md",
                        "sub/deep/d.md", "sub/notes.txt"}) {
    t_.Write("gp/src/ex/app/" + std::string(f), "");
  }
  ASSERT_EQ(symlink("sub", (r + "/linkdir").c_str()), 0);
  ASSERT_EQ(symlink("linkloop", (r + "/linkloop").c_str()), 0);
  ASSERT_EQ(mkfifo((r + "/pipe.md").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> ext;
    std::vector<std::string> want;
  } cases[] = {
      {{".md"},
       {r + "/README.md", r + "/myvendor/m.md", r + "/pipe.md", r + "/sub/deep/d.md",
        r + "/vendor_test/t.md", r + "/vendors/w.md"}},
      // ".md" and "md": each Markdown file twice; ".md" given twice likewise.
      {{".md", "README.md", ".md"},
       {r + "/README.md", r + "/README.md", r + "/README.md", r + "/myvendor/m.md",
        r + "/myvendor/m.md", r + "/pipe.md", r + "/pipe.md", r + "/sub/deep/d.md",
        r + "/sub/deep/d.md", r + "/vendor_test/t.md", r + "/vendor_test/t.md",
        r + "/vendors/w.md", r + "/vendors/w.md"}},
      {{".proto", ".tmpl", "sub/notes.txt"},
       {r + "/api.proto", r + "/page.tmpl", r + "/sub/notes.txt"}},
      // The empty value takes every entry that is not a directory, links too.
      {{""},
       {r + "/README.md", r + "/api.proto", r + "/linkdir", r + "/linkloop", r + "/myvendor/m.md",
        r + "/page.tmpl", r + "/pipe.md", r + "/sub/deep/d.md", r + "/sub/notes.txt",
        r + "/vendor_test/t.md", r + "/vendors/w.md"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    testutil::RunResult res = Gather("ex/app", c.ext);
    std::string label = ::testing::PrintToString(c.ext);
    EXPECT_EQ(res.status, 0) << label << res.err;
    EXPECT_EQ(res.out, Lines(c.want)) << label;
    EXPECT_EQ(res.err, "") << label;
  }
}

TEST_F(CollectTest, UnreadableAndUnsearchableDirectories) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "needs setpriv to drop root";
  const std::string r = t_.Sub("gp/src/ex/app");
  t_.Write("gp/src/ex/app/a.md", "");
  t_.Write("gp/src/ex/app/closed/hidden.md", "");
  t_.Write("gp/src/ex/app/z/z.md", "");
  t_.Write("gp/src/ex/noexec/sub/x.md", "");
  for (const char* d : {"gp", "gp/src", "gp/src/ex", "gp/src/ex/app", "gp/src/ex/app/z",
                        "gp/src/ex/noexec/sub"}) {
    ASSERT_EQ(chmod(t_.Sub(d).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod((r + "/closed").c_str(), 0), 0);
  ASSERT_EQ(chmod(t_.Sub("gp/src/ex/noexec").c_str(), 0644), 0);
  // An unreadable directory's contents are passed over.
  testutil::RunResult res = Gather("ex/app", {".md"}, /*unprivileged=*/true);
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, Lines({r + "/a.md", r + "/z/z.md"}));
  // A directory that can be read but not searched: its entries cannot be
  // examined, and that ends the walk with the walker's error. (The project
  // itself is found: examining it needs search permission on its parent only.)
  ASSERT_EQ(chmod(t_.Sub("gp/src/ex/noexec").c_str(), 0755), 0);
  ASSERT_EQ(chmod(t_.Sub("gp/src/ex/noexec/sub").c_str(), 0644), 0);
  res = Gather("ex/noexec", {".md"}, /*unprivileged=*/true);
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.out, "");
  const std::string x = t_.Sub("gp/src/ex/noexec/sub/x.md");
  EXPECT_EQ(res.err, "lstat " + x + ": permission denied\n");
}

TEST_F(CollectTest, IgnoreRulesDecideWhatIsListed) {
  // The root is ignored exactly (a dir value equal to the path is kept) and
  // everything below it by the expression: nothing is listed, and files of
  // ignored directories are still gathered.
  t_.Write("gp/src/ex/app/sub/a.md", "");
  testutil::RunResult res =
      Lumbra({"--package-path", "ex/app", "--to-install", "-r", "^ex/app/", "-d", "ex/app", "-e",
              ".md"});
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, Lines({t_.Sub("gp/src/ex/app/sub/a.md")}));
}

// A fake GOROOT with a runtime package, which every package depends on.
void WriteRuntime(const testutil::TempDir& t) {
  t.Write("goroot/src/runtime/runtime.go", "package runtime\n");
}

TEST_F(CollectTest, RecordsAndToleratedListingFailures) {
  WriteRuntime(t_);
  const std::string r = t_.Sub("gp/src/ex/app");
  const std::pair<const char*, const char*> files[] = {
      {"app.go", "package app\n"},
      {"README.md", ""},
      {"util/util.go", "package util\n"},
      {"nogo/doc.md", ""},                          // no Go files: tolerated
      {"nogo/inner/inner.go", "package inner\n"},   // stored below it
      {"tagged/t.go", "// +build ignore\n\npackage tagged\n"},  // all excluded: tolerated
      {"ign/i.go", "package ign\n"},               // ignored exactly
      {"ign/deep/d.go", "package deep\n"},         // listed
      {"tree/x.go", "package tree\n"},             // ignored subtree
      {"tree/deep/y.go", "package deep\n"},
      {"vendor/v/v.go", "package v\n"},            // pruned
      {"repo.git/g.go", "package g\n"},            // pruned
  };
  for (const auto& [name, content] : files) t_.Write("gp/src/ex/app/" + std::string(name), content);
  testutil::RunResult res = Lumbra({"--package-path", "ex/app", "--to-install", "-d", "ex/app/ign",
                                    "-t", "ex/app/tree", "-e", ".md"});
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.err, "");
  EXPECT_EQ(res.out, Lines({r, r + "/README.md", r + "/app.go", r + "/ign/deep", r + "/ign/deep/d.go",
                            r + "/nogo/doc.md", r + "/nogo/inner", r + "/nogo/inner/inner.go",
                            r + "/util", r + "/util/util.go"}));
}

TEST_F(CollectTest, OtherListingFailuresEndTheWalk) {
  WriteRuntime(t_);
  t_.Write("gp/src/ex/bad/a.go", "package a\n");
  t_.Write("gp/src/ex/bad/b.go", "package b\n");
  t_.Write("gp/src/ex/bad/sub/c.go", "package c\n");
  testutil::RunResult res = Lumbra({"--package-path", "ex/bad", "--to-install"});
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, "package ex/bad: found packages a (a.go) and b (b.go) in " +
                        t_.Sub("gp/src/ex/bad") + "\n");
}

TEST_F(CollectTest, FirstChosenReportRuns) {
  WriteRuntime(t_);
  t_.Write("gp/src/ex/app/app.go", "package app\n\nimport \"ex/lib\"\n");
  t_.Write("gp/src/ex/app/cmd/main.go", "package main\n");
  t_.Write("gp/src/ex/lib/lib.go", "package lib\n");
  auto run = [&](std::vector<std::string> switches) {
    std::vector<std::string> args = {"--package-path", "ex/app"};
    args.insert(args.end(), switches.begin(), switches.end());
    testutil::RunResult res = Lumbra(args);
    EXPECT_EQ(res.status, 0) << res.err;
    // Record dumps show addresses, which differ from run to run.
    return std::regex_replace(res.out, std::regex("0x[0-9a-f]+"), "0x");
  };
  const std::string json = run({"--json"}), provided = run({"--provided"}),
                    imported = run({"--imported"}), install = run({"--to-install"});
  EXPECT_EQ(json.substr(0, 1), "{");
  EXPECT_NE(provided, imported);
  EXPECT_NE(imported, install);
  EXPECT_EQ(run({"--provided", "--json"}), json);
  EXPECT_EQ(run({"--to-install", "--imported", "--provided"}), provided);
  EXPECT_EQ(run({"--to-install", "--imported"}), imported);
  // Switches that do not apply to the chosen report change nothing.
  EXPECT_EQ(run({"--to-install", "--all-deps", "--skip-self", "--tests", "--show-main"}), install);
}

TEST_F(CollectTest, EntriesTheLoaderCannotRead) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "needs setpriv to drop root";
  WriteRuntime(t_);
  const std::string r = t_.Sub("gp/src/ex/app");
  t_.Write("gp/src/ex/app/app.go", "package app\n");
  t_.Write("gp/src/ex/app/closed/c.go", "package closed\n");
  for (const char* d : {"gp", "gp/src", "gp/src/ex", "gp/src/ex/app", "goroot", "goroot/src",
                        "goroot/src/runtime"}) {
    ASSERT_EQ(chmod(t_.Sub(d).c_str(), 0755), 0);
  }
  ASSERT_EQ(mkfifo((r + "/pipe.md").c_str(), 0644), 0);
  ASSERT_EQ(chmod((r + "/closed").c_str(), 0), 0);
  // Listing an unreadable directory fails with an error other than "no Go
  // files", which ends the walk; a pipe that is not a Go file is gathered
  // without being opened.
  testutil::RunResult res = Lumbra({"--package-path", "ex/app", "--to-install"}, true);
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, "package ex/app/closed: open " + r + "/closed: permission denied\n");
  res = Lumbra({"--package-path", "ex/app", "--to-install", "-d", "ex/app/closed", "-e", ".md"},
               true);
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, Lines({r, r + "/app.go", r + "/pipe.md"}));
  // A pipe named like a Go file is refused by the loader, not waited on.
  ASSERT_EQ(mkfifo((r + "/p.go").c_str(), 0644), 0);
  res = Lumbra({"--package-path", "ex/app", "--to-install", "-d", "ex/app/closed"}, true);
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.err, "package ex/app: read " + r + "/p.go: not a regular file\n");
}

}  // namespace
