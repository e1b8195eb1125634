/*
 * Works on paths as text, element by element. CleanPath is the base: JoinPath, DirPath and RelPath
 * pass their text through it, so they share its handling of repeated slashes, "." and "..".
 * ShortPath in turn chooses between the result of RelPath and the path it was given.
 */
#include "pkg/base/path.h"

#include <optional>
#include <vector>

namespace lumbra {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  // A stack of the elements kept so far. They are views into `path`, so nothing is copied until
  // the result is built.
  std::vector<std::string_view> out;
  size_t i = 0;
  const size_t n = path.size();
  while (i < n) {
    while (i < n && path[i] == '/') ++i;
    size_t j = i;
    while (j < n && path[j] != '/') ++j;
    std::string_view elem = path.substr(i, j - i);
    i = j;
    // The element is empty when only slashes were left, as at the end of "a/".
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // A ".." cancels an ordinary element but not another "..": "a/../.." pops "a", then keeps
      // the second "..", giving "..".
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
      }
      continue;
    }
    out.push_back(elem);
  }
  std::string result;
  result.reserve(path.size());
  if (rooted) result.push_back('/');
  for (size_t k = 0; k < out.size(); ++k) {
    if (k > 0) result.push_back('/');
    result.append(out[k]);
  }
  if (result.empty()) return ".";
  return result;
}

std::string JoinPath(std::initializer_list<std::string_view> elems) {
  std::string joined;
  bool any = false;
  for (std::string_view e : elems) {
    if (e.empty()) continue;
    if (any) joined.push_back('/');
    joined.append(e);
    any = true;
  }
  if (!any) return "";
  return CleanPath(joined);
}

std::string BasePath(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

std::string DirPath(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Keeping the slash preserves the root: "/b" is cut to "/", not to an empty string, which would
  // clean to ".".
  return CleanPath(path.substr(0, slash + 1));
}

bool PathHasPrefix(std::string_view path, std::string_view dir) {
  if (dir == "/") return IsAbsPath(path);
  if (path.size() < dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
  return path.size() == dir.size() || path[dir.size()] == '/';
}

std::optional<std::string> RelPath(const std::string& base, const std::string& target) {
  std::string b = CleanPath(base), t = CleanPath(target);
  if (IsAbsPath(b) != IsAbsPath(t)) return std::nullopt;
  if (b == t) return ".";
  if (b == ".") b.clear();
  // Splitting "/" would yield one empty element that matches nothing; cleared, the root has no
  // elements.
  if (b == "/") b.clear();
  if (t == "/") t.clear();
  auto split = [](const std::string& p) {
    std::vector<std::string> parts;
    size_t start = p.empty() || p[0] != '/' ? 0 : 1;
    while (start <= p.size() && !p.empty()) {
      size_t slash = p.find('/', start);
      parts.push_back(p.substr(start, slash == std::string::npos ? std::string::npos
                                                                 : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return parts;
  };
  std::vector<std::string> bp = split(b), tp = split(t);
  size_t common = 0;
  while (common < bp.size() && common < tp.size() && bp[common] == tp[common]) ++common;
  std::string out;
  for (size_t i = common; i < bp.size(); ++i) {
    // Leading ".." elements shared by both paths were already skipped, so "../a" to "../b" still
    // works and gives "../b".
    if (bp[i] == "..") return std::nullopt;  // cannot climb out of an unknown directory
    out += out.empty() ? ".." : "/..";
  }
  for (size_t i = common; i < tp.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out += tp[i];
  }
  return out.empty() ? "." : out;
}

std::string ShortPath(const std::string& cwd, const std::string& path) {
  std::optional<std::string> rel = RelPath(cwd, path);
  // On equal length the path stays as given.
  if (rel && rel->size() < path.size()) return *rel;
  return path;
}

}  // namespace lumbra
