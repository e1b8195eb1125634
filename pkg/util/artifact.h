// The JSON text of the project artifact that BuildArtifact makes.
#ifndef LUMBRA_PKG_UTIL_ARTIFACT_H_
#define LUMBRA_PKG_UTIL_ARTIFACT_H_

#include <string>

#include "pkg/util/util.h"

namespace util {

// One compact JSON object with the members "packages" (null when empty),
// "dependencies", "tests" and "main", in that order; map members in byte
// order of their keys; no line end.
std::string ProjectDataJSON(const ProjectData& data);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_ARTIFACT_H_
