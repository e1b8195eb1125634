/*
 * Builds a golang::BuildContext by copying seven fields of Settings one for one; a field not
 * assigned here keeps that type's default.
 */
#include "pkg/util/internal/load/buildcontext.h"

namespace load {

golang::BuildContext MakeBuildContext(const Settings& settings) {
  golang::BuildContext ctx;
  ctx.goos = settings.goos;
  ctx.goarch = settings.goarch;
  ctx.cgo_enabled = settings.cgo_enabled;
  ctx.release = settings.release;
  ctx.experiments = settings.experiments;
  ctx.arch_features = settings.arch_features;
  ctx.build_tags = settings.build_tags;
  return ctx;
}

}  // namespace load
