// BuildPackageTree: the packages that the project provides, and, on the way,
// the imports of every source file of a command package.
#include <string>
#include <vector>

#include "pkg/base/path.h"
#include "pkg/util/internal/load/context.h"
#include "pkg/util/parseahead.h"
#include "pkg/util/util.h"

namespace util {

namespace {

bool HasTestFiles(const load::PackagePublic& pkg) {
  return pkg.TestGoFiles && !pkg.TestGoFiles->empty();
}

}  // namespace

std::vector<std::string> SourceFiles(const load::PackagePublic& pkg) {
  std::vector<std::string> paths;
  for (const load::StringList* list : {&pkg.GoFiles, &pkg.CgoFiles}) {
    if (!*list) continue;
    for (const std::string& name : **list) paths.push_back(lumbra::JoinPath({pkg.Dir, name}));
  }
  return paths;
}

lumbra::Result<std::vector<std::string>> PackageInfoCollector::BuildPackageTree(bool includeMain,
                                                                                 bool tests) {
  std::vector<std::string> result;
  if (tests) {
    for (const auto& [rel, pkg] : packageInfos) {
      if (HasTestFiles(*pkg)) result.push_back(rel);
    }
    return {std::move(result), nullptr};
  }

  // Every file is parsed in this order; workers parse ahead of it, from
  // the walk on when it handed them in. Those are taken once: a later call
  // parses anew.
  std::unique_ptr<ParseAhead> files = std::move(parses);
  if (!files) {
    files = std::make_unique<ParseAhead>(run != nullptr ? run->readahead->pool() : nullptr);
    for (const auto& [rel, pkg] : packageInfos) files->Add(SourceFiles(*pkg));
  }

  for (const auto& [rel, pkg] : packageInfos) {
    int counted = 0;
    for (const load::StringList* list : {&pkg->GoFiles, &pkg->CgoFiles}) {
      if (!*list) continue;
      for (const std::string& name : **list) {
        ParsedFile parsed = files->Take(lumbra::JoinPath({pkg->Dir, name}));
        if (parsed.error) return {{}, std::move(parsed.error)};
        // Kept for BuildArtifact's "main" part (see util.h).
        if (parsed.is_main && name != "doc.go") {
          mainFiles[lumbra::JoinPath({pkg->ImportPath, name})] = std::move(parsed.imports);
        }
        if (includeMain || !parsed.is_main) ++counted;
      }
    }
    if (counted > 0) result.push_back(rel);
  }
  return {std::move(result), nullptr};
}

}  // namespace util
