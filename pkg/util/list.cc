// Placeholder listing until the package loader lands.
#include "pkg/util/util.h"

namespace util {

lumbra::Result<load::PackagePublic*> ListPackage(const std::string& path) {
  return {nullptr, lumbra::MakeError("package listing: not built yet")};
}

lumbra::Result<bool> PackageInfoCollector::isStandard(const std::string& pkg) {
  auto it = isStdPackages.find(pkg);
  if (it != isStdPackages.end()) return {it->second, nullptr};
  auto listed = ListPackage(pkg);
  if (!listed.ok()) return {false, listed.error};
  isStdPackages[pkg] = listed.value->Standard;
  return {listed.value->Standard, nullptr};
}

}  // namespace util
