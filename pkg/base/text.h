// Text operations at Go's white space (see IsSpace), on UTF-8 text in which
// a bad byte reads as U+FFFD (see DecodeRune).
#ifndef LUMBRA_PKG_BASE_TEXT_H_
#define LUMBRA_PKG_BASE_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace lumbra {

// `s` without leading and trailing white space.
std::string_view TrimSpace(std::string_view s);

// The runs of `s` between white space.
std::vector<std::string_view> Fields(std::string_view s);

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_TEXT_H_
