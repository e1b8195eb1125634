#include "pkg/util/internal/load/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "gtest/gtest.h"
#include "pkg/util/internal/load/buildcontext.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

// An existing directory that stands for the built-in default GOROOT, so that
// no test depends on the Go tree of the machine it runs on.
const std::string& FallbackGoroot() {
  // Static, so the directory outlives each source that names it: ReadSettings refuses a GOROOT
  // that does not exist at the time of the read.
  static testutil::TempDir dir;
  return dir.path();
}

// A settings source over a fixed environment and working directory.
SettingsSource FakeSource(std::map<std::string, std::string> env, std::string exe = "",
                          std::string cwd = "/work") {
  SettingsSource s;
  s.default_goroot = FallbackGoroot();
  // The map is captured by value because the lambda outlives this call. An absent name returns
  // false, while a name mapped to "" returns true with an empty text, so cases can tell unset from
  // empty.
  s.getenv = [env](const std::string& name, std::string* value) {
    auto it = env.find(name);
    if (it == env.end()) return false;
    *value = it->second;
    return true;
  };
  s.executable = exe;
  s.getcwd = [cwd]() { return lumbra::Result<std::string>{cwd, nullptr}; };
  return s;
}

Settings MustRead(const SettingsSource& source) {
  lumbra::Result<Settings> r = ReadSettings(source);
  // The message is evaluated only when the check fails, so the null error of a good result is not
  // dereferenced. EXPECT is used because ASSERT cannot stand in a function that returns a value;
  // after a failure the caller goes on with partly filled settings.
  EXPECT_TRUE(r.ok()) << r.error->Message();
  return r.value;
}

TEST(SettingsTest, GopathSplitAndDefaults) {
  testutil::TempDir dir;
  dir.Mkdir("r");
  dir.Mkdir("home/u/go");
  const std::string r = dir.Sub("r"), home = dir.Sub("home/u");
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{{"GOROOT", r}, {"GOPATH", "/a::" + r + ":~/x:/b/"}}, {"/a", "/b/"}},
      {{{"GOROOT", r + "/"}, {"GOPATH", r}}, {}},  // GOROOT is cleaned first
      {{{"GOROOT", r}, {"HOME", home}}, {home + "/go"}},
      {{{"GOROOT", r}, {"HOME", home}, {"GOPATH", ""}}, {home + "/go"}},
      {{{"GOROOT", r}, {"HOME", ""}}, {}},
      {{{"GOROOT", r}}, {}},
      {{{"GOROOT", home + "/go/"}, {"HOME", home}}, {}},
      {{{"HOME", "/usr/lib"}}, {"/usr/lib/go"}},
  };
  for (const Case& c : cases) {
    Settings s = MustRead(FakeSource(c.env));
    EXPECT_EQ(s.gopath, c.want) << (c.env.count("GOPATH") ? c.env.at("GOPATH") : "(unset)");
    // The project is looked for on GOPATH as given, never on the default tree.
    EXPECT_EQ(s.gopath_env, c.env.count("GOPATH") ? c.env.at("GOPATH") : "");
  }
  // With GOROOT unset, $HOME/go is left out when it is the default GOROOT.
  SettingsSource fallback_home = FakeSource({{"HOME", home}});
  fallback_home.default_goroot = home + "/go";
  EXPECT_EQ(MustRead(fallback_home).gopath, std::vector<std::string>{});
}

TEST(SettingsTest, PlatformCgoAndOthers) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string goos, goarch;
    bool cgo;
  };
  // CGO_ENABLED decides only as exactly "1" or "0". With "yes" or an empty value the platform
  // decides: on for linux/amd64, off for windows/amd64.
  const Case cases[] = {
      {{}, "linux", "amd64", true},
      {{{"GOOS", ""}, {"GOARCH", ""}}, "linux", "amd64", true},
      {{{"CGO_ENABLED", "0"}}, "linux", "amd64", false},
      {{{"CGO_ENABLED", "yes"}}, "linux", "amd64", true},
      {{{"GOARCH", "arm"}}, "linux", "arm", false},
      {{{"GOOS", "darwin"}, {"CGO_ENABLED", "1"}}, "darwin", "amd64", true},
      {{{"GOOS", "windows"}, {"CGO_ENABLED", ""}}, "windows", "amd64", false},
  };
  for (const Case& c : cases) {
    Settings s = MustRead(FakeSource(c.env));
    EXPECT_EQ(s.goos, c.goos);
    EXPECT_EQ(s.goarch, c.goarch);
    EXPECT_EQ(s.cgo_enabled, c.cgo) << s.goos << "/" << s.goarch;
  }
  // A GCCGO value with a slash is taken as it stands, without a look at the file system.
  Settings s = MustRead(FakeSource({{"GOBIN", "/bin/x"}, {"GO386", "387"}, {"GOARM", "7"},
                                    {"GCCGO", "/opt/gccgo"}}));
  EXPECT_EQ(s.gobin, "/bin/x");
  EXPECT_EQ(s.go386, "387");
  EXPECT_EQ(s.goarm, "7");
  EXPECT_EQ(s.gccgo, "/opt/gccgo");
  // With an empty PATH no directory is searched, so the bare name "gccgo" comes back, whatever the
  // machine has installed.
  Settings d = MustRead(FakeSource({{"GOARM", ""}, {"PATH", ""}}));
  EXPECT_EQ(d.goarm, "5");
  EXPECT_EQ(d.go386, "sse2");
  EXPECT_EQ(d.gccgo, "gccgo");
}

TEST(SettingsTest, GccgoFoundOnPath) {
  testutil::TempDir dir;
  dir.Write("bin/gccgo", "#!/bin/sh\n");
  // The lookup tests the mode bits of a regular file, so the script needs them set to be found.
  ASSERT_EQ(::chmod(dir.Sub("bin/gccgo").c_str(), 0755), 0);
  dir.Write("other/gccgo", "not executable");
  // The search passes over the file in "other", which lacks execute bits, then tries the empty
  // entry as "./gccgo", and ends at "bin". A gccgo that can be executed in the test's own working
  // directory would be found first.
  Settings s = MustRead(FakeSource({{"PATH", dir.Sub("other") + "::" + dir.Sub("bin")}}));
  EXPECT_EQ(s.gccgo, dir.Sub("bin/gccgo"));
}

// GOMAXPROCS counts only as a positive decimal integer; else the CPUs.
TEST(SettingsTest, ThreadsFromGomaxprocs) {
  struct Case {
    const char* value;  // null: unset
    int cpus;
    int want;
  };
  // "007" reads as 7, and 2147483647 is accepted and then cut to kMaxThreads. One more,
  // 2147483648, no longer fits 32 bits and gives the CPU count. The twenty-digit value stops being
  // read once it passes that limit, so the sum cannot overflow. A CPU count of 0 is raised to 1.
  const Case cases[] = {
      {nullptr, 6, 6}, {"", 6, 6},       {"1", 6, 1},      {"8", 2, 8},
      {"0", 6, 6},     {"-3", 6, 6},     {"-", 6, 6},      {"+4", 6, 6},
      {" 4", 6, 6},    {"4x", 6, 6},     {"007", 6, 7},    {"2147483647", 6, kMaxThreads},
      {"2147483648", 6, 6}, {"99999999999999999999", 3, 3}, {nullptr, 0, 1},
      {"300", 6, kMaxThreads},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    if (c.value != nullptr) env["GOMAXPROCS"] = c.value;
    SettingsSource source = FakeSource(env);
    source.cpus = c.cpus;
    EXPECT_EQ(MustRead(source).threads, c.want) << (c.value ? c.value : "(unset)") << " " << c.cpus;
  }
  // This reads the real process, whose CPU count varies by machine, so only the lower bound can be
  // checked.
  EXPECT_GE(ProcessSettingsSource().cpus, 1);
}

TEST(SettingsTest, RunEndingErrors) {
  // The value is compared whole and untrimmed, so " 7" fails although "7" is accepted.
  for (const char* bad : {"4", "8", "v7", " 7"}) {
    lumbra::Result<Settings> r = ReadSettings(FakeSource({{"GOARM", bad}}));
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error->Message(), "Invalid GOARM value. Must be 5, 6, or 7.");
  }
  SettingsSource src = FakeSource({});
  src.getcwd = []() {
    return lumbra::Result<std::string>{"", lumbra::MakeError("getwd: no such file or directory")};
  };
  lumbra::Result<Settings> r = ReadSettings(src);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(),
            "cannot determine current directory: getwd: no such file or directory");
  // A bad GOARM is found before the working directory is asked for.
  src.getenv = [](const std::string& name, std::string* v) {
    *v = "9";
    // Returning true for GOARM alone makes it the one variable that is set. The working directory
    // of this source still fails, so the message shows which check ran first.
    return name == "GOARM";
  };
  EXPECT_EQ(ReadSettings(src).error->Message(), "Invalid GOARM value. Must be 5, 6, or 7.");
}

TEST(SettingsTest, GorootFromExecutable) {
  testutil::TempDir dir;
  dir.Mkdir("tree/pkg/tool");
  dir.Write("tree/bin/go", "");
  dir.Mkdir("elsewhere/bin");
  // The link's target is found through realpath, which resolves links in the whole path. The
  // comparison with dir.Sub("tree") therefore needs a temporary directory whose own path holds no
  // links.
  ASSERT_EQ(::symlink(dir.Sub("tree/bin/go").c_str(), dir.Sub("elsewhere/bin/go").c_str()), 0);
  dir.Write("plain/bin/go", "");

  EXPECT_EQ(MustRead(FakeSource({}, dir.Sub("tree/bin/go"))).goroot, dir.Sub("tree"));
  // Through a link: the link's own location is no tree, its target is.
  EXPECT_EQ(MustRead(FakeSource({}, dir.Sub("elsewhere/bin/go"))).goroot, dir.Sub("tree"));
  // plain/ has no pkg/tool, which is what marks a Go tree, so the executable's location is
  // ignored.
  EXPECT_EQ(MustRead(FakeSource({}, dir.Sub("plain/bin/go"))).goroot, FallbackGoroot());
  EXPECT_EQ(MustRead(FakeSource({})).goroot, FallbackGoroot());
  // A GOROOT from the environment wins over the executable and is cleaned: the double slash,
  // "plain/.." and the last slash all go.
  EXPECT_EQ(MustRead(FakeSource({{"GOROOT", dir.path() + "//plain/../tree/"}},
                                dir.Sub("plain/bin/go")))
                .goroot,
            dir.Sub("tree"));
  EXPECT_EQ(MustRead(FakeSource({{"GOROOT", ""}}, dir.Sub("tree/bin/go"))).goroot,
            dir.Sub("tree"));
}

TEST(SettingsTest, ReleaseLevel) {
  struct Case {
    std::string goversion;  // "" = no such file
    std::string version;    // "" = no such file
    int want;
    std::string shown;  // the release the warning names; "" = no warning
  };
  const Case cases[] = {
      {"package goversion\n\n// Version is the release.\nconst Version = 19\n", "go1.12", 19, ""},
      {"package goversion\nconst Version=17 // x\n", "", 17, ""},
      {"package goversion\nconst MaxVersion = 3\n", "go1.14.2 devel\nmore\n", 14, ""},
      {"", "go1.10", 10, ""},
      {"", "go1.2beta1\n", 2, ""},
      {"", "devel go1.21-abcdef Tue Jan 2\n", 21, ""},
      {"", "go1.27.3\ntime 2026-10-19\n", 27, ""},
      // Newer than the rules known: the tree's own level, with a warning.
      {"package goversion\nconst Version = 30\n", "go1.12", 30, "go1.30"},
      {"", "devel go1.28-abcdef Tue Jan 2\n", 28, "go1.28"},
      {"", "go1.29rc1\n", 29, "go1.29"},
      // No level to be read from VERSION: the newest rules, with a warning
      // naming what the file says.
      {"", "devel +abc\n", 27, "devel +abc"},
      {"", "go2.0\n", 27, "go2.0"},
      {"", "go1.\n", 27, "go1."},
      {"", "\n\n", 27, "an unknown release"},
      // No VERSION file at all: the oldest rules, silently.
      {"", "", 9, ""},
  };
  for (const Case& c : cases) {
    testutil::TempDir root;
    root.Mkdir("src");
    if (!c.goversion.empty()) root.Write("src/internal/goversion/goversion.go", c.goversion);
    if (!c.version.empty()) root.Write("VERSION", c.version);
    Settings s = MustRead(FakeSource({{"GOROOT", root.path()}}));
    EXPECT_EQ(s.release, c.want) << c.goversion << "|" << c.version;
    ASSERT_EQ(s.release_tags.size(), static_cast<size_t>(c.want));
    EXPECT_EQ(s.release_tags.front(), "go1.1");
    EXPECT_EQ(s.release_tags.back(), "go1." + std::to_string(c.want));
    EXPECT_EQ(MakeBuildContext(s).release, c.want);
    EXPECT_EQ(s.release_warning,
              c.shown.empty() ? ""
                              : "lumbra: GOROOT " + root.path() + " is " + c.shown +
                                    "; rules are known up to go1.27\n")
        << c.version;
  }
}

// A FIFO or a directory in place of a version file reads as nothing, and a
// FIFO is not waited on: the next source, or the default, decides.
TEST(SettingsTest, ReleaseFromUnreadableVersionFiles) {
  testutil::TempDir root;
  root.Mkdir("src/internal/goversion");
  ASSERT_EQ(mkfifo(root.Sub("src/internal/goversion/goversion.go").c_str(), 0600), 0);
  root.Write("VERSION", "go1.11\n");
  EXPECT_EQ(GorootRelease(root.path()), 11);
  // The old file has to go first, since mkfifo fails on a name that exists.
  ASSERT_EQ(unlink(root.Sub("VERSION").c_str()), 0);
  ASSERT_EQ(mkfifo(root.Sub("VERSION").c_str(), 0600), 0);
  EXPECT_EQ(GorootRelease(root.path()), 9);
  ASSERT_EQ(unlink(root.Sub("VERSION").c_str()), 0);
  root.Mkdir("VERSION");
  EXPECT_EQ(GorootRelease(root.path()), 9);
}

TEST(SettingsTest, WorkingDirectoryPrefersPwd) {
  testutil::TempDir dir;
  dir.Mkdir("real");
  ASSERT_EQ(::symlink(dir.Sub("real").c_str(), dir.Sub("link").c_str()), 0);
  std::string pwd = dir.Sub("link");
  // The working directory and PWD are restored before any expectation.
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir.Sub("real").c_str()), 0);
  const char* saved = ::getenv("PWD");
  // The text is copied because the setenv calls below may invalidate the pointer that getenv
  // returned.
  std::string saved_pwd = saved ? saved : "";
  ::setenv("PWD", pwd.c_str(), 1);
  // The link and the working directory share device and inode, so the spelling in PWD is kept. "/"
  // is another directory and an unset PWD names none, so both later calls fall to getcwd, which
  // gives the path without links.
  lumbra::Result<std::string> linked = ProcessWorkingDirectory();
  ::setenv("PWD", "/", 1);
  lumbra::Result<std::string> plain = ProcessWorkingDirectory();
  ::unsetenv("PWD");
  lumbra::Result<std::string> unset = ProcessWorkingDirectory();
  ASSERT_EQ(::chdir(old), 0);
  if (saved) ::setenv("PWD", saved_pwd.c_str(), 1);
  EXPECT_EQ(linked.value, pwd);
  char real[4096];
  ASSERT_NE(::realpath(dir.Sub("real").c_str(), real), nullptr);
  EXPECT_EQ(plain.value, real);
  EXPECT_EQ(unset.value, real);
}

// A GOROOT that is no existing directory, from wherever it comes, is refused
// before anything is read from it.
TEST(SettingsTest, GorootMustBeADirectory) {
  testutil::TempDir dir;
  dir.Write("file", "");
  SettingsSource missing_default = FakeSource({});
  missing_default.default_goroot = dir.Sub("none");
  // The trailing slash of "none/" is cleaned away before the message is made. The second path
  // exists but is a plain file, and the third comes from the fallback, as neither GOROOT nor an
  // executable is given.
  const struct {
    SettingsSource source;
    std::string dir;
  } cases[] = {
      {FakeSource({{"GOROOT", dir.Sub("none/")}}), dir.Sub("none")},
      {FakeSource({{"GOROOT", dir.Sub("file")}}), dir.Sub("file")},
      {missing_default, dir.Sub("none")},
  };
  for (const auto& c : cases) {
    lumbra::Result<Settings> r = ReadSettings(c.source);
    ASSERT_FALSE(r.ok()) << c.dir;
    EXPECT_EQ(r.error->Message(), "cannot find GOROOT directory: " + c.dir);
    // The type matters as well as the text: FatalSettings picks status 2 by this same cast.
    EXPECT_NE(dynamic_cast<const ToolchainError*>(r.error.get()), nullptr);
  }
  // The settings' own checks come first.
  EXPECT_EQ(ReadSettings(FakeSource({{"GOROOT", dir.Sub("none")}, {"GOARM", "8"}}))
                .error->Message(),
            "Invalid GOARM value. Must be 5, 6, or 7.");
}

// The experiments follow the tree's release and GOARCH; GOEXPERIMENT changes
// them, and an unknown name is a toolchain error.
TEST(SettingsTest, ExperimentsOfTheRelease) {
  testutil::TempDir root;
  root.Write("VERSION", "go1.19.8\n");
  Settings s = MustRead(FakeSource({{"GOROOT", root.path()}}));
  EXPECT_EQ(s.experiments, (std::vector<std::string>{"regabiargs", "regabiwrappers"}));
  EXPECT_TRUE(MakeBuildContext(s).MatchTag("goexperiment.regabiargs"));
  // On 386 the two regabi experiments are not on by default, so only the requested one is listed.
  s = MustRead(FakeSource({{"GOROOT", root.path()}, {"GOARCH", "386"},
                           {"GOEXPERIMENT", "fieldtrack"}}));
  EXPECT_EQ(s.experiments, std::vector<std::string>{"fieldtrack"});
  lumbra::Result<Settings> r =
      ReadSettings(FakeSource({{"GOROOT", root.path()}, {"GOEXPERIMENT", "nobogus"}}));
  ASSERT_FALSE(r.ok());
  // The "no" prefix, which turns an experiment off, is not part of the name reported.
  EXPECT_EQ(r.error->Message(), "unknown GOEXPERIMENT bogus");
  EXPECT_NE(dynamic_cast<const ToolchainError*>(r.error.get()), nullptr);
  // A tree of release 9 has none and does not read GOEXPERIMENT.
  root.Write("VERSION", "go1.9\n");
  s = MustRead(FakeSource({{"GOROOT", root.path()}, {"GOEXPERIMENT", "bogus"}}));
  EXPECT_TRUE(s.experiments.empty());
}

TEST(SettingsDeathTest, SettingsFailuresEndTheRun) {
  // The pattern is anchored at both ends, so nothing but the message and a line end may reach
  // standard error.
  EXPECT_EXIT(FatalSettings(ToolchainError("cannot find GOROOT directory: /x")),
              ::testing::ExitedWithCode(2), "^cannot find GOROOT directory: /x\n$");
  // An error of another type goes through lumbra::Fatal, which puts a date and time before the
  // message.
  EXPECT_EXIT(FatalSettings(lumbra::TextError("Invalid GOARM value. Must be 5, 6, or 7.")),
              ::testing::ExitedWithCode(1), "^[0-9/]{10} [0-9:]{8} Invalid GOARM value");
}

}  // namespace
}  // namespace load
