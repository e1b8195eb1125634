// Build tags (--tags, and -tags in GOFLAGS) and every platform's files
// (--to-install --all-platforms), run through the built binary on small
// workspaces: a fake GOROOT with a few tiny standard packages and a GOPATH
// project per test.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

using testutil::RunResult;

class Workspace {
 public:
  Workspace() {
    testutil::WriteTinyGoroot(t_, "goroot");
    t_.Mkdir("gopath/src");
  }

  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  std::string Dir(const std::string& rel) const { return t_.Sub("gopath/src/" + rel); }

  RunResult Lumbra(std::vector<std::string> args,
                   const std::map<std::string, std::string>& extra = {}) const {
    args.insert(args.begin(), testutil::LumbraBinary());
    testutil::RunOptions o;
    o.env = {{"GOROOT", t_.Sub("goroot")},
             {"GOPATH", t_.Sub("gopath")},
             {"HOME", t_.path()},
             {"CGO_ENABLED", "0"},
             {"PATH", "/usr/bin:/bin"}};
    for (const auto& [k, v] : extra) o.env[k] = v;
    o.cwd = t_.path();
    return testutil::Run(args, o);
  }

 private:
  testutil::TempDir t_;
};

std::string Tagged(const std::string& expr, const std::string& pkg) {
  return "//go:build " + expr + "\n// +build " + expr + "\n\npackage " + pkg + "\n";
}

// ex/t: one plain file and files for tags foo, bar, both, and windows.
void TaggedProject(const Workspace& w) {
  w.Src("ex/t/t.go", "package t\n");
  w.Src("ex/t/foo.go", Tagged("foo", "t"));
  w.Src("ex/t/bar.go", Tagged("bar", "t"));
  w.Src("ex/t/fb.go", "//go:build foo && bar\n// +build foo,bar\n\npackage t\n");
  w.Src("ex/t/notfoo.go", Tagged("!foo", "t"));
  w.Src("ex/t/w_windows.go", "package t\n");
}

// The file names (below ex/t) that --to-install lists, with the directory
// as "".
std::string ToInstall(const Workspace& w, const RunResult& r) {
  std::string names, dir = w.Dir("ex/t");
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (line == dir) {
      names += "<dir> ";
    } else if (line.rfind(dir + "/", 0) == 0) {
      names += line.substr(dir.size() + 1) + " ";
    } else {
      names += line + " ";
    }
  }
  return names;
}

TEST(BuildTags, FromTheCommandLineAndGoflags) {
  Workspace w;
  TaggedProject(w);
  struct Case {
    std::vector<std::string> args;
    std::string goflags;
    std::string want;
  };
  const Case cases[] = {
      {{}, "", "<dir> notfoo.go t.go "},
      {{"--tags", "foo"}, "", "<dir> foo.go t.go "},
      {{"--tags=foo,bar"}, "", "<dir> bar.go fb.go foo.go t.go "},
      // Empty parts are dropped; the older space-separated form, with quotes.
      {{"--tags", ",foo,,bar,"}, "", "<dir> bar.go fb.go foo.go t.go "},
      {{"--tags", "foo bar"}, "", "<dir> bar.go fb.go foo.go t.go "},
      {{"--tags", " 'bar' foo "}, "", "<dir> bar.go fb.go foo.go t.go "},
      // With a space the value is split at spaces only: "foo," is no tag.
      {{"--tags", "foo, bar"}, "", "<dir> bar.go notfoo.go t.go "},
      // A tag holds as written, file-name suffixes included.
      {{"--tags", "windows"}, "", "<dir> notfoo.go t.go w_windows.go "},
      // GOFLAGS: the last -tags= (one or two dashes), other entries ignored.
      {{}, "-x -tags=foo", "<dir> foo.go t.go "},
      {{}, "-tags=foo,bar --tags=bar -mod=vendor -bogus", "<dir> bar.go notfoo.go t.go "},
      {{}, "\t-tags=foo\n", "<dir> foo.go t.go "},
      {{}, "-tags foo", "<dir> notfoo.go t.go "},
      // The command line replaces GOFLAGS's tags, also when it gives none.
      {{"--tags", "bar"}, "-tags=foo", "<dir> bar.go notfoo.go t.go "},
      {{"--tags="}, "-tags=foo", "<dir> notfoo.go t.go "},
      {{"--tags", "foo", "--tags", "bar"}, "", "<dir> bar.go notfoo.go t.go "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--package-path", "ex/t", "--to-install"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = w.Lumbra(args, {{"GOFLAGS", c.goflags}});
    std::string shown = "GOFLAGS='" + c.goflags + "'";
    for (const auto& a : c.args) shown += " " + a;
    EXPECT_EQ(r.status, 0) << shown << "\n" << r.err;
    EXPECT_EQ(ToInstall(w, r), c.want) << shown;
  }
}

TEST(BuildTags, ReachEveryReportAndTheStandardLibrary) {
  Workspace w;
  w.Src("ex/app/app.go", "package app\n");
  w.Src("ex/app/extra.go", Tagged("extra", "app") + "\nimport _ \"dep/x\"\n");
  w.Src("ex/app/app_test.go", Tagged("extra", "app") + "\nimport _ \"dep/y\"\n");
  w.Src("ex/app/only/only.go", Tagged("extra", "only"));
  w.Src("dep/x/x.go", "package x\n");
  w.Src("dep/y/y.go", "package y\n");
  RunResult plain = w.Lumbra({"--package-path", "ex/app", "--provided"});
  EXPECT_EQ(plain.out, "ex/app\n");
  RunResult tagged = w.Lumbra({"--package-path", "ex/app", "--provided", "--tags", "extra"});
  EXPECT_EQ(tagged.out, "ex/app\nex/app/only\n");
  RunResult tests = w.Lumbra({"--package-path", "ex/app", "--provided", "--tests"},
                             {{"GOFLAGS", "-tags=extra"}});
  EXPECT_EQ(tests.out, "ex/app\n");
  for (bool withTests : {false, true}) {
    std::vector<std::string> args = {"--package-path", "ex/app", "--imported"};
    if (withTests) args.push_back("--tests");
    RunResult imported = w.Lumbra(args, {{"GOFLAGS", "-tags=extra"}});
    EXPECT_EQ(imported.status, 0) << imported.err;
    std::string dep = withTests ? "dep/y" : "dep/x";
    EXPECT_EQ(imported.out.rfind(dep + "\ninfo(" + dep + "): ", 0), 0u) << imported.out;
    RunResult untagged = w.Lumbra(args);
    EXPECT_EQ(untagged.out, "") << withTests;
  }
  RunResult json = w.Lumbra({"--package-path", "ex/app", "--json", "--tags", "extra"});
  EXPECT_NE(json.out.find("\"ex/app\":[\"dep/x\"]"), std::string::npos) << json.out;
}

TEST(BuildTags, DecideTheFilesOfJsonRecords) {
  Workspace w;
  TaggedProject(w);
  RunResult r = w.Lumbra({"--package-path", "ex/t", "--provided", "--format", "json"},
                         {{"GOFLAGS", "-tags=foo"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"GoFiles\":[\"foo.go\",\"t.go\"],"
                       "\"IgnoredGoFiles\":[\"bar.go\",\"fb.go\",\"notfoo.go\",\"w_windows.go\"]"),
            std::string::npos)
      << r.out;
}

TEST(BuildTags, AnUnclosedQuoteFailsBeforeTheWalk) {
  Workspace w;
  TaggedProject(w);
  RunResult r = w.Lumbra({"--package-path", "ex/t", "--to-install", "--tags", "foo 'bar"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "invalid value \"foo 'bar\" for flag --tags: unterminated ' string\n");
  // Validation comes first.
  RunResult unset = w.Lumbra({"--to-install", "--tags", "'"});
  EXPECT_EQ(unset.err, "--package-path is not set\n");
}

TEST(AllPlatforms, AddsExcludedFilesAndDirectories) {
  Workspace w;
  TaggedProject(w);
  w.Src("ex/t/_skip.go", "package t\n");
  w.Src("ex/t/t_test.go", "package t\n");
  w.Src("ex/t/t_windows_test.go", "package t\n");
  // All Go files for another platform, with tests and other files.
  w.Src("ex/t/win/w_windows.go", "package win\n");
  w.Src("ex/t/win/w_windows_test.go", "package win\n");
  w.Src("ex/t/win/w_test.go", "package win\n");
  w.Src("ex/t/win/x_test.go", "package win_test\n");
  w.Src("ex/t/win/sys_windows.s", "\n");
  w.Src("ex/t/win/README.md", "win\n");
  // Only the tag's files; only names no platform builds; only tests.
  w.Src("ex/t/tagged/a.go", Tagged("foo", "tagged"));
  w.Src("ex/t/under/_a.go", "package under\n");
  w.Src("ex/t/tests/a_test.go", "package tests\n");
  const std::vector<std::string> base = {"--package-path", "ex/t", "--to-install"};
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    RunResult r = w.Lumbra(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return ToInstall(w, r);
  };
  EXPECT_EQ(run({}), "<dir> notfoo.go t.go t_test.go ");
  EXPECT_EQ(run({"--all-platforms"}),
            "<dir> bar.go fb.go foo.go notfoo.go t.go t_test.go t_windows_test.go tagged "
            "tagged/a.go w_windows.go win win/w_test.go win/w_windows.go win/w_windows_test.go "
            "win/x_test.go ");
  // With the tag, tagged/ is an ordinary package; win/ stays excluded.
  EXPECT_EQ(run({"--all-platforms", "--tags", "foo"}),
            "<dir> bar.go fb.go foo.go notfoo.go t.go t_test.go t_windows_test.go tagged "
            "tagged/a.go w_windows.go win win/w_test.go win/w_windows.go win/w_windows_test.go "
            "win/x_test.go ");
  // -e .go: files a record names are listed once in this mode; the rest as
  // gathered. Without the mode, twice, as always.
  EXPECT_EQ(run({"--all-platforms", "-e", ".go"}),
            "<dir> _skip.go bar.go fb.go foo.go notfoo.go t.go t_test.go t_windows_test.go "
            "tagged tagged/a.go tests/a_test.go under/_a.go w_windows.go win win/w_test.go "
            "win/w_windows.go win/w_windows_test.go win/x_test.go ");
  EXPECT_EQ(run({"-e", ".go", "-e", ".md"}),
            "<dir> _skip.go bar.go fb.go foo.go notfoo.go notfoo.go t.go t.go t_test.go "
            "t_test.go t_windows_test.go tagged/a.go tests/a_test.go under/_a.go w_windows.go "
            "win/README.md win/w_test.go win/w_windows.go win/w_windows_test.go win/x_test.go ");
  // Other extensions and ignore rules work as without the mode.
  EXPECT_EQ(run({"--all-platforms", "-e", ".md", "-e", ".s", "--ignore-tree", "ex/t/win"}),
            "<dir> bar.go fb.go foo.go notfoo.go t.go t_test.go t_windows_test.go tagged "
            "tagged/a.go w_windows.go win/README.md win/sys_windows.s ");
  // Only --to-install reads the switch.
  RunResult provided = w.Lumbra({"--package-path", "ex/t", "--provided", "--all-platforms"});
  EXPECT_EQ(provided.out, "ex/t\n");
}

TEST(AllPlatforms, FollowsTheBuildContext) {
  Workspace w;
  w.Src("ex/c/c.go", "package c\n\nimport \"C\"\n");
  w.Src("ex/c/plain_linux.go", "package c\n");
  w.Src("ex/c/arm/a_arm64.go", "package arm\n");
  RunResult linux = w.Lumbra({"--package-path", "ex/c", "--to-install", "--all-platforms"});
  const std::string c = w.Dir("ex/c");
  EXPECT_EQ(linux.out, c + "\n" + c + "/arm\n" + c + "/arm/a_arm64.go\n" + c + "/c.go\n" + c +
                           "/plain_linux.go\n");
  // On arm64 without cgo, the cgo file is excluded and arm/ is a package.
  RunResult arm = w.Lumbra({"--package-path", "ex/c", "--to-install", "--all-platforms"},
                           {{"GOARCH", "arm64"}, {"GOOS", "darwin"}});
  EXPECT_EQ(arm.out, linux.out);
  EXPECT_EQ(arm.status, 0) << arm.err;
}

}  // namespace
