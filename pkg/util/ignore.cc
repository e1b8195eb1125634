#include "pkg/util/ignore.h"

#include "pkg/base/utf8.h"

namespace util {

namespace {

// Whether path + "/" begins with entry + "/", without building either text.
bool InTree(std::string_view path, std::string_view entry) {
  if (path.size() < entry.size() || path.compare(0, entry.size(), entry) != 0) return false;
  return path.size() == entry.size() || path[entry.size()] == '/';
}

// The length of the character at the start of `s` (not empty), or 0 when
// its first byte begins no valid UTF-8 sequence.
size_t ValidSequence(std::string_view s) {
  size_t n;
  return lumbra::DecodeRune(s, &n) == lumbra::kRuneError && n == 1 ? 0 : n;
}

// The expressions match as Go's engine does, which reads each byte that
// begins no valid UTF-8 sequence as the replacement character U+FFFD; RE2
// would let such a byte match nothing at all. A path with such bytes is
// searched in that decoded form (into `buf`); a valid one as it is.
std::string_view AsDecoded(std::string_view path, std::string* buf) {
  size_t i = 0;
  while (i < path.size()) {
    size_t n = ValidSequence(path.substr(i));
    if (n == 0) break;
    i += n;
  }
  if (i == path.size()) return path;
  buf->assign(path.substr(0, i));
  while (i < path.size()) {
    size_t n = ValidSequence(path.substr(i));
    if (n == 0) {
      *buf += "\xEF\xBF\xBD";
      ++i;
    } else {
      buf->append(path.substr(i, n));
      i += n;
    }
  }
  return *buf;
}

}  // namespace

bool Ignore::ignore(std::string_view path) const {
  std::string buf;
  std::string_view text = Regexes.empty() ? path : AsDecoded(path, &buf);
  for (const auto& re : Regexes) {
    if (RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re)) return true;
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
