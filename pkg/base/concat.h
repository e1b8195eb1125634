// Concatenation of strings into one new string.
#ifndef LUMBRA_PKG_BASE_CONCAT_H_
#define LUMBRA_PKG_BASE_CONCAT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbra {

// The concatenation of `parts` (each anything that converts to
// std::string_view: literals, std::string, std::string_view), built in one
// allocation.
//
// Prefer it to operator+ chains on std::string that begin with a literal or
// assign one: GCC 12 at -O3 inlines `"x" + std::string(...)` into a copy that
// it cannot prove disjoint, and warns (-Wrestrict) about a copy that cannot
// happen.
template <typename... Parts>
std::string Concat(const Parts&... parts) {
  std::string s;
  s.reserve((std::size_t{0} + ... + std::string_view(parts).size()));
  (s.append(std::string_view(parts)), ...);
  return s;
}

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_CONCAT_H_
