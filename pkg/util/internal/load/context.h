// The state of one run of the loader: its settings, its caches and the
// records it made. The front end creates one context for the run and hands
// it down to every listing; nothing in the loader keeps state of its own.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_CONTEXT_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_CONTEXT_H_

#include <memory>

#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/buildid.h"
#include "pkg/util/internal/load/readahead.h"
#include "pkg/util/internal/load/settings.h"
#include "pkg/util/internal/load/stale.h"

namespace load {

class Loader;

// Everything one run of the loader keeps, grouped by what decides it:
//
//   - `settings`: fixed when the context is made.
//   - `fs` and `build_ids`: answers that are pure functions of the file
//     system (statuses, directory listings, identifiers recorded in
//     installed targets, the content of zversion.go). Whoever fills an entry
//     first, the answer is the same, so these are the caches that work done
//     ahead of the listings may fill.
//   - `readahead`: the worker threads that fill `fs` and the directory
//     scans ahead of the listings (none with one thread). Its methods say
//     which thread may call them.
//   - `stale` and `loader`: state that depends on which listings ran and in
//     what order (the package records and their errors, the import chains,
//     the staleness evaluation). Only the thread that makes the listings
//     touches it.
//
// Records handed out by a listing are owned by `loader` and stay valid for
// the context's life. Not copyable; apart from what `readahead` does, used
// by one thread.
struct RunContext {
  explicit RunContext(Settings settings);
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const Settings settings;
  lumbra::FsCache fs;
  BuildIdInputs build_ids;
  StaleMemo stale;
  std::unique_ptr<Loader> loader;  // the package cache and the directory scans
  // Last, so that its workers stop before anything they read goes.
  std::unique_ptr<ReadAhead> readahead;
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_CONTEXT_H_
