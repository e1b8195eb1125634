// Vendor resolution: which vendor directory, if any, serves an import path
// for an importing package, and the vendor directories a failed search tried.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_VENDOR_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_VENDOR_H_

#include <optional>
#include <string>
#include <vector>

#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// What vendor resolution needs to know of the importing package.
struct VendorParent {
  std::string root;         // its tree; "" for a package in no tree
  std::string dir;          // its directory
  std::string import_path;  // "command-line-arguments" for named files
  bool local = false;
};

// The path that `path`, as written in `parent`, resolves to: the vendor form
// ("vendor/P" or a prefix of the parent's import path, "/vendor/" and P) of
// the innermost vendor directory between the parent's directory and its
// tree's "src" directory that holds P with at least one Go file; else `path`
// unchanged. Ends the run when the parent's directory does not fit its tree
// and import path.
std::string VendoredImportPath(lumbra::FsCache& fs, const VendorParent& parent,
                               const std::string& path);

// Whether `dir` holds an entry that is not a directory and whose name ends
// in ".go".
bool HasGoFiles(lumbra::FsCache& fs, const std::string& dir);

// `path` with symbolic links resolved, or unchanged when that fails.
std::string ExpandPath(const std::string& path);

// The relative form of `dir` below `root` ("" for `root` itself) when `dir`
// lies in `root`, lexically or once links are resolved in both; nullopt when
// it does not.
std::optional<std::string> RelativeSubdir(const std::string& root, const std::string& dir);

// The directories "V/vendor/P" that a search for P from `src_dir` tries, for
// every V from `src_dir` up to the "src" directory of each tree (GOROOT, then
// the GOPATH trees) that holds it, innermost first, where "V/vendor" exists.
std::vector<std::string> VendorDirsTried(const Settings& settings, lumbra::FsCache& fs,
                                         const std::string& src_dir, const std::string& path);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_VENDOR_H_
