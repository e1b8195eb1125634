// The dependency analysis behind the --imported report, with the package
// listing passed in, so that its rules can be exercised on records built by
// hand.
#ifndef LUMBRA_PKG_UTIL_DEPS_H_
#define LUMBRA_PKG_UTIL_DEPS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/util/util.h"

namespace util {

// The part of `path` after the last "/vendor/", or `path` itself when it
// holds no "/vendor/".
std::string_view CutVendorPrefix(std::string_view path);

// CollectProjectDeps with `list` in place of ListPackage.
std::vector<std::string> CollectProjectDepsWith(const PackageInfoCollector& c, bool standard,
                                                bool skipSelf, bool tests, const ListFunc& list);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_DEPS_H_
