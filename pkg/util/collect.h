// Locating a project on GOPATH and walking it into the collector. The
// collector's own operation, CollectPackageInfos, is declared in util.h;
// this header exposes its parts so they can be tested on their own.
#ifndef LUMBRA_PKG_UTIL_COLLECT_H_
#define LUMBRA_PKG_UTIL_COLLECT_H_

#include <functional>
#include <string>

#include "pkg/base/error.h"
#include "pkg/base/fscache.h"
#include "pkg/util/util.h"

namespace util {

// Whether `path` exists, links followed: yes and no error when it does; no
// and no error when the system says it does not; yes with the error on any
// other failure.
lumbra::Result<bool> exists(lumbra::FsCache& fs, const std::string& path);

// Where a project lives: its directory and its workspace's "src" directory.
struct PackageLocation {
  std::string abspath;
  std::string pathPrefix;
};

// The first entry of `gopath` (the GOPATH value, split at ":", empty
// entries kept; "" when GOPATH is unset) whose src/`packagePath` exists
// without error. Fails with "GOPATH not set" or "Path %v not found on %v";
// when the path looks like a file-system path (it begins with "/" or "./"
// or holds "/src/"), a second line says what the option takes.
lumbra::Result<PackageLocation> findPackageLocation(lumbra::FsCache& fs, const std::string& gopath,
                                                   const std::string& packagePath);

// CollectPackageInfos with the file-system cache, the GOPATH value and the
// listing function given.
lumbra::ErrorPtr CollectPackageInfosWith(PackageInfoCollector& c, lumbra::FsCache& fs,
                                         const std::string& gopath, const std::string& packagePath,
                                         const ListFunc& list);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_COLLECT_H_
