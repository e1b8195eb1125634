// The start of a run: the loader's settings read from the process and the
// run context made from them. The front end calls StartRun once, before
// anything else, keeps the context for the run and hands it to the collector
// (PackageInfoCollector::run); the loader's own headers stay private to
// pkg/util.
#ifndef LUMBRA_PKG_UTIL_RUN_H_
#define LUMBRA_PKG_UTIL_RUN_H_

#include <memory>

#include "pkg/base/error.h"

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
// working directory, and makes the run context. Fails with the message that
// ends the run ("Invalid GOARM value. Must be 5, 6, or 7.", "cannot determine
// current directory: ...", "cannot find GOROOT directory: DIR" or
// "unknown GOEXPERIMENT NAME").
lumbra::Result<RunContextPtr> StartRun();

// Ends the run for a failure of StartRun: a toolchain set-up failure (a
// GOROOT that is no directory, an unknown experiment) with its message alone
// and status 2, any other through lumbra::Fatal with status 1.
[[noreturn]] void EndStart(const lumbra::Error& err);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_RUN_H_
