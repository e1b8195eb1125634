// The toolchain's architecture feature tags (amd64.v2, arm64.v8.1,
// ppc64le.power9, ...): which hold for a Go tree's release level, the target
// architecture and the GOAMD64-style settings.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_ARCHFEATURES_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_ARCHFEATURES_H_

#include <string>
#include <vector>

#include "pkg/base/error.h"

namespace load {

// The first release level whose build constraints see feature tags.
inline constexpr int kArchFeatureRelease = 21;

// The settings that choose an architecture's features; "" is unset.
struct ArchVariables {
  std::string go386 = "", goamd64 = "", goarm = "", goarm64 = "", gomips = "", gomips64 = "",
              goppc64 = "", goriscv64 = "", gowasm = "";
};

// The defaults a Go tree was built with: the constants defaultGOAMD64 (or
// DefaultGOAMD64) and so on of src/internal/buildcfg/zbootstrap.go; for
// those it does not give, the toolchain's own defaults (sse2, v1, 7, v8.0,
// hardfloat, hardfloat, power8, rva20u64, no wasm features).
ArchVariables ReadArchDefaults(const std::string& goroot);

// The feature tags that hold for `goarch` at release level `release`, the
// settings being `env` where set and `defaults` elsewhere. None below
// kArchFeatureRelease.
//
// Each setting is checked whatever the architecture, in the order GOAMD64,
// GOARM, GOARM64, GOMIPS, GOMIPS64, GOPPC64, GORISCV64, GOWASM; when several
// are bad, the last one's message is the failure, such as
// "invalid GOPPC64: must be power8, power9, power10". GOARM64 and GORISCV64
// are read from release 23 on; from then on a bad GOAMD64 or GOARM passes
// for its default, as the toolchain takes it. GO386 is taken as it is.
//
// The tags: 386.GO386; amd64.v1 .. amd64.GOAMD64; arm.5 .. arm.GOARM;
// arm64.v8.0 .. arm64.v8.N for v8.N, and for v9.N arm64.v9.0 .. arm64.v9.N
// with arm64.v8.0 .. arm64.v8.(N+5) (from 23); mips.GOMIPS (mipsle too) and
// mips64.GOMIPS64 (mips64le too); ppc64.power8 .. ppc64.GOPPC64 (ppc64le
// too); riscv64.rva20u64 .. riscv64.GORISCV64 (from 23); wasm.satconv and
// wasm.signext as GOWASM names them, and from release 26 both always.
lumbra::Result<std::vector<std::string>> ArchFeatureTags(int release, const std::string& goarch,
                                                         const ArchVariables& env,
                                                         const ArchVariables& defaults);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_ARCHFEATURES_H_
