// Fitting the workers of a run to the limits the process runs under, so that
// what the workers take never decides what the thread of control can have:
// address space (RLIMIT_AS: each worker's stack, and the memory arena that
// the allocator gives each thread), file descriptors (RLIMIT_NOFILE: the
// workers' share, WorkerFd) and threads (RLIMIT_NPROC: a thread the system
// refuses is a worker fewer, see WorkPool).
//
//   size_t n = lumbra::FitWorkersToLimits(settings.threads - 1);
//   WorkPool pool(n);
#ifndef LUMBRA_PKG_BASE_WORKERLIMITS_H_
#define LUMBRA_PKG_BASE_WORKERLIMITS_H_

#include <cstddef>
#include <cstdint>

namespace lumbra {

// How many of `wanted` workers to start. Under a limit on address space,
// the workers get at most a quarter of what is left of it, and the number
// of allocator arenas is capped to match; the workers may hold at most half
// of the file descriptors left. Call once, before any worker starts, from
// the thread of control (after it has reserved its own parse stack).
size_t FitWorkersToLimits(size_t wanted);

// The address space left under the process's limit, in bytes; UINT64_MAX
// when there is no limit.
uint64_t AddressSpaceLeft();

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_WORKERLIMITS_H_
