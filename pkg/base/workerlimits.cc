#include "pkg/base/workerlimits.h"

#include <dirent.h>
#include <malloc.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "pkg/base/ahead.h"
#include "pkg/base/workpool.h"

namespace lumbra {
namespace {

// What one more thread can add to the address space at its peak: its stack
// and a guard page, and an allocator arena (reserved twice its 64 MiB size
// while it is aligned).
constexpr uint64_t kPerWorker = kWorkerStackSize + (uint64_t{128} << 20);

// The address space in use now, in bytes; 0 when unknown.
uint64_t AddressSpaceInUse() {
  FILE* f = ::fopen("/proc/self/statm", "re");
  if (f == nullptr) return 0;
  unsigned long long pages = 0;
  int n = ::fscanf(f, "%llu", &pages);
  ::fclose(f);
  return n == 1 ? pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The file descriptors open now.
uint64_t OpenDescriptors() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return 3;
  uint64_t n = 0;
  while (struct dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(d);
  return n > 0 ? n - 1 : 0;  // the listing's own descriptor
}

}  // namespace

uint64_t AddressSpaceLeft() {
  struct rlimit as;
  if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  uint64_t used = AddressSpaceInUse();
  return as.rlim_cur > used ? as.rlim_cur - used : 0;
}

size_t FitWorkersToLimits(size_t wanted) {
  if (wanted == 0) return 0;
  if (uint64_t left = AddressSpaceLeft(); left != UINT64_MAX) {
    wanted = static_cast<size_t>(std::min<uint64_t>(wanted, left / 4 / kPerWorker));
    // The arenas: the main one and one for each worker at most.
    ::mallopt(M_ARENA_MAX, static_cast<int>(wanted + 1));
  }
  struct rlimit files;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    uint64_t open = OpenDescriptors();
    uint64_t left = files.rlim_cur > open ? files.rlim_cur - open : 0;
    SetWorkerFdBudget(static_cast<size_t>(std::min<uint64_t>(left / 2, size_t{1} << 30)));
  }
  return wanted;
}

}  // namespace lumbra
