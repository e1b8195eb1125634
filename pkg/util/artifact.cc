// BuildArtifact: the provided packages and the non-standard imports of the
// project's packages, tests and command files, as one record.
#include "pkg/util/artifact.h"

#include <algorithm>

#include "pkg/json/json.h"
#include "pkg/util/deps.h"

namespace util {

namespace {

// Writes one array in the order of the list; an empty list gives [], not null.
void WriteStrings(json::Writer* w, const std::vector<std::string>& list) {
  w->BeginArray();
  for (const std::string& s : list) w->String(s);
  w->EndArray();
}

void WriteMap(json::Writer* w, const std::map<std::string, std::vector<std::string>>& m) {
  w->BeginObject();
  for (const auto& [key, list] : m) {  // std::map orders keys by their bytes
    w->Key(key);
    WriteStrings(w, list);
  }
  w->EndObject();
}

}  // namespace

// Empty parts differ in form: no packages gives null, while an empty map gives {} and a key with
// an empty list gives [].
std::string ProjectDataJSON(const ProjectData& data) {
  json::Writer w;
  w.BeginObject();
  w.Key("packages");
  if (data.Packages.empty()) {
    w.Null();
  } else {
    WriteStrings(&w, data.Packages);
  }
  w.Key("dependencies");
  WriteMap(&w, data.Dependencies);
  w.Key("tests");
  WriteMap(&w, data.Tests);
  w.Key("main");
  WriteMap(&w, data.MainFiles);
  w.EndObject();
  return w.str();
}

lumbra::Result<ProjectData> PackageInfoCollector::BuildArtifact() {
  ProjectData data;
  // Also fills mainFiles, read for the "main" part below.
  lumbra::Result<std::vector<std::string>> provided = BuildPackageTree(false, false);
  // On failure the caller gets an empty record with the error, not a partly filled one.
  if (!provided.ok()) return {{}, provided.error};
  data.Packages = std::move(provided.value);
  // Sorted by bytes, so the output does not depend on the order in which the tree was built.
  std::sort(data.Packages.begin(), data.Packages.end());

  // A failed standard-library test counts as non-standard.
  auto nonStandard = [this](const std::string& path) { return !isStandard(path).value; };

  for (const auto& [rel, pkg] : packageInfos) {
    // Indexing creates the entry before the imports are looked at, so a package with no imports,
    // or with standard ones alone, still appears with an empty list.
    std::vector<std::string>& deps = data.Dependencies[rel];
    if (!pkg->Imports) continue;
    for (const std::string& path : *pkg->Imports) {
      // The path is cut before the test, so both the standard-library answer and the stored name
      // are those of the path without its vendor prefix.
      std::string cut(CutVendorPrefix(path));
      if (nonStandard(cut)) deps.push_back(std::move(cut));
    }
  }

  for (const auto& [rel, pkg] : packageInfos) {
    // Unlike the dependencies, a package without test files gets no entry here; one whose tests
    // import just the standard library gets an empty list.
    if (!pkg->TestGoFiles || pkg->TestGoFiles->empty()) continue;
    std::vector<std::string>& imports = data.Tests[rel];
    if (!pkg->TestImports) continue;
    for (const std::string& path : *pkg->TestImports) {
      if (nonStandard(path)) imports.push_back(path);
    }
  }

  for (const auto& [key, paths] : mainFiles) {
    // A key whose imports are all standard keeps its place with an empty list.
    std::vector<std::string>& imports = data.MainFiles[key];
    for (const std::string& path : paths) {
      if (nonStandard(path)) imports.push_back(path);
    }
  }
  return {std::move(data), nullptr};
}

}  // namespace util
