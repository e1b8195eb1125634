#include "pkg/util/internal/load/target.h"

namespace load {

void ComputeTarget(const Settings& s, Package* p) {}

}  // namespace load
