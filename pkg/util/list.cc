// The collector's door to the package loader: one listing per path, and the
// kept answers to whether a path is a standard package.
#include "pkg/util/internal/load/listing.h"
#include "pkg/util/util.h"

namespace util {

lumbra::Result<load::PackagePublic*> ListPackageKeepingRecord(load::RunContext& run,
                                                              const std::string& path) {
  std::vector<load::PackagePublic*> pkgs = load::PackagesAndErrors(run, {path});
  if (pkgs.empty()) {
    return {nullptr, lumbra::MakeError("No package listing found for " + path)};
  }
  load::PackagePublic* pkg = pkgs.front();
  if (pkg->Error) return {pkg, pkg->Error};
  // The record is shared: every holder sees the resolved lists.
  load::VendorTestImports(run, pkg);
  return {pkg, nullptr};
}

lumbra::Result<load::PackagePublic*> ListPackage(load::RunContext& run, const std::string& path) {
  lumbra::Result<load::PackagePublic*> listed = ListPackageKeepingRecord(run, path);
  if (!listed.ok()) listed.value = nullptr;
  return listed;
}

lumbra::Result<bool> PackageInfoCollector::isStandard(const std::string& pkg) {
  auto it = isStdPackages.find(pkg);
  if (it != isStdPackages.end()) return {it->second, nullptr};
  auto listed = ListPackage(*run, pkg);
  if (!listed.ok()) return {false, listed.error};
  isStdPackages[pkg] = listed.value->Standard;
  return {listed.value->Standard, nullptr};
}

}  // namespace util
