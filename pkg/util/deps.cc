// CollectProjectDeps: the import paths that the project's packages declare,
// reduced to their own paths, without duplicates, kept by the report's flags.
#include "pkg/util/deps.h"

#include <unordered_set>

#include "pkg/base/path.h"

namespace util {

namespace {

// The package path as the walk's keys spell it: cleaned below "src", so that
// "a/b/", "a//b" and "./a/b" all mean a/b. The "src" directory itself gives
// "", which no import path lies in.
std::string SelfKey(const std::string& packagePath) {
  std::string joined = lumbra::JoinPath({"src", packagePath});
  return joined.size() > 4 ? joined.substr(4) : "";
}

// Whether `path` is the project's own: `self` itself or a path below it.
// A path that merely shares the bytes (a/bc for a/b) is another project's.
bool IsSelf(std::string_view path, std::string_view self) {
  return !self.empty() && lumbra::PathHasPrefix(path, self);
}

}  // namespace

std::string_view CutVendorPrefix(std::string_view path) {
  constexpr std::string_view kVendor = "/vendor/";
  size_t at = path.rfind(kVendor);
  if (at == std::string_view::npos) return path;
  return path.substr(at + kVendor.size());
}

std::vector<std::string> CollectProjectDepsWith(const PackageInfoCollector& c, bool standard,
                                                bool skipSelf, bool tests, const ListFunc& list) {
  // Candidates in first-seen order; the set only answers "seen already?".
  std::vector<std::string> candidates;
  std::unordered_set<std::string> seen;
  for (const auto& [rel, pkg] : c.packageInfos) {
    const load::StringList& imports = tests ? pkg->TestImports : pkg->Imports;
    if (!imports) continue;
    for (const std::string& path : *imports) {
      if (path == "C") continue;
      std::string cut(CutVendorPrefix(path));
      if (seen.insert(cut).second) candidates.push_back(std::move(cut));
    }
  }

  const std::string self = skipSelf ? SelfKey(c.packagePath) : "";
  std::vector<std::string> kept;
  for (std::string& path : candidates) {
    if (skipSelf && IsSelf(path, self)) continue;
    if (c.ignore != nullptr && c.ignore->ignore(path)) continue;
    lumbra::Result<load::PackagePublic*> listed = list(path);
    if (standard || !listed.ok() || !listed.value->Standard) kept.push_back(std::move(path));
  }
  return kept;
}

lumbra::Result<std::vector<std::string>> PackageInfoCollector::CollectProjectDeps(bool standard,
                                                                                  bool skipSelf,
                                                                                  bool tests) {
  load::RunContext& r = *run;
  auto list = [&r](const std::string& path) { return ListPackage(r, path); };
  return {CollectProjectDepsWith(*this, standard, skipSelf, tests, list), nullptr};
}

}  // namespace util
