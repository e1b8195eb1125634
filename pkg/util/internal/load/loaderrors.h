// The texts of the loader's own errors that are built from several parts.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADERRORS_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADERRORS_H_

#include <string>
#include <vector>

#include "pkg/util/internal/load/settings.h"

namespace load {

// "cannot find package %q in any of:\n..." with the vendor directories tried
// (the first marked "(vendor tree)"), GOROOT's candidate and each GOPATH
// tree's candidate, or the lines saying that GOROOT or GOPATH is not set.
std::string CannotFindMessage(const Settings& settings, const std::string& path,
                              const std::vector<std::string>& vendor_tried);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADERRORS_H_
