// The four reports: each runs one collector operation and, when it succeeds,
// prints its result on standard output. A failing operation prints nothing.
#include "cmd/lumbra/reports.h"

#include <algorithm>

#include "cmd/lumbra/output.h"
#include "pkg/util/artifact.h"
#include "pkg/util/record_json.h"

namespace lumbra {

namespace {

// Writes one record as a JSON line.
void PrintRecordLine(const load::PackagePublic& pkg) {
  std::string line;
  util::AppendPackageJSON(&line, pkg);
  line.push_back('\n');
  WriteOutput(line);
}

// The --provided report with --format json: the record of each provided
// package, in the order of the paths.
void PrintProvidedRecords(const util::PackageInfoCollector& c, std::vector<std::string>* paths) {
  std::sort(paths->begin(), paths->end());
  for (const std::string& rel : *paths) {
    auto it = c.packageInfos.find(rel);
    if (it != c.packageInfos.end()) PrintRecordLine(*it->second);
  }
}

// The --imported report with --format json: each dependency's record, or,
// when it cannot be listed, its path with the listing's error.
void PrintImportedRecords(util::PackageInfoCollector& c, const std::vector<std::string>& deps) {
  for (const std::string& path : deps) {
    if (OutputError() != 0) break;
    Result<load::PackagePublic*> listed = util::ListPackage(*c.run, path);
    if (listed.ok()) {
      PrintRecordLine(*listed.value);
      continue;
    }
    std::string line;
    util::AppendUnlistedJSON(&line, path, *listed.error);
    line.push_back('\n');
    WriteOutput(line);
  }
}

}  // namespace

ErrorPtr RunJsonReport(util::PackageInfoCollector& c) {
  Result<util::ProjectData> artifact = c.BuildArtifact();
  if (!artifact.ok()) return artifact.error;
  std::string line = util::ProjectDataJSON(artifact.value);
  line.push_back('\n');
  WriteOutput(line);
  FlushOutput();
  return nullptr;
}

ErrorPtr RunProvidedReport(util::PackageInfoCollector& c, const ReportSwitches& s) {
  Result<std::vector<std::string>> provided = c.BuildPackageTree(s.show_main, s.tests);
  if (!provided.ok()) return provided.error;
  // A JSON line holds any path; only the line list refuses line breaks.
  if (s.json_records) {
    PrintProvidedRecords(c, &provided.value);
  } else if (ErrorPtr err = PrintLineList(&provided.value)) {
    return err;
  }
  FlushOutput();
  return nullptr;
}

ErrorPtr RunImportedReport(util::PackageInfoCollector& c, const ReportSwitches& s) {
  Result<std::vector<std::string>> deps = c.CollectProjectDeps(s.all_deps, s.skip_self, s.tests);
  if (!deps.ok()) return deps.error;
  std::sort(deps.value.begin(), deps.value.end());
  if (s.json_records) {
    PrintImportedRecords(c, deps.value);
    FlushOutput();
    return nullptr;
  }
  if (ErrorPtr err = CheckLines(deps.value)) return err;
  for (const std::string& path : deps.value) {
    // Nothing more can reach the reader once standard output has failed.
    if (OutputError() != 0) break;
    // The line goes out before the listing, which may end the run.
    std::string line = path + "\n";
    WriteOutput(line);
    // A dependency that cannot be listed again stands alone.
    Result<load::PackagePublic*> listed = util::ListPackage(*c.run, path);
    if (listed.ok()) PrintInfoLine(path, *listed.value);
  }
  FlushOutput();
  return nullptr;
}

ErrorPtr RunToInstallReport(util::PackageInfoCollector& c) {
  Result<std::vector<std::string>> resources = c.CollectInstalledResources();
  if (!resources.ok()) return resources.error;
  if (ErrorPtr err = PrintLineList(&resources.value)) return err;
  FlushOutput();
  return nullptr;
}

}  // namespace lumbra
