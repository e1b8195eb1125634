// Lexical operations on slash-separated paths. None of them touches the file
// system.
#ifndef LUMBRA_PKG_BASE_PATH_H_
#define LUMBRA_PKG_BASE_PATH_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace lumbra {

// Returns the shortest path equivalent to `path` by purely lexical
// processing: runs of "/" become one, "." elements go, a ".." element removes
// itself and the non-".." element before it, ".." elements at the start of a
// rooted path are dropped, and no trailing "/" remains (except for "/"
// itself). An empty result becomes ".".
std::string CleanPath(std::string_view path);

// Joins the non-empty elements with "/" and cleans the result. When every
// element is empty the result is empty.
std::string JoinPath(std::initializer_list<std::string_view> elems);

// The last element of `path` (trailing slashes removed first); "." for an
// empty path and "/" for a path of slashes only.
std::string BasePath(std::string_view path);

// Everything but the last element of `path`, cleaned.
std::string DirPath(std::string_view path);

// Whether `path` is rooted (begins with "/").
inline bool IsAbsPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

// Whether `path` lies in the directory `dir` or is `dir` itself, element-wise
// ("/a/b" is under "/a" but "/ab" is not). Both are taken as clean.
bool PathHasPrefix(std::string_view path, std::string_view dir);

// `target` relative to `base` (both taken lexically; both rooted or both
// not); nullopt when no relative form exists (one is rooted and the other
// not, or `base` climbs out through "..").
std::optional<std::string> RelPath(const std::string& base, const std::string& target);

// `path` made relative to `cwd` when that form is shorter; else unchanged
// (the form of a path in messages).
std::string ShortPath(const std::string& cwd, const std::string& path);

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_PATH_H_
