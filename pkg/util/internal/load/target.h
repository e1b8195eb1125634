// Install targets: where a package's archive or command would be installed.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_TARGET_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_TARGET_H_

#include "pkg/util/internal/load/loaded.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// Sets p->Target (the public target) and p->target (the internal one, which
// staleness uses) from the fields the scan and the loader filled in: Name,
// Dir, ImportPath, Root, Goroot, Standard, local and cmdline.
//
//  - A command (Name "main") is named after the last element of Dir, under
//    "GOOS_GOARCH/" when cross-compiling (GOOS/GOARCH other than linux/amd64),
//    in GOBIN when set, else in the tree's "bin" (none outside every tree).
//    With GOBIN set, a cross-compiled command outside GOROOT has no target.
//    The GOROOT tools go to GOROOT/pkg/tool/GOOS_GOARCH/. ".exe" on windows.
//  - A command made from files named on the command line: GOBIN/name when
//    GOBIN is set, else none.
//  - A local non-command, and "unsafe", have none.
//  - From release 20, a package of GOROOT that is no command has none,
//    unless GODEBUG says installgoroot=all.
//  - Any other package: Root/pkg/GOOS_GOARCH/ImportPath.a.
void ComputeTarget(const Settings& s, Package* p);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_TARGET_H_
