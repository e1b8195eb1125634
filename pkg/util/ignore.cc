#include "pkg/util/ignore.h"

namespace util {

namespace {

// Whether path + "/" begins with entry + "/", without building either text.
bool InTree(std::string_view path, std::string_view entry) {
  if (path.size() < entry.size() || path.compare(0, entry.size(), entry) != 0) return false;
  return path.size() == entry.size() || path[entry.size()] == '/';
}

}  // namespace

bool Ignore::ignore(std::string_view path) const {
  for (const auto& re : Regexes) {
    if (RE2::PartialMatch(re2::StringPiece(path.data(), path.size()), *re)) return true;
  }
  for (const std::string& tree : Trees) {
    if (InTree(path, tree)) return true;
  }
  for (const std::string& dir : Dirs) {
    if (path == dir) return true;
  }
  return false;
}

}  // namespace util
