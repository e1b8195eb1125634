/*
 * Resolves symbolic links with realpath, keeping each answer under the exact path string asked
 * for; a failed lookup is kept too, as the unchanged path.
 */
#include "pkg/util/internal/load/expand.h"

#include <stdlib.h>

#include <memory>

namespace load {

std::string ExpandPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), ::free);
  if (!real) return path;
  return real.get();
}

const std::string& PathExpander::Expand(const std::string& path) {
  auto [it, inserted] = expanded_.try_emplace(path);
  if (inserted) it->second = ExpandPath(path);
  return it->second;
}

}  // namespace load
