// The package loader: the list operation over its argument forms, loading
// packages and their imports through the caches of a run, vendor
// resolution, dependency closure, errors, install targets and staleness.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_

#include <string>
#include <vector>

#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/record.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// The build-mode initialisation: in the default build mode it changes nothing.
void BuildModeInit();

// The list operation on a list of arguments: one record per distinct package
// that the arguments name, possibly none. Records are owned by `run`, shared
// with its caches. May end the run (the loader's fatal conditions).
std::vector<PackagePublic*> PackagesAndErrors(RunContext& run, const std::vector<std::string>& args);

// Vendor resolution of `paths` for the package `pkg`, a record of `run`: each
// path resolved (a path that no vendor directory serves by the major-version
// rule), the first occurrence of each kept, sorted; an empty input
// yields an absent list.
StringList VendoredImportPaths(RunContext& run, PackagePublic* pkg, const StringList& paths);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_
