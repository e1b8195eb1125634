// Staleness: whether a package's installed target is out of date, and why.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_STALE_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_STALE_H_

#include "pkg/util/internal/load/pkg.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// Called after the scan of a package: sets the reasons known at loading.
// A package made from files named on the command line is stale with "files
// named on command line". The standard "runtime/internal/sys" without
// "zversion.go" is stale with "missing zversion.go"; when the file exists
// but cannot be read the run ends with "go: <error>". The file's content is
// kept for the build identifier (see ComputeBuildID).
void InitStaleAtLoad(const Settings& s, Package* p);

// Called after every listing: evaluates `listed` and every package reachable
// from it through `imports`, dependencies first, and sets Stale and
// StaleReason on each. A package once stale stays stale with its first
// reason. Ends the run with status 2 ("go tool: no such tool ...") when a
// package outside GOROOT needs the compiler or linker tool and it is missing.
void ComputeStale(const Settings& s, Package* listed);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_STALE_H_
