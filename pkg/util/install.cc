// CollectInstalledResources: every package directory, every file that the
// package records name, and every file gathered by extension.
#include <string>
#include <unordered_set>
#include <vector>

#include "pkg/base/path.h"
#include "pkg/util/util.h"

namespace util {

bool isPlatformFile(const std::string& name) {
  return !name.empty() && name[0] != '_' && name[0] != '.';
}

namespace {

// Appends the directory of `pkg` and its files, and, for every platform,
// the Go files the build constraints exclude.
void AppendPackage(const load::PackagePublic& pkg, bool allPlatforms,
                   std::vector<std::string>* result) {
  result->push_back(pkg.Dir);
  const load::StringList* lists[] = {
      &pkg.GoFiles,   &pkg.CgoFiles,    &pkg.CFiles,       &pkg.CXXFiles,
      &pkg.MFiles,    &pkg.HFiles,      &pkg.FFiles,       &pkg.SFiles,
      &pkg.SwigFiles, &pkg.SwigCXXFiles, &pkg.SysoFiles,   &pkg.TestGoFiles,
      &pkg.XTestGoFiles,
  };
  for (const load::StringList* list : lists) {
    if (!*list) continue;
    for (const std::string& name : **list) result->push_back(lumbra::JoinPath({pkg.Dir, name}));
  }
  if (!allPlatforms || !pkg.IgnoredGoFiles) return;
  for (const std::string& name : *pkg.IgnoredGoFiles) {
    if (isPlatformFile(name)) result->push_back(lumbra::JoinPath({pkg.Dir, name}));
  }
}

}  // namespace

lumbra::Result<std::vector<std::string>> PackageInfoCollector::CollectInstalledResources() {
  std::vector<std::string> result;
  for (const auto& [rel, pkg] : packageInfos) AppendPackage(*pkg, allPlatforms, &result);
  if (allPlatforms) {
    for (const auto& [rel, pkg] : excludedInfos) AppendPackage(*pkg, true, &result);
  }
  if (!otherResources) return {std::move(result), nullptr};
  // Every platform's files are listed once: a gathered file that a record
  // names already (by its cleaned path) is not repeated.
  std::unordered_set<std::string> named;
  if (allPlatforms) named.insert(result.begin(), result.end());
  for (const auto* files :
       {&otherResources->ProtoFiles, &otherResources->MDFiles, &otherResources->Other}) {
    for (const std::string& path : *files) {
      if (allPlatforms && named.count(lumbra::CleanPath(path)) != 0) continue;
      result.push_back(path);
    }
  }
  return {std::move(result), nullptr};
}

}  // namespace util
