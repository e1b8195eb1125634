// The user's rules for leaving paths out of the collection.
#ifndef LUMBRA_PKG_UTIL_IGNORE_H_
#define LUMBRA_PKG_UTIL_IGNORE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

namespace util {

// Paths ignored exactly (Dirs), by subtree (Trees) or by an unanchored
// regular-expression search (Regexes). Built once by the front end; read-only
// afterwards.
struct Ignore {
  std::vector<std::string> Dirs;
  std::vector<std::string> Trees;
  std::vector<std::unique_ptr<RE2>> Regexes;

  bool ignore(std::string_view path) const;
};

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_IGNORE_H_
