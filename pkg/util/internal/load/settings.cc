#include "pkg/util/internal/load/settings.h"

#include <errno.h>
#include <sched.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "pkg/base/errno.h"
#include "pkg/base/fatal.h"
#include "pkg/base/file.h"
#include "pkg/base/path.h"
#include "pkg/base/text.h"
#include "pkg/util/internal/load/archfeatures.h"
#include "pkg/util/internal/load/buildtags.h"
#include "pkg/util/internal/load/experiment.h"
#include "pkg/util/internal/load/godebug.h"

// The build system passes the GOROOT it chose; this is the one for a build
// that does not.
#ifndef LUMBRA_DEFAULT_GOROOT
#define LUMBRA_DEFAULT_GOROOT "/usr/lib/golang"
#endif

namespace load {

namespace {

// The environment variable `name`, or `def` when it is unset or empty.
std::string EnvOr(const SettingsSource& source, const char* name, const std::string& def) {
  std::string value;
  if (source.getenv && source.getenv(name, &value) && !value.empty()) return value;
  return def;
}

// GOMAXPROCS as a Go program reads it: an optional "-" and decimal digits
// that fit 32 bits; only a positive count counts. Else the CPU count.
int ThreadCount(const SettingsSource& source) {
  std::string v = EnvOr(source, "GOMAXPROCS", "");
  long long n = 0;
  bool ok = !v.empty();
  size_t i = !v.empty() && v[0] == '-' ? 1 : 0;
  if (i == v.size()) ok = false;
  for (; ok && i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') ok = false;
    n = n * 10 + (v[i] - '0');
    if (n > 0x7fffffff) ok = false;
  }
  if (!ok || v[0] == '-' || n <= 0) n = source.cpus;
  return static_cast<int>(std::clamp<long long>(n, 1, kMaxThreads));
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A Go tree root holds the directory pkg/tool.
bool IsGoroot(const std::string& dir) { return IsDirectory(dir + "/pkg/tool"); }

// The GOROOT to fall back on: the source's, else the built-in one.
std::string FallbackGoroot(const SettingsSource& source) {
  return lumbra::CleanPath(source.default_goroot.empty() ? BuiltDefaultGoroot()
                                                         : source.default_goroot);
}

// The GOROOT when the environment names none: the parent of the directory
// holding the executable, as it is spelled and then with links resolved,
// when it looks like a Go tree; else the fallback.
std::string DefaultGoroot(const SettingsSource& source) {
  const std::string& executable = source.executable;
  if (!executable.empty() && lumbra::IsAbsPath(executable)) {
    std::string dir = lumbra::CleanPath(executable + "/../..");
    if (IsGoroot(dir)) return dir;
    char resolved[PATH_MAX];
    if (::realpath(executable.c_str(), resolved) != nullptr) {
      dir = lumbra::CleanPath(std::string(resolved) + "/../..");
      if (IsGoroot(dir)) return dir;
    }
  }
  return FallbackGoroot(source);
}

// The GOPATH when the environment names none: "go" in the home directory,
// unless that is the GOROOT the environment (or the fallback) gives.
std::string DefaultGopath(const SettingsSource& source) {
  std::string home = EnvOr(source, "HOME", "");
  if (home.empty()) return "";
  std::string def = lumbra::JoinPath({home, "go"});
  std::string runtime_root = lumbra::CleanPath(EnvOr(source, "GOROOT", FallbackGoroot(source)));
  if (def == runtime_root) return "";
  return def;
}

// The trees of a GOPATH value: split at ":", leaving out empty entries, the
// GOROOT itself and entries that begin with "~" (an unexpanded home).
std::vector<std::string> SplitGopath(const std::string& value, const std::string& goroot) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t colon = value.find(':', start);
    std::string entry = value.substr(start, colon == std::string::npos ? std::string::npos
                                                                       : colon - start);
    if (!entry.empty() && entry != goroot && entry[0] != '~') out.push_back(entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

bool CgoDefault(const SettingsSource& source, const Settings& s) {
  std::string value;
  if (source.getenv && source.getenv("CGO_ENABLED", &value)) {
    if (value == "1") return true;
    if (value == "0") return false;
  }
  return s.goos == "linux" && s.goarch == "amd64";
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// `name` looked up on the executable search path; `name` itself when it
// holds a slash or is not found.
std::string LookPath(const SettingsSource& source, const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::string path = EnvOr(source, "PATH", "");
  size_t start = 0;
  while (!path.empty()) {
    size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos
                                                                    : colon - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return name;
}

bool IsIdentByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Reads a decimal number at text[*i], advancing *i; -1 when there is none
// (or it is absurdly long).
int ReadNumber(std::string_view text, size_t* i) {
  size_t start = *i;
  int n = 0;
  while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
    if (*i - start >= 6) return -1;
    n = n * 10 + (text[*i] - '0');
    ++*i;
  }
  return *i == start ? -1 : n;
}

// The N of the constant "Version = N" in goversion.go, or -1.
int VersionConstant(std::string_view text) {
  for (size_t at = text.find("Version"); at != std::string_view::npos;
       at = text.find("Version", at + 1)) {
    if (at > 0 && IsIdentByte(text[at - 1])) continue;
    size_t i = at + 7;
    if (i < text.size() && IsIdentByte(text[i])) continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    int n = ReadNumber(text, &i);
    if (n >= 0 && (i == text.size() || !IsIdentByte(text[i]))) return n;
  }
  return -1;
}

// The N of a VERSION file whose first line begins "go1.N" or "devel go1.N",
// or -1.
int VersionFileRelease(std::string_view text) {
  if (text.starts_with("devel ")) text.remove_prefix(6);
  if (!text.starts_with("go1.")) return -1;
  size_t i = 4;
  int n = ReadNumber(text, &i);
  if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
  return n;
}

// The architecture feature tags of the settings' target, from the
// environment and the tree's defaults (read only when the release has any).
lumbra::Result<std::vector<std::string>> ReadArchFeatures(const SettingsSource& source,
                                                          const Settings& s) {
  if (s.release < kArchFeatureRelease) return {};
  ArchVariables env{EnvOr(source, "GO386", ""),    EnvOr(source, "GOAMD64", ""),
                    EnvOr(source, "GOARM", ""),    EnvOr(source, "GOARM64", ""),
                    EnvOr(source, "GOMIPS", ""),   EnvOr(source, "GOMIPS64", ""),
                    EnvOr(source, "GOPPC64", ""),  EnvOr(source, "GORISCV64", ""),
                    EnvOr(source, "GOWASM", "")};
  return ArchFeatureTags(s.release, s.goarch, env, ReadArchDefaults(s.goroot));
}

}  // namespace

GorootVersion ReadGorootVersion(const std::string& goroot) {
  // The version files are far smaller than the bound, which keeps anything
  // else in their place (a device) from being read on and on.
  constexpr lumbra::ReadFileOptions kVersionFile{.max_bytes = 1 << 20};
  GorootVersion v;
  lumbra::Result<std::string> text =
      lumbra::ReadFile(goroot + "/src/internal/goversion/goversion.go", kVersionFile);
  int n = text.ok() ? VersionConstant(text.value) : -1;
  if (n < 1) {
    // Only a regular file counts as the tree's VERSION file.
    constexpr lumbra::ReadFileOptions kRegularVersionFile{.max_bytes = 1 << 20,
                                                          .regular_only = true};
    text = lumbra::ReadFile(goroot + "/VERSION", kRegularVersionFile);
    if (!text.ok()) return v;
    n = VersionFileRelease(text.value);
    if (n < 1) {
      std::string_view first = text.value;
      first = lumbra::TrimSpace(first.substr(0, first.find('\n')));
      v.release = kNewestKnownRelease;
      v.name = first.empty() ? "an unknown release" : std::string(first);
      return v;
    }
  }
  v.release = n;
  if (n > kNewestKnownRelease) v.name = "go1." + std::to_string(n);
  return v;
}

int GorootRelease(const std::string& goroot) { return ReadGorootVersion(goroot).release; }

std::string BuiltDefaultGoroot() { return LUMBRA_DEFAULT_GOROOT; }

lumbra::Result<std::string> ProcessWorkingDirectory() {
  // Like Go, prefer $PWD when it names the working directory: it keeps the
  // spelling (links and all) the user sees.
  struct stat dot;
  if (::stat(".", &dot) != 0) {
    int err = errno;
    return {"", lumbra::MakeError("stat .: " + lumbra::ErrnoText(err))};
  }
  if (const char* pwd = ::getenv("PWD"); pwd != nullptr && pwd[0] == '/') {
    struct stat st;
    if (::stat(pwd, &st) == 0 && st.st_dev == dot.st_dev && st.st_ino == dot.st_ino) {
      return {pwd, nullptr};
    }
  }
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(strlen(buf.c_str()));
      return {buf, nullptr};
    }
    if (errno != ERANGE || buf.size() > (1u << 20)) break;
    buf.resize(buf.size() * 2);
  }
  int err = errno;
  return {"", lumbra::MakeError("getwd: " + lumbra::ErrnoText(err))};
}

SettingsSource ProcessSettingsSource() {
  SettingsSource source;
  source.getenv = [](const std::string& name, std::string* value) {
    const char* v = ::getenv(name.c_str());
    if (v == nullptr) return false;
    *value = v;
    return true;
  };
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    source.executable = exe;
  }
  source.getcwd = ProcessWorkingDirectory;
  source.default_goroot = BuiltDefaultGoroot();
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    source.cpus = std::max(1, CPU_COUNT(&set));
  } else {
    source.cpus = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  }
  return source;
}

lumbra::Result<Settings> ReadSettings(const SettingsSource& source) {
  lumbra::Result<Settings> result;
  Settings& s = result.value;

  s.goarm = EnvOr(source, "GOARM", "5");
  if (s.goarm != "5" && s.goarm != "6" && s.goarm != "7") {
    result.error = lumbra::MakeError("Invalid GOARM value. Must be 5, 6, or 7.");
    return result;
  }
  if (source.getcwd) {
    lumbra::Result<std::string> cwd = source.getcwd();
    if (!cwd.ok()) {
      result.error = lumbra::MakeError("cannot determine current directory: " +
                                       cwd.error->Message());
      return result;
    }
    s.cwd = cwd.value;
  }

  std::string goroot = EnvOr(source, "GOROOT", "");
  s.goroot = goroot.empty() ? DefaultGoroot(source) : lumbra::CleanPath(goroot);
  // Without its tree every standard package would pass for a missing one.
  if (!IsDirectory(s.goroot)) {
    result.error = std::make_shared<ToolchainError>("cannot find GOROOT directory: " + s.goroot);
    return result;
  }
  s.gopath = SplitGopath(EnvOr(source, "GOPATH", DefaultGopath(source)), s.goroot);
  s.gopath_env = EnvOr(source, "GOPATH", "");
  s.goos = EnvOr(source, "GOOS", "linux");
  s.goarch = EnvOr(source, "GOARCH", "amd64");
  s.cgo_enabled = CgoDefault(source, s);
  source.getenv && source.getenv("GOBIN", &s.gobin);
  s.go386 = EnvOr(source, "GO386", "sse2");
  s.gccgo = LookPath(source, EnvOr(source, "GCCGO", "gccgo"));
  s.threads = ThreadCount(source);
  s.install_goroot = GodebugValue(EnvOr(source, "GODEBUG", ""), "installgoroot") == "all";

  if (lumbra::ErrorPtr err = ReadTreeSettings(source, &s)) {
    result.error = std::move(err);
    return result;
  }
  // GOFLAGS entries are split at white space, so the value holds none and
  // always splits.
  if (std::optional<std::string> tags = GoflagsTags(EnvOr(source, "GOFLAGS", ""))) {
    s.build_tags = SplitBuildTags(*tags).value;
  }
  return result;
}

lumbra::ErrorPtr ReadTreeSettings(const SettingsSource& source, Settings* s) {
  GorootVersion version = ReadGorootVersion(s->goroot);
  s->release = version.release;
  if (!version.name.empty()) {
    s->release_warning = "lumbra: GOROOT " + s->goroot + " is " + version.name +
                         "; rules are known up to go1." + std::to_string(kNewestKnownRelease) +
                         "\n";
  }
  s->release_tags.clear();
  for (int i = 1; i <= s->release; ++i) s->release_tags.push_back("go1." + std::to_string(i));
  lumbra::Result<std::vector<std::string>> features = ReadArchFeatures(source, *s);
  lumbra::Result<std::vector<std::string>> experiments =
      Experiments(s->release, s->goos, s->goarch, EnvOr(source, "GOEXPERIMENT", ""));
  // As the toolchain checks them: a bad experiment is named before a bad
  // architecture setting.
  for (const lumbra::ErrorPtr& err : {experiments.error, features.error}) {
    if (err) return std::make_shared<ToolchainError>(err->Message());
  }
  s->experiments = std::move(experiments.value);
  s->arch_features = std::move(features.value);
  return nullptr;
}

void FatalSettings(const lumbra::Error& err) {
  if (dynamic_cast<const ToolchainError*>(&err) != nullptr) lumbra::FatalPlain(err.Message(), 2);
  lumbra::Fatal(err.Message(), 1);
}

}  // namespace load
