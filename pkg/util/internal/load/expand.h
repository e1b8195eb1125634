// Paths with their symbolic links resolved, each resolved once per run.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_EXPAND_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_EXPAND_H_

#include <string>
#include <unordered_map>

namespace load {

// `path` with symbolic links resolved, or unchanged when that fails.
std::string ExpandPath(const std::string& path);

// ExpandPath with its answers kept for the run. The rules that compare a
// directory with the trees through links ask about the same few paths (the
// GOPATH trees above all) again and again; each costs a link read per
// element the first time only. Not thread-safe: the listings' thread owns it.
class PathExpander {
 public:
  // ExpandPath(path), resolved on first use.
  const std::string& Expand(const std::string& path);

 private:
  std::unordered_map<std::string, std::string> expanded_;  // path -> resolved
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_EXPAND_H_
