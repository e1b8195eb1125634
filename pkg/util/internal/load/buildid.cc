#include "pkg/util/internal/load/buildid.h"

namespace load {

std::string ComputeBuildID(const Settings& s, const Package& p) { return ""; }
std::optional<std::string> RecordedBuildID(const Package& p) { return std::nullopt; }
void SetZversionContent(std::string content) {}

}  // namespace load
