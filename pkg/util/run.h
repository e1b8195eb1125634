// The start of a run: the loader's settings read from the process and the
// run context made from them. The front end calls StartRun once, before
// anything else, keeps the context for the run and hands it to the collector
// (PackageInfoCollector::run); the loader's own headers stay private to
// pkg/util.
#ifndef LUMBRA_PKG_UTIL_RUN_H_
#define LUMBRA_PKG_UTIL_RUN_H_

#include <memory>

namespace load {
struct RunContext;
}  // namespace load

namespace util {

// Frees a run context (its type is complete only inside pkg/util).
struct RunContextDeleter {
  void operator()(load::RunContext* run) const;
};

// Owns the run context of one run.
using RunContextPtr = std::unique_ptr<load::RunContext, RunContextDeleter>;

// Reads the settings from the environment, the executable's path and the
// working directory, and makes the run context. When the settings cannot be
// had, ends the run as the loader's settings failures do (see
// load::FatalSettings).
RunContextPtr StartRun();

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_RUN_H_
