// The four reports: each runs one collector operation and, when it succeeds,
// prints its result on standard output. A failing operation prints nothing.
#include "cmd/lumbra/reports.h"

#include <algorithm>

#include "cmd/lumbra/output.h"
#include "pkg/util/artifact.h"

namespace lumbra {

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
  if (ErrorPtr err = PrintLineList(&provided.value)) return err;
  FlushOutput();
  return nullptr;
}

ErrorPtr RunImportedReport(util::PackageInfoCollector& c, const ReportSwitches& s) {
  Result<std::vector<std::string>> deps = c.CollectProjectDeps(s.all_deps, s.skip_self, s.tests);
  if (!deps.ok()) return deps.error;
  std::sort(deps.value.begin(), deps.value.end());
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
