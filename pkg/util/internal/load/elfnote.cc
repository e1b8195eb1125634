#include "pkg/util/internal/load/elfnote.h"

namespace load {

std::string ReadElfBuildID(const std::string& path) { return ""; }
std::optional<std::string> ReadElfBuildIDChecked(const std::string& path) { return std::nullopt; }

}  // namespace load
