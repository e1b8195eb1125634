/*
 * Makes and frees the run context, the two steps that need the loader's complete type.
 */
#include "pkg/util/run.h"

#include <utility>

#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/settings.h"

namespace util {

void RunContextDeleter::operator()(load::RunContext* run) const { delete run; }

RunContextPtr StartRun() {
  lumbra::Result<load::Settings> settings = load::ReadSettings(load::ProcessSettingsSource());
  // Ends the run, so the value below is taken only after a successful read.
  if (!settings.ok()) load::FatalSettings(*settings.error);
  return RunContextPtr(new load::RunContext(std::move(settings.value)));
}

}  // namespace util
