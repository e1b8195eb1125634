// The directory walker: visits a tree depth first in pre-order, entries of
// each directory sorted by name in byte order, symbolic links never
// followed below the root. Iterative, so a tree of any depth costs heap
// memory in proportion to its depth and never deepens the call stack.
#ifndef LUMBRA_PKG_UTIL_WALK_H_
#define LUMBRA_PKG_UTIL_WALK_H_

#include <sys/stat.h>

#include <functional>
#include <string>

#include "pkg/base/error.h"
#include "pkg/base/fscache.h"

namespace util {

// The callback's answer for one entry.
struct WalkStep {
  enum Kind {
    kContinue,  // normal progress
    kSkipDir,   // a directory: don't visit its entries; a non-directory:
                // skip the rest of the directory that holds it
    kError,     // stop the walk at once with `error`
  };
  Kind kind = kContinue;
  lumbra::ErrorPtr error;

  static WalkStep Continue() { return {}; }
  static WalkStep SkipDir() { return {kSkipDir, nullptr}; }
  static WalkStep Fail(lumbra::ErrorPtr e) { return {kError, std::move(e)}; }
};

// Called for each entry with its walked path, its status (examined without
// following a final symbolic link; null when it could not be examined) and
// the walker's error (null, or why the entry could not be examined, or why
// a directory's entries could not be read).
using WalkFunc = std::function<WalkStep(const std::string& path, const struct stat* info,
                                        const lumbra::ErrorPtr& err)>;

// Walks the tree at `root`:
//  - the root is examined first without following a final link (a root
//    ending in "/" that names a link to a directory is walked as that
//    directory);
//  - a directory's entry names are read in full and sorted byte-wise; each
//    entry's path is the directory's path joined with the name;
//  - when a directory's entries cannot be read, `fn` is called a second time
//    for it with the read error, and its answer decides (on continue, the
//    directory's entries are not visited);
//  - when an entry cannot be examined, `fn` gets the error and no status.
// Returns the error of the answer that stopped the walk, or null. Skip for
// the root ends the walk successfully. Directory contents and entry status
// are read through `fs`, the run's file-system cache, so the loader sees the
// same answers without asking again.
lumbra::ErrorPtr Walk(lumbra::FsCache& fs, const std::string& root, const WalkFunc& fn);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_WALK_H_
