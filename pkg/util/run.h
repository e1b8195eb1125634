// The start of a run: the loader's settings read from the process and the
// run context made from them. The front end reads the settings first, before
// the command line (ReadRunSettings), lets the command line's build tags
// replace those of GOFLAGS (SetBuildTags), then makes the context (StartRun),
// keeps it for the run and hands it to the collector
// (PackageInfoCollector::run); the loader's own headers stay private to
// pkg/util.
#ifndef LUMBRA_PKG_UTIL_RUN_H_
#define LUMBRA_PKG_UTIL_RUN_H_

#include <memory>
#include <string_view>

#include "pkg/base/error.h"

namespace load {
struct RunContext;
struct Settings;
}  // namespace load

namespace util {

// Free a run context and settings (their types are complete only inside
// pkg/util).
struct RunContextDeleter {
  void operator()(load::RunContext* run) const;
};
struct SettingsDeleter {
  void operator()(load::Settings* settings) const;
};

// Owns the run context of one run, and the settings before it is made.
using RunContextPtr = std::unique_ptr<load::RunContext, RunContextDeleter>;
using SettingsPtr = std::unique_ptr<load::Settings, SettingsDeleter>;

// Reads the settings from the environment, the executable's path and the
// working directory. When they cannot be had, ends the run as the loader's
// settings failures do (see load::FatalSettings).
SettingsPtr ReadRunSettings();

// Replaces the build tags (those of GOFLAGS's -tags) by the tags of `value`,
// read as the toolchain reads -tags: comma-separated, or, when the value
// holds a space, space-separated with quotes. Fails, changing nothing, with
// "invalid value %q for flag --tags: REASON" for an unclosed quote.
lumbra::ErrorPtr SetBuildTags(load::Settings& settings, std::string_view value);

// Makes the run context from the settings.
RunContextPtr StartRun(SettingsPtr settings);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_RUN_H_
