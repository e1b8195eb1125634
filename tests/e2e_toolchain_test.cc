// The built program against the Go tree it is given and the streams it
// writes to: package paths that end in ".go", the toolchain's experiment
// tags, a GOROOT that is missing, --skip-self on projects that share a
// prefix, and a standard output that cannot be written.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

extern char** environ;

namespace {

using testutil::RunResult;

// A temporary GOROOT of the given release (9: one that names none) with just
// enough of a standard library to load, and an empty GOPATH.
class Toolchain {
 public:
  explicit Toolchain(int release = 19) {
    if (release != 9) t_.Write("goroot/VERSION", "go1." + std::to_string(release) + "\n");
    t_.Write("goroot/src/runtime/runtime.go", "package runtime\n");
    t_.Write("goroot/src/runtime/internal/sys/sys.go", "package sys\n");
    t_.Write("goroot/src/unsafe/unsafe.go", "package unsafe\n");
    t_.Write("goroot/pkg/tool/linux_amd64/compile", "");
    t_.Write("goroot/pkg/tool/linux_amd64/link", "");
    t_.Mkdir("gopath/src");
  }

  void Src(const std::string& rel, const std::string& text) const {
    t_.Write("gopath/src/" + rel, text);
  }
  std::string Dir(const std::string& rel) const { return t_.Sub("gopath/src/" + rel); }
  std::string Sub(const std::string& rel) const { return t_.Sub(rel); }

  std::map<std::string, std::string> Env() const {
    return {{"GOROOT", t_.Sub("goroot")}, {"GOPATH", t_.Sub("gopath")}, {"HOME", t_.path()},
            {"CGO_ENABLED", "0"},         {"PATH", "/usr/bin:/bin"}};
  }

  RunResult Lumbra(std::vector<std::string> args,
                   const std::map<std::string, std::string>& extra = {}) const {
    args.insert(args.begin(), testutil::LumbraBinary());
    testutil::RunOptions o;
    o.env = Env();
    for (const auto& [k, v] : extra) o.env[k] = v;
    o.cwd = t_.path();
    return testutil::Run(args, o);
  }

 private:
  testutil::TempDir t_;
};

// The lines of `text` that are no info lines.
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

// A package named x.go is a package like any other from release 14 on: it is
// walked, listed as a dependency and asked whether it is standard.
TEST(DotGoPackagePath, ListedWalkedAndImported) {
  Toolchain w;
  w.Src("ex/nats.go/nats.go", "package nats\n");
  w.Src("ex/nats.go/enc/enc.go", "package enc\n\nimport \"ex/nats.go\"\n");
  w.Src("ex/user/user.go", "package user\n\nimport \"ex/nats.go\"\n");
  RunResult r = w.Lumbra({"--package-path", "ex/nats.go", "--provided"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ex/nats.go\nex/nats.go/enc\n");

  r = w.Lumbra({"--package-path", "ex/user", "--imported"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PathLines(r.out), "ex/nats.go\n");
  EXPECT_NE(r.out.find("info(ex/nats.go): &load.PackagePublic{Dir:\"" + w.Dir("ex/nats.go") +
                       "\", ImportPath:\"ex/nats.go\", ImportComment:\"\", Name:\"nats\""),
            std::string::npos)
      << r.out;

  r = w.Lumbra({"--package-path", "ex/user", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"packages\":[\"ex/user\"],\"dependencies\":{\"ex/user\":[\"ex/nats.go\"]},"
            "\"tests\":{},\"main\":{}}\n");

  // A file of that name in the working directory is a named Go file again.
  w.Src("../../ex/nats.go", "package main\n");
  r = w.Lumbra({"--package-path", "ex/user", "--imported"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("info(ex/nats.go): &load.PackagePublic{Dir:\"" + w.Sub("ex") +
                       "\", ImportPath:\"command-line-arguments\""),
            std::string::npos)
      << r.out;
}

// At release 9 every name ending in ".go" is a file name: the walk of such a
// package ends the run.
TEST(DotGoPackagePath, OldReleasesTakeItForAFile) {
  Toolchain w(9);
  w.Src("ex/nats.go/nats.go", "package nats\n");
  RunResult r = w.Lumbra({"--package-path", "ex/nats.go", "--provided"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with(" stat ex/nats.go: no such file or directory\n")) << r.err;
  EXPECT_EQ(r.out, "");
}

// Files whose build lines name experiments, in both forms of build line, and
// the files --to-install lists for each setting.
void WriteExperimentFiles(const Toolchain& w) {
  w.Src("ex/e/abi.go", "//go:build goexperiment.regabiargs\n// +build goexperiment.regabiargs\n\n"
                       "package e\n");
  w.Src("ex/e/track.go", "//go:build goexperiment.fieldtrack\n// +build goexperiment.fieldtrack\n\n"
                         "package e\n");
  w.Src("ex/e/notrack.go",
        "//go:build !goexperiment.fieldtrack\n// +build !goexperiment.fieldtrack\n\npackage e\n");
  w.Src("ex/e/boring.go", "//go:build boringcrypto\n// +build boringcrypto\n\npackage e\n");
  w.Src("ex/e/e.go", "package e\n");
}

std::string Files(const Toolchain& w, const std::vector<std::string>& names) {
  std::string out = w.Dir("ex/e") + "\n";
  for (const std::string& n : names) out += w.Dir("ex/e/" + n) + "\n";
  return out;
}

TEST(ExperimentTags, DefaultsGoexperimentAndArchitecture) {
  Toolchain w;
  WriteExperimentFiles(w);
  const struct {
    std::map<std::string, std::string> env;
    std::vector<std::string> files;
  } cases[] = {
      {{}, {"abi.go", "e.go", "notrack.go"}},
      {{{"GOEXPERIMENT", "fieldtrack"}}, {"abi.go", "e.go", "track.go"}},
      {{{"GOEXPERIMENT", "boringcrypto,noregabi"}}, {"abi.go", "boring.go", "e.go", "notrack.go"}},
      {{{"GOARCH", "386"}}, {"e.go", "notrack.go"}},
      {{{"GOARCH", "386"}, {"GOEXPERIMENT", "regabiargs,fieldtrack"}}, {"e.go", "track.go"}},
      {{{"GOARCH", "riscv64"}, {"GOEXPERIMENT", "noregabi"}}, {"e.go", "notrack.go"}},
  };
  for (const auto& c : cases) {
    RunResult r = w.Lumbra({"--package-path", "ex/e", "--to-install"}, c.env);
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(r.status, 0) << shown << r.err;
    EXPECT_EQ(r.out, Files(w, c.files)) << shown;
  }
}

TEST(ExperimentTags, UnknownExperimentEndsTheRun) {
  Toolchain w;
  WriteExperimentFiles(w);
  const std::pair<std::string, std::string> cases[] = {
      {"bogus", "unknown GOEXPERIMENT bogus\n"},
      {"fieldtrack,nobogus", "unknown GOEXPERIMENT bogus\n"},
      {"FieldTrack", "unknown GOEXPERIMENT FieldTrack\n"},
  };
  for (const auto& [value, message] : cases) {
    for (const char* arg : {"--to-install", "--version"}) {  // before the command line
      RunResult r = w.Lumbra({"--package-path", "ex/e", arg}, {{"GOEXPERIMENT", value}});
      EXPECT_EQ(r.status, 2) << value;
      EXPECT_EQ(r.err, message);
      EXPECT_EQ(r.out, "");
    }
  }
  RunResult r = w.Lumbra({"--package-path", "ex/e", "--to-install"},
                         {{"GOARCH", "riscv64"}, {"GOEXPERIMENT", "noregabiwrappers"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "GOEXPERIMENT regabiargs requires regabiwrappers\n");
}

// A tree of release 9 has no experiments: no goexperiment tag holds and
// GOEXPERIMENT is not read.
TEST(ExperimentTags, NoneBeforeRelease17) {
  Toolchain w(9);
  WriteExperimentFiles(w);
  for (const char* value : {"", "fieldtrack", "bogus"}) {
    RunResult r = w.Lumbra({"--package-path", "ex/e", "--to-install"}, {{"GOEXPERIMENT", value}});
    EXPECT_EQ(r.status, 0) << value << ": " << r.err;
    EXPECT_EQ(r.out, Files(w, {"e.go", "notrack.go"})) << value;
  }
}

// A GOROOT that is no directory ends the run before anything is read, even
// the command line.
TEST(MissingGoroot, RefusedWithStatusTwo) {
  Toolchain w;
  w.Src("ex/p/p.go", "package p\n");
  const std::pair<std::string, std::string> cases[] = {
      {w.Sub("none"), w.Sub("none")},
      {w.Sub("none//"), w.Sub("none")},  // named as cleaned
      {w.Dir("ex/p/p.go"), w.Dir("ex/p/p.go")},
      {w.Sub("goroot/VERSION/x"), w.Sub("goroot/VERSION/x")},
  };
  for (const auto& [goroot, shown] : cases) {
    for (const char* arg : {"--provided", "--help"}) {
      RunResult r = w.Lumbra({"--package-path", "ex/p", arg}, {{"GOROOT", goroot}});
      EXPECT_EQ(r.status, 2) << goroot << " " << arg;
      EXPECT_EQ(r.err, "cannot find GOROOT directory: " + shown + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
  RunResult r = w.Lumbra({"--package-path", "ex/p", "--provided"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ex/p\n");
}

// --skip-self drops the project and what lies below it, not another project
// whose path merely begins with the same bytes.
TEST(SkipSelf, SharedPrefixProjectsAreKept) {
  Toolchain w;
  w.Src("ex/app/app.go",
        "package app\n\nimport (\n\t_ \"ex/app/util\"\n\t_ \"ex/app-cli/x\"\n\t_ \"ex/appx\"\n)\n");
  w.Src("ex/app/util/util.go", "package util\n");
  w.Src("ex/app/cmd/tool/main.go", "package main\n\nimport _ \"ex/app\"\n\nfunc main() {}\n");
  w.Src("ex/app-cli/x/x.go", "package x\n");
  w.Src("ex/appx/appx.go", "package appx\n");
  for (const char* path : {"ex/app", "ex/app/", "ex//app", "./ex/app"}) {
    RunResult r = w.Lumbra({"--package-path", path, "--imported", "--skip-self"});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    EXPECT_EQ(PathLines(r.out), "ex/app-cli/x\nex/appx\n") << path;
  }
  RunResult r = w.Lumbra({"--package-path", "ex/app", "--imported"});
  EXPECT_EQ(PathLines(r.out), "ex/app\nex/app-cli/x\nex/app/util\nex/appx\n");
}

// How one standard stream of a run is set up.
enum class Stream { kCaptured, kFull, kClosed, kBrokenPipe };

// What a run with set-up streams left: its status and what the captured
// streams got.
struct StreamRun {
  int status = -1;
  std::string out, err;
};

// Runs lumbra with `args` in `w` with standard output and standard error as
// `out` and `err` say. Captured streams go to files in `w`.
StreamRun RunWithStreams(const Toolchain& w, const std::vector<std::string>& args, Stream out,
                         Stream err) {
  StreamRun result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::vector<int> parent_fds;
  const std::string files[] = {w.Sub("stdout.txt"), w.Sub("stderr.txt")};
  const Stream setup[] = {out, err};
  for (int i = 0; i < 2; ++i) {
    int target = i + 1;
    int fd = -1;
    switch (setup[i]) {
      case Stream::kCaptured:
        fd = ::open(files[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        break;
      case Stream::kFull:
        fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
      case Stream::kClosed:
        posix_spawn_file_actions_addclose(&actions, target);
        continue;
      case Stream::kBrokenPipe: {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
        ::close(p[0]);  // nobody will ever read
        fd = p[1];
        break;
      }
    }
    EXPECT_GE(fd, 0);
    parent_fds.push_back(fd);
    posix_spawn_file_actions_adddup2(&actions, fd, target);
  }
  std::vector<std::string> argv = {testutil::LumbraBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> env;
  for (const auto& [k, v] : w.Env()) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : parent_fds) ::close(fd);
  if (rc != 0) {
    ADD_FAILURE() << "spawn: " << rc;
    return result;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (out == Stream::kCaptured) result.out = testutil::ReadFile(files[0]);
  if (err == Stream::kCaptured) result.err = testutil::ReadFile(files[1]);
  return result;
}

// Output that could not be written fails the run with Go's message; a closed
// or broken standard error does not make that a crash.
TEST(UnwritableOutput, FailsTheRun) {
  Toolchain w;
  w.Src("ex/p/p.go", "package p\n\nimport _ \"unsafe\"\n");
  const std::vector<std::string> report = {"--package-path", "ex/p", "--provided"};
  const std::string full = "write /dev/stdout: no space left on device\n";
  const struct {
    std::vector<std::string> args;
    Stream out;
    std::string err;
  } cases[] = {
      {report, Stream::kFull, full},
      {report, Stream::kClosed, "write /dev/stdout: bad file descriptor\n"},
      {report, Stream::kBrokenPipe, "write /dev/stdout: broken pipe\n"},
      {{"--package-path", "ex/p", "--json"}, Stream::kFull, full},
      {{"--package-path", "ex/p", "--imported", "--all-deps"}, Stream::kFull, full},
      {{"--package-path", "ex/p", "--imported", "--all-deps", "--format", "json"}, Stream::kFull,
       full},
      {{"--package-path", "ex/p", "--provided", "--format", "json"}, Stream::kBrokenPipe,
       "write /dev/stdout: broken pipe\n"},
      {{"--package-path", "ex/p", "--to-install"}, Stream::kClosed,
       "write /dev/stdout: bad file descriptor\n"},
      {{"--version"}, Stream::kFull, full},
      {{"--help"}, Stream::kFull, full},
      {{"help"}, Stream::kBrokenPipe, "write /dev/stdout: broken pipe\n"},
      // The parser's message stays; the failed block adds its own.
      {{"--bogus"}, Stream::kFull, "flag provided but not defined: -bogus\n" + full},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " " + a;
    StreamRun r = RunWithStreams(w, c.args, c.out, Stream::kCaptured);
    EXPECT_EQ(r.status, 1) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
  for (Stream err : {Stream::kClosed, Stream::kBrokenPipe, Stream::kFull}) {
    EXPECT_EQ(RunWithStreams(w, report, Stream::kFull, err).status, 1);
    StreamRun ok = RunWithStreams(w, report, Stream::kCaptured, err);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "ex/p\n");
  }
  // Errors keep their status when standard error cannot take the message.
  EXPECT_EQ(RunWithStreams(w, {"--provided"}, Stream::kCaptured, Stream::kBrokenPipe).status, 1);
  EXPECT_EQ(RunWithStreams(w, {"help", "x"}, Stream::kCaptured, Stream::kClosed).status, 3);
}

}  // namespace
