#include "pkg/golang/quote.h"

namespace golang {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::optional<std::string> Unquote(std::string_view literal) {
  if (literal.size() < 2) return std::nullopt;
  return std::string(literal.substr(1, literal.size() - 2));
}

}  // namespace golang
