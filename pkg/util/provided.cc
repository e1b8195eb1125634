// BuildPackageTree: the packages that the project provides, and, on the way,
// the imports of every source file of a command package.
#include <string>
#include <vector>

#include "pkg/base/path.h"
#include "pkg/golang/parser.h"
#include "pkg/util/internal/load/context.h"
#include "pkg/util/parseahead.h"
#include "pkg/util/util.h"

namespace util {

namespace {

bool HasTestFiles(const load::PackagePublic& pkg) {
  return pkg.TestGoFiles && !pkg.TestGoFiles->empty();
}

// The import paths of a parsed file as written: each literal without its
// delimiting quotes or back-quotes, escapes left as they are.
std::vector<std::string> RawImportPaths(const golang::File& file) {
  std::vector<std::string> paths;
  paths.reserve(file.imports.size());
  for (const golang::ImportSpec& spec : file.imports) {
    const std::string& lit = spec.path;
    paths.push_back(lit.size() >= 2 ? lit.substr(1, lit.size() - 2) : std::string());
  }
  return paths;
}

}  // namespace

lumbra::Result<std::vector<std::string>> PackageInfoCollector::BuildPackageTree(bool includeMain,
                                                                                 bool tests) {
  std::vector<std::string> result;
  if (tests) {
    for (const auto& [rel, pkg] : packageInfos) {
      if (HasTestFiles(*pkg)) result.push_back(rel);
    }
    return {std::move(result), nullptr};
  }

  // Every file is parsed in this order; workers parse ahead of it.
  std::vector<std::string> paths;
  for (const auto& [rel, pkg] : packageInfos) {
    for (const load::StringList* list : {&pkg->GoFiles, &pkg->CgoFiles}) {
      if (!*list) continue;
      for (const std::string& name : **list) paths.push_back(lumbra::JoinPath({pkg->Dir, name}));
    }
  }
  ParseAhead files(run != nullptr ? run->readahead->pool() : nullptr, std::move(paths));
  size_t next = 0;

  for (const auto& [rel, pkg] : packageInfos) {
    int counted = 0;
    for (const load::StringList* list : {&pkg->GoFiles, &pkg->CgoFiles}) {
      if (!*list) continue;
      for (const std::string& name : **list) {
        lumbra::Result<golang::File> parsed = files.Take(next++);
        if (!parsed.ok()) return {{}, parsed.error};
        const bool is_main = parsed.value.package_name == "main";
        // Kept for BuildArtifact's "main" part (see util.h).
        if (is_main && name != "doc.go") {
          mainFiles[lumbra::JoinPath({pkg->ImportPath, name})] = RawImportPaths(parsed.value);
        }
        if (includeMain || !is_main) ++counted;
      }
    }
    if (counted > 0) result.push_back(rel);
  }
  return {std::move(result), nullptr};
}

}  // namespace util
