// The build context of a run: what build constraints are judged under.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDCONTEXT_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDCONTEXT_H_

#include "pkg/golang/constraint.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// The platform, cgo setting, release, experiments, architecture features and
// user build tags of `settings`, as build constraints see them: every tag
// that holds comes from here.
golang::BuildContext MakeBuildContext(const Settings& settings);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDCONTEXT_H_
