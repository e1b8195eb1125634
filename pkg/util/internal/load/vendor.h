// Vendor resolution: which vendor directory, if any, serves an import path
// for an importing package, and the vendor directories a failed search tried.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_VENDOR_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_VENDOR_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/expand.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// What vendor resolution needs to know of the importing package.
struct VendorParent {
  std::string root;         // its tree; "" for a package in no tree
  std::string dir;          // its directory
  std::string import_path;  // "command-line-arguments" for named files
  bool local = false;
};

// The resolution of import paths through vendor directories for one run.
// The path that `path`, as written in `parent`, resolves to is the vendor
// form ("vendor/P" or a prefix of the parent's import path, "/vendor/" and
// P) of the innermost vendor directory between the parent's directory and
// its tree's "src" directory that holds P with at least one Go file; else
// `path` unchanged. Resolution ends the run when the parent's directory does
// not fit its tree and import path. What each importer's directory says is
// kept: the check of its layout and the vendor directories between it and
// its tree's "src" are found at its first import, so each later import of
// the same importer only looks for the path in those directories.
class VendorResolver {
 public:
  explicit VendorResolver(lumbra::FsCache& fs) : fs_(fs) {}

  // The path that `path`, as written in `parent`, resolves to (above).
  std::string Resolve(const VendorParent& parent, const std::string& path);

 private:
  // What resolution needs of one importer.
  struct Importer {
    std::string dir;                  // cleaned (and expanded when it had to be)
    size_t root_size = 0;             // length of its tree's "src" in `dir`
    std::string importer;             // the import path vendor forms are cut from
    std::vector<size_t> vendor_ends;  // i with dir[0, i) + "/vendor" a directory, innermost first
  };
  const Importer& Find(const VendorParent& parent);

  lumbra::FsCache& fs_;
  std::unordered_map<std::string, Importer> importers_;  // by root, dir, import path, local
};

// Whether `dir` holds an entry that is not a directory and whose name ends
// in ".go".
bool HasGoFiles(lumbra::FsCache& fs, const std::string& dir);

// A directory of an import path in the trees, without vendor directories.
struct TreeDir {
  std::string dir;   // the tree's "src", then the path
  std::string root;  // the tree
  bool goroot = false;
};

// The directory `rel` (relative) below the GOPATH tree `tree`'s "src" when
// it is a directory, else "". A tree without a "src" directory is passed
// over at the cost of one look at "src", however deep `rel` goes.
std::string DirInTree(lumbra::FsCache& fs, const std::string& tree, std::string_view rel);

// The directory of `path` in the first tree that has one as a directory:
// GOROOT (when set), then the GOPATH trees in order; nullopt when none has.
std::optional<TreeDir> FindInTrees(const Settings& settings, lumbra::FsCache& fs,
                                   std::string_view path);

// The relative form of `dir` below `root` ("" for `root` itself) when `dir`
// lies in `root`, lexically or once links are resolved in both (by `paths`);
// nullopt when it does not.
std::optional<std::string> RelativeSubdir(PathExpander& paths, const std::string& root,
                                          const std::string& dir);

// The directories "V/vendor/P" that a search for P from `src_dir` tries, for
// every V from `src_dir` up to the "src" directory of each tree (GOROOT, then
// the GOPATH trees) that holds it, innermost first, where "V/vendor" exists.
std::vector<std::string> VendorDirsTried(const Settings& settings, lumbra::FsCache& fs,
                                         PathExpander& paths, const std::string& src_dir,
                                         const std::string& path);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_VENDOR_H_
