// Placeholder reports until the report procedures land.
#include "cmd/lumbra/reports.h"

namespace lumbra {

ErrorPtr RunJsonReport(util::PackageInfoCollector&) { return MakeError("--json: not built yet"); }
ErrorPtr RunProvidedReport(util::PackageInfoCollector&, const ReportSwitches&) {
  return MakeError("--provided: not built yet");
}
ErrorPtr RunImportedReport(util::PackageInfoCollector&, const ReportSwitches&) {
  return MakeError("--imported: not built yet");
}
ErrorPtr RunToInstallReport(util::PackageInfoCollector&) {
  return MakeError("--to-install: not built yet");
}

}  // namespace lumbra
