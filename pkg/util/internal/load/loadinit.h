// The settings of the run as the loader holds them (kept apart from the
// loading itself, so that installing settings links no loading code).
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADINIT_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADINIT_H_

namespace load {

// Counts the calls of Init: the loader starts afresh when it changes.
int SettingsGeneration();

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADINIT_H_
