#include "pkg/util/run.h"

#include <cstdio>
#include <utility>

#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/settings.h"

namespace util {

void RunContextDeleter::operator()(load::RunContext* run) const { delete run; }

RunContextPtr StartRun() {
  lumbra::Result<load::Settings> settings = load::ReadSettings(load::ProcessSettingsSource());
  if (!settings.ok()) load::FatalSettings(*settings.error);
  // A warning only: a standard error that cannot take it changes nothing.
  const std::string& warning = settings.value.release_warning;
  if (!warning.empty()) {
    std::fwrite(warning.data(), 1, warning.size(), stderr);
    std::fflush(stderr);
  }
  return RunContextPtr(new load::RunContext(std::move(settings.value)));
}

}  // namespace util
