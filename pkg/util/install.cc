// CollectInstalledResources: every package directory, every file that the
// package records name, and every file gathered by extension.
#include <string>
#include <vector>

#include "pkg/base/path.h"
#include "pkg/util/util.h"

namespace util {

lumbra::Result<std::vector<std::string>> PackageInfoCollector::CollectInstalledResources() {
  std::vector<std::string> result;
  for (const auto& [rel, pkg] : packageInfos) {
    // The directory goes in as recorded: "/d/sub/" keeps its trailing slash, while JoinPath below
    // cleans the path of each file.
    result.push_back(pkg->Dir);
    // This order is also the order of the files within one package's part of the result.
    const load::StringList* lists[] = {
        &pkg->GoFiles,   &pkg->CgoFiles,     &pkg->CFiles,    &pkg->CXXFiles,    &pkg->MFiles,
        &pkg->HFiles,    &pkg->FFiles,       &pkg->SFiles,    &pkg->SwigFiles,   &pkg->SwigCXXFiles,
        &pkg->SysoFiles, &pkg->TestGoFiles,  &pkg->XTestGoFiles,
    };
    for (const load::StringList* list : lists) {
      // An unset list holds no value, and dereferencing it in the loop below would be undefined.
      if (!*list) continue;
      for (const std::string& name : **list) result.push_back(lumbra::JoinPath({pkg->Dir, name}));
    }
  }
  if (otherResources) {
    for (const auto* files :
         {&otherResources->ProtoFiles, &otherResources->MDFiles, &otherResources->Other}) {
      // Nothing removes duplicates: a file both named by a record and gathered here appears twice.
      result.insert(result.end(), files->begin(), files->end());
    }
  }
  return {std::move(result), nullptr};
}

}  // namespace util
