/*
 * Reads the loader's settings, optionally replaces their build tags, and moves them into a
 * heap-allocated run context. Ownership passes along through the two smart pointer types.
 */
#include "pkg/util/run.h"

#include <cstdio>
#include <utility>

#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/buildtags.h"
#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/settings.h"

namespace util {

// The deleters are defined here because delete needs the complete types, which run.h only
// forward-declares.
void RunContextDeleter::operator()(load::RunContext* run) const { delete run; }
void SettingsDeleter::operator()(load::Settings* settings) const { delete settings; }

SettingsPtr ReadRunSettings() {
  lumbra::Result<load::Settings> settings = load::ReadSettings(load::ProcessSettingsSource());
  if (!settings.ok()) load::FatalSettings(*settings.error);
  // A warning only: a standard error that cannot take it changes nothing.
  const std::string& warning = settings.value.release_warning;
  if (!warning.empty()) {
    std::fwrite(warning.data(), 1, warning.size(), stderr);
    std::fflush(stderr);
  }
  return SettingsPtr(new load::Settings(std::move(settings.value)));
}

lumbra::ErrorPtr SetBuildTags(load::Settings& settings, std::string_view value) {
  lumbra::Result<std::vector<std::string>> tags = load::SplitBuildTags(value);
  if (!tags.ok()) {
    return lumbra::MakeError("invalid value " + golang::Quote(value) +
                             " for flag --tags: " + tags.error->Message());
  }
  // Assigned only after the split succeeded, so a rejected value leaves the earlier tags in place.
  settings.build_tags = std::move(tags.value);
  return nullptr;
}

RunContextPtr StartRun(SettingsPtr settings) {
  // The pointer must not be null; the moved-from settings are freed with the parameter.
  return RunContextPtr(new load::RunContext(std::move(*settings)));
}

}  // namespace util
