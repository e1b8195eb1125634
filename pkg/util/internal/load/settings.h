// The loader's settings: read once at start from the environment and the
// process, fixed for the run.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_SETTINGS_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_SETTINGS_H_

#include <functional>
#include <string>
#include <vector>

#include "pkg/base/error.h"

namespace load {

// Everything the loader takes from the environment and the process.
struct Settings {
  std::string goroot;               // cleaned
  std::vector<std::string> gopath;  // the trees after GOROOT, in order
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
};

// Where settings come from: an environment lookup (returns false when the
// variable is unset), the executable's path, and the working directory.
struct SettingsSource {
  std::function<bool(const std::string& name, std::string* value)> getenv;
  std::string executable;  // argv[0] as resolved by the process, or ""
  std::function<lumbra::Result<std::string>()> getcwd;
};

// The process's own source: its environment, /proc/self/exe and getcwd.
SettingsSource ProcessSettingsSource();

// Computes the settings. Fails with the message that ends the run
// ("Invalid GOARM value. Must be 5, 6, or 7." or
// "cannot determine current directory: ...").
lumbra::Result<Settings> ReadSettings(const SettingsSource& source);

// The release N of the Go tree at `goroot`: the Version constant of
// src/internal/goversion/goversion.go, else the "go1.N" of the first line of
// VERSION, else 9.
int GorootRelease(const std::string& goroot);

// The working directory as the process sees it: $PWD when it names the same
// directory, else getcwd. Fails with "getwd: REASON" (or "stat .: REASON").
lumbra::Result<std::string> ProcessWorkingDirectory();

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_SETTINGS_H_
