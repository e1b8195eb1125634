#include "pkg/golang/constraint.h"

namespace golang {

bool BuildContext::MatchTag(std::string_view tag) const {
  return tag == goos || tag == goarch;
}

bool MatchFileName(const BuildContext&, std::string_view) { return true; }

bool MatchPlusBuildExpr(const BuildContext&, std::string_view) { return true; }

HeaderConstraints EvalHeader(const BuildContext&, std::string_view) {
  return {};
}

}  // namespace golang
