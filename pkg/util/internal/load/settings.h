// The loader's settings: read once at start from the environment and the
// process, fixed for the run.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_SETTINGS_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_SETTINGS_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pkg/base/error.h"

namespace load {

// Everything the loader takes from the environment and the process.
struct Settings {
  std::string goroot;               // cleaned
  std::vector<std::string> gopath;  // the trees after GOROOT, in order
  // GOPATH as the environment gives it, "" when unset: the project
  // collector's own rule reads it unsplit, without the default tree.
  std::string gopath_env;
  std::string goos = "linux";
  std::string goarch = "amd64";
  bool cgo_enabled = true;
  std::string gobin;
  std::string goarm = "5";
  std::string go386 = "sse2";
  std::string gccgo = "gccgo";  // as found on PATH; no effect on listings
  std::string cwd;              // the working directory
  int release = 9;              // the GOROOT's release N: tags go1.1 .. go1.N
  std::vector<std::string> release_tags;
  std::vector<std::string> experiments;  // the toolchain experiments that are on
  // GODEBUG holds installgoroot=all: standard packages keep their archive
  // targets in GOROOT from release 20 on.
  bool install_goroot = false;
  std::vector<std::string> arch_features;  // the feature tags: amd64.v1 ...
  // For a tree whose release rules are not known: the line (with its line
  // end) to show on standard error at start; else "".
  std::string release_warning;
  // The user's build tags: the -tags of GOFLAGS, or what the command line
  // gives instead (see buildtags.h).
  std::vector<std::string> build_tags;
  // Threads that may work at once, the thread of control included:
  // GOMAXPROCS when it is a positive decimal integer, else the CPUs the
  // process may run on; at most kMaxThreads. 1 means no worker thread.
  int threads = 1;
};

inline constexpr int kMaxThreads = 256;

// The newest release level whose rules are known. A newer tree, or one whose
// level cannot be read, is listed by this level's rules, with a warning.
inline constexpr int kNewestKnownRelease = 27;

// Where settings come from: an environment lookup (returns false when the
// variable is unset), the executable's path, the working directory, and the
// GOROOT to fall back on.
struct SettingsSource {
  std::function<bool(const std::string& name, std::string* value)> getenv;
  std::string executable;  // argv[0] as resolved by the process, or ""
  std::function<lumbra::Result<std::string>()> getcwd;
  std::string default_goroot;  // "" = the one chosen when lumbra was built
  int cpus = 1;                // the CPUs the process may run on
};

// The GOROOT chosen when lumbra was built (CMake's LUMBRA_DEFAULT_GOROOT),
// used when neither the environment nor the executable's location gives one.
std::string BuiltDefaultGoroot();

// The process's own source: its environment, /proc/self/exe, getcwd, the
// built-in default GOROOT and the CPUs of its affinity mask.
SettingsSource ProcessSettingsSource();

// A failure at start that concerns the toolchain's set-up rather than the
// form of a setting: a GOROOT that is no directory, an unknown experiment.
// Like a missing toolchain tool, it ends the run with its message alone and
// status 2.
class ToolchainError final : public lumbra::Error {
 public:
  explicit ToolchainError(std::string text) : text_(std::move(text)) {}
  std::string Message() const override { return text_; }

 private:
  std::string text_;
};

// Computes the settings. Fails with the message that ends the run: one of
// "Invalid GOARM value. Must be 5, 6, or 7." and
// "cannot determine current directory: ...", or a ToolchainError,
// "cannot find GOROOT directory: DIR" (checked before anything is read from
// the tree), a GOEXPERIMENT that cannot be had ("unknown GOEXPERIMENT
// NAME") or a bad architecture setting ("invalid GOPPC64: ...").
lumbra::Result<Settings> ReadSettings(const SettingsSource& source);

// Fills in what `s` takes from its Go tree for its target (its goroot, goos
// and goarch being set): the release, its tags and its warning, the
// experiments and the architecture feature tags, with GOEXPERIMENT and the
// architecture settings (GOAMD64 ...) from `source`. Fails as ReadSettings
// does for those. ReadSettings calls it; so may a test that makes its own
// settings.
lumbra::ErrorPtr ReadTreeSettings(const SettingsSource& source, Settings* s);

// Ends the run for a failure of ReadSettings: a ToolchainError with its
// message and a line end on standard error and status 2, anything else
// through lumbra::Fatal with status 1.
[[noreturn]] void FatalSettings(const lumbra::Error& err);

// The release of a Go tree.
struct GorootVersion {
  int release = 9;    // N: tags go1.1 .. go1.N hold
  std::string name;   // the release as the tree names it ("go1.N"), when its
                      // rules are not known; else ""
};

// The release N of the Go tree at `goroot`: the Version constant of
// src/internal/goversion/goversion.go, else the "go1.N" or "devel go1.N" of
// the first line of VERSION, else 9. A level above kNewestKnownRelease, and
// a VERSION file that gives none (the tree's release being its first line),
// set `name`; the latter reads as kNewestKnownRelease.
GorootVersion ReadGorootVersion(const std::string& goroot);

// ReadGorootVersion's release alone.
int GorootRelease(const std::string& goroot);

// The working directory as the process sees it: $PWD when it names the same
// directory, else getcwd. Fails with "getwd: REASON" (or "stat .: REASON").
lumbra::Result<std::string> ProcessWorkingDirectory();

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_SETTINGS_H_
