// The four reports: each calls one collector operation and prints its result.
#ifndef LUMBRA_CMD_LUMBRA_REPORTS_H_
#define LUMBRA_CMD_LUMBRA_REPORTS_H_

#include "pkg/base/error.h"
#include "pkg/util/util.h"

namespace lumbra {

// The switches that modify the reports.
struct ReportSwitches {
  bool all_deps = false;
  bool skip_self = false;
  bool tests = false;
  bool show_main = false;
  // --provided and --imported print package records as JSON, one a line.
  bool json_records = false;
};

ErrorPtr RunJsonReport(util::PackageInfoCollector& c);
ErrorPtr RunProvidedReport(util::PackageInfoCollector& c, const ReportSwitches& s);
ErrorPtr RunImportedReport(util::PackageInfoCollector& c, const ReportSwitches& s);
ErrorPtr RunToInstallReport(util::PackageInfoCollector& c);

}  // namespace lumbra

#endif  // LUMBRA_CMD_LUMBRA_REPORTS_H_
