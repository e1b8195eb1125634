// The package loader: the list operation over its argument forms, loading
// packages and their imports through the process-wide caches, vendor
// resolution, dependency closure, errors, install targets and staleness.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_

#include <string>
#include <vector>

#include "pkg/util/internal/load/record.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// Installs the settings for the run. Called once at start, before any listing.
void Init(const Settings& settings);
const Settings& CurrentSettings();

// The build-mode initialisation: in the default build mode it changes nothing.
void BuildModeInit();

// The list operation on a list of arguments: one record per distinct package
// that the arguments name, possibly none. Records are the loader's own,
// shared with its caches. May end the run (the loader's fatal conditions).
std::vector<PackagePublic*> PackagesAndErrors(const std::vector<std::string>& args);

// Vendor resolution of `paths` for the package `pkg`: each path resolved, the
// first occurrence of each kept, sorted; an empty input yields an absent list.
StringList VendoredImportPaths(PackagePublic* pkg, const StringList& paths);

// Starts the loader's caches afresh (records handed out earlier stay valid).
// Tests call it between runs; Init does the same.
void ResetForTesting();

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_
