// Helpers for tests that build small workspaces on disk and run programs.
#ifndef LUMBRA_TESTS_TESTUTIL_TESTUTIL_H_
#define LUMBRA_TESTS_TESTUTIL_TESTUTIL_H_

#include <map>
#include <string>
#include <vector>

namespace testutil {

// A fresh temporary directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `path()` joined with a relative name.
  std::string Sub(const std::string& rel) const { return path_ + "/" + rel; }
  // Writes `content` to the relative path `rel`, creating parent directories.
  void Write(const std::string& rel, const std::string& content) const;
  // Creates the relative directory `rel` and its parents.
  void Mkdir(const std::string& rel) const;

 private:
  std::string path_;
};

// Writes below `t`'s `rel` a GOROOT with just enough of a standard library
// (runtime, unsafe, errors, fmt, os, strings, flag, testing and what they
// need) and the compiler and linker files, for packages to load without
// errors.
void WriteTinyGoroot(const TempDir& t, const std::string& rel);

// Writes a file, creating its parent directories. Aborts the test on failure.
void WriteFile(const std::string& path, const std::string& content);
void MakeDirs(const std::string& path);
std::string ReadFile(const std::string& path);

// What a finished program left.
struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// How to run a program.
struct RunOptions {
  std::string cwd;                          // "" = the test's own
  std::map<std::string, std::string> env;   // the whole environment when `clear_env`
  bool clear_env = true;                    // else `env` is added to the test's own
  std::vector<std::string> unset;           // removed when not `clear_env`
  std::string stdin_data;
};

// Runs `argv` (argv[0] is the program path) and waits for it.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

// The built lumbra binary, and the source tree.
std::string LumbraBinary();
std::string SourceDir();

// Runs the built lumbra with `args` in the workspace `t`: GOROOT is its
// "goroot", GOPATH its "gopath", HOME and the working directory the folder
// itself, cgo off, PATH the system's; `extra` adds or replaces variables.
RunResult RunLumbraIn(const TempDir& t, std::vector<std::string> args,
                      const std::map<std::string, std::string>& extra = {});

// The version that the build declares, which the version line shows.
std::string Version();

// The Go toolchain that the oracle tests compare with: the GOROOT that
// LUMBRA_TEST_GOROOT names (each release's tests run with it set), else that
// of the installed go command (`go env GOROOT`); "" if there is none.
std::string OracleGoroot();

// The go command of OracleGoroot(), or "" if there is none.
std::string GoBinary();

// A PATH that finds the go and gofmt of OracleGoroot() first, then the
// system's programs.
std::string OraclePath();

// The GOFLAGS for the go list runs of the oracle tests: "-pgo=off" from
// release 21 on, where a listing that holds cmd/compile (with its
// default.pgo) otherwise names the imports of its dependencies with a
// " [cmd/compile]" suffix, a build variant that lumbra has no notion of;
// else "".
std::string OracleGoflags();

// The GOPATH of Go libraries that the oracle tests read: LUMBRA_TEST_GOPATH,
// else Debian's /usr/share/gocode.
const char* OracleGopath();

// The release level N of OracleGoroot() (its VERSION file's "go1.N"), 0 when
// it cannot be read.
int OracleRelease();

// Whether this is a ThreadSanitizer build. Its bookkeeping of calls has room
// for a bounded depth only, so tests of recursion hundreds of thousands of
// frames deep cannot run there.
constexpr bool kThreadSanitizer =
#if defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Whether this is an AddressSanitizer build (with UndefinedBehaviorSanitizer
// beside it). The type checks of the latter test memory through a pipe, so
// once a limit on descriptors leaves none free they report calls on valid
// objects as errors: limits on descriptors cannot be tested there.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Whether this is a build with a sanitizer (address or thread), whose
// shadow memory needs far more address space than any limit a test sets.
constexpr bool kSanitizer = kThreadSanitizer || kAddressSanitizer;

}  // namespace testutil

#endif  // LUMBRA_TESTS_TESTUTIL_TESTUTIL_H_
