// Build identifiers: the digest that names the inputs of a package's build.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_H_

#include <optional>
#include <string>

#include "pkg/util/internal/load/loaded.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// The build identifier of `p`, once its loading ran to its end (p.deps in
// Deps order, each with its build_id set): 40 lower-case hex digits of the
// SHA-1 of its source file names, (for the standard runtime/internal/sys
// only) its zversion.go content and the GO386/GOARM setting where it
// matters, and each dependency's import path and identifier. A BinaryOnly package takes
// the identifier recorded in its installed target.
std::string ComputeBuildID(const Settings& s, const Package& p);

// The identifier recorded in p's installed target (an executable for a
// command, an archive otherwise); nullopt when the target cannot be read.
// Answers are kept per path for the run.
std::optional<std::string> RecordedBuildID(const Package& p);

// Keeps the content of the standard runtime/internal/sys's zversion.go for
// ComputeBuildID ("" when missing). InitStaleAtLoad calls it.
void SetZversionContent(std::string content);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDID_H_
