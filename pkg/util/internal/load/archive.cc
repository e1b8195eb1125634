#include "pkg/util/internal/load/archive.h"

namespace load {

std::string ReadArchiveBuildID(const std::string& path) { return ""; }
std::optional<std::string> ReadArchiveBuildIDChecked(const std::string& path) { return std::nullopt; }

}  // namespace load
