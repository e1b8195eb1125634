#include "pkg/util/internal/load/stale.h"

namespace load {

void InitStaleAtLoad(const Settings& s, Package* p) {}
void ComputeStale(const Settings& s, Package* listed) {}

}  // namespace load
