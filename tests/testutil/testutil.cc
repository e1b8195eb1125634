/*
 * Builds small file trees in temporary directories, runs programs against them and captures their
 * exit status, output and error text. Every program started here goes through Run, which feeds
 * stdin and drains both output pipes in one poll loop; RunLumbraIn is a wrapper that points the Go
 * variables into a TempDir. The oracle helpers locate a Go toolchain from the environment or an
 * installed go command, and OracleGoroot and OracleRelease keep their first answer for the life of
 * the process. File setup that fails aborts, while a failed spawn records a test failure and
 * returns a status of -1.
 */
#include "tests/testutil/testutil.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace testutil {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // mkdtemp overwrites the X's in place, so the template has to be a mutable string. An empty
  // TMPDIR counts as unset.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lumbra-test-XXXXXX";
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << strerror(errno);
    // Going on with an empty path_ would make Sub("x") name "/x", outside any temporary directory.
    abort();
  }
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable and searchable again so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the symlink test the permission change could reach a
    // directory outside this tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  // The walk yields only entries below path_, so the root needs its own change.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& content) const {
  WriteFile(Sub(rel), content);
}

void TempDir::Mkdir(const std::string& rel) const { MakeDirs(Sub(rel)); }

void MakeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    ADD_FAILURE() << "mkdir " << path << ": " << ec.message();
    abort();
  }
}

void WriteTinyGoroot(const TempDir& t, const std::string& rel) {
  // Each import in these sources resolves inside the tree: testing needs flag, flag needs os, and
  // os and fmt need errors.
  const char* std_files[][2] = {
      {"runtime/runtime.go", "package runtime\n"},
      {"runtime/internal/sys/sys.go", "package sys\n"},
      {"runtime/internal/sys/zversion.go", "package sys\n\nconst TheVersion = `go1.9`\n"},
      {"runtime/cgo/cgo.go", "package cgo\n"},
      {"syscall/syscall.go", "package syscall\n"},
      {"unsafe/unsafe.go", "package unsafe\n"},
      {"errors/errors.go", "package errors\n"},
      {"fmt/fmt.go", "package fmt\n\nimport _ \"errors\"\n"},
      {"os/os.go", "package os\n\nimport _ \"errors\"\n"},
      {"strings/strings.go", "package strings\n"},
      {"flag/flag.go", "package flag\n\nimport _ \"os\"\n"},
      {"testing/testing.go", "package testing\n\nimport _ \"flag\"\n"},
  };
  for (const auto& f : std_files) t.Write(rel + "/src/" + f[0], f[1]);
  t.Write(rel + "/pkg/tool/linux_amd64/compile", "");
  t.Write(rel + "/pkg/tool/linux_amd64/link", "");
}

void WriteFile(const std::string& path, const std::string& content) {
  auto slash = path.rfind('/');
  // A bare name or a file directly under "/" has no parent to create.
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
  if (!f) {
    ADD_FAILURE() << "write " << path;
    abort();
  }
}

// A file that cannot be opened reads as "", which OracleRelease relies on to report 0.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

RunResult RunLumbraIn(const TempDir& t, std::vector<std::string> args,
                      const std::map<std::string, std::string>& extra) {
  args.insert(args.begin(), LumbraBinary());
  RunOptions o;
  o.env = {{"GOROOT", t.Sub("goroot")}, {"GOPATH", t.Sub("gopath")}, {"HOME", t.path()},
           {"CGO_ENABLED", "0"},        {"PATH", "/usr/bin:/bin"}};
  // Applied last, so a caller's value replaces a default of the same name.
  for (const auto& [k, v] : extra) o.env[k] = v;
  o.cwd = t.path();
  return Run(args, o);
}

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; a child holding in_pipe[1] would
  // never see the end of its own stdin. The dup2 copies on 0, 1 and 2 stay open.
  if (pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC) || pipe2(in_pipe, O_CLOEXEC)) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::map<std::string, std::string> env;
  if (!options.clear_env) {
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& u : options.unset) env.erase(u);
  }
  // These come after the removals, so a name in both `unset` and `env` ends up set.
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once env_strings is complete, since its growth could move the strings.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  pid_t pid;
  // No PATH search happens here, and a relative argv[0] is resolved after the change to
  // options.cwd.
  int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held the write ends of the output pipes, its reads would never reach end of
  // file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    ADD_FAILURE() << "spawn " << argv[0] << ": " << strerror(rc);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  size_t written = 0;
  if (options.stdin_data.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  } else {
    // A blocking write of large input could stall while the child waits for its full output pipe
    // to be drained, leaving both stuck.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  }
  struct pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buf[65536];
  // Ends when both outputs reach end of file, not when the child exits, so a descendant that
  // inherited them prolongs the loop.
  while (open_fds > 0) {
    int n = poll(fds, in_pipe[1] >= 0 ? 3 : 2, -1);
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      // A hangup can arrive without POLLIN, and the read is what then finds end of file. Closed
      // entries hold -1, which poll ignores.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t got = read(fds[i].fd, buf, sizeof buf);
        if (got > 0) {
          sinks[i]->append(buf, got);
        } else if (got == 0 || errno != EINTR) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_fds;
        }
      }
    }
    if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in_pipe[1], options.stdin_data.data() + written,
                          options.stdin_data.size() - written);
      // Writes may be partial: if 65536 of 100000 bytes go through, the next write starts at
      // offset 65536 with 34464 left.
      if (put > 0) written += put;
      if (put < 0 || written == options.stdin_data.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  // The child may close its outputs before taking all its input; closing stdin before the wait
  // lets one still reading it finish.
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

std::string LumbraBinary() {
  if (const char* b = getenv("LUMBRA_BINARY"); b && *b) return b;
#ifdef LUMBRA_BINARY
  return LUMBRA_BINARY;
#else
  return "build/lumbra";
#endif
}

std::string SourceDir() {
#ifdef LUMBRA_SOURCE_DIR
  return LUMBRA_SOURCE_DIR;
#else
  return ".";
#endif
}

std::string Version() {
#ifdef LUMBRA_VERSION
  return LUMBRA_VERSION;
#else
  return "";
#endif
}

namespace {

// The installed go command's path, or "".
std::string InstalledGo() {
  for (const char* go : {"/usr/bin/go", "/usr/lib/go/bin/go"}) {
    if (access(go, X_OK) == 0) return go;
  }
  return "";
}

}  // namespace

std::string OracleGoroot() {
  static const std::string cached = [] {
    if (const char* g = getenv("LUMBRA_TEST_GOROOT"); g && *g) return std::string(g);
    std::string go = InstalledGo();
    if (go.empty()) return std::string();
    RunOptions o;
    // The go command sees the test's own environment, so a GOROOT set there shapes its answer.
    o.clear_env = false;
    RunResult r = Run({go, "env", "GOROOT"}, o);
    if (r.status != 0) return std::string();
    std::string s = r.out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }();
  return cached;
}

std::string GoBinary() {
  if (const char* g = getenv("LUMBRA_TEST_GOROOT"); g && *g) {
    std::string go = std::string(g) + "/bin/go";
    // A named toolchain without a runnable go yields "" instead of falling back to the installed
    // one, which could be another release.
    return access(go.c_str(), X_OK) == 0 ? go : "";
  }
  return InstalledGo();
}

std::string OraclePath() {
  const std::string goroot = OracleGoroot();
  return (goroot.empty() ? "" : goroot + "/bin:") + "/usr/bin:/bin";
}

std::string OracleGoflags() { return OracleRelease() >= 21 ? "-pgo=off" : ""; }

// The result points into the environment or at a literal: callers must not free it, and changing
// the variable may invalidate it.
const char* OracleGopath() {
  const char* g = getenv("LUMBRA_TEST_GOPATH");
  return g && *g ? g : "/usr/share/gocode";
}

int OracleRelease() {
  static const int cached = [] {
    const std::string version = ReadFile(OracleGoroot() + "/VERSION");
    if (!version.starts_with("go1.")) return 0;
    int n = 0;
    // Starts after "go1." and stops at the first non-digit: "go1.21.5" gives 2, then 21.
    for (size_t i = 4; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i) {
      n = n * 10 + (version[i] - '0');
    }
    return n;
  }();
  return cached;
}

}  // namespace testutil
