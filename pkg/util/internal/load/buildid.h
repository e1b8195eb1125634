// Build identifiers: the digest that names the inputs of a package's build.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_H_

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "pkg/util/internal/load/loaded.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// The identifiers recorded in installed targets, each file read once for the
// run. Every answer is a pure function of the file system.
class RecordedIdCache {
 public:
  // ReadElfBuildID of `path` (an installed command).
  const std::optional<std::string>& Executable(const std::string& path);
  // ReadArchiveBuildID of `path` (an installed package archive).
  const std::optional<std::string>& Archive(const std::string& path);

 private:
  std::unordered_map<std::string, std::optional<std::string>> executables_;
  std::unordered_map<std::string, std::optional<std::string>> archives_;
};

// What build identifiers are computed from besides the records themselves,
// kept for the run.
struct BuildIdInputs {
  RecordedIdCache recorded;
  // The content of the standard runtime/internal/sys's zversion.go ("" when
  // missing), set by InitStaleAtLoad when that package is loaded.
  std::string zversion;
};

// The build identifier of `p`, once its loading ran to its end (p.deps in
// Deps order, each with its build_id set): 40 lower-case hex digits of the
// SHA-1 of its source file names, (for the standard runtime/internal/sys
// only) its zversion.go content and the GO386/GOARM setting where it
// matters, and each dependency's import path and identifier. A BinaryOnly package takes
// the identifier recorded in its installed target.
// Only dependencies whose id_place is below `below` enter with their
// identifier; the others enter with "".
std::string ComputeBuildID(const Settings& s, BuildIdInputs& in, const Package& p,
                           uint64_t below = UINT64_MAX);

// p.build_id, made first (with those of the dependencies that enter it)
// when p's loading ran to its end and it was not made yet; "" when the
// loading did not.
const std::string& BuildIDOf(const Settings& s, BuildIdInputs& in, const Package& p);

// The identifier recorded in p's installed target (an executable for a
// command, an archive otherwise); nullopt when the target cannot be read.
std::optional<std::string> RecordedBuildID(RecordedIdCache& ids, const Package& p);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_H_
