/*
 * Walks the whole comma-separated list once, letting later matches overwrite the value found
 * earlier.
 */
#include "pkg/util/internal/load/godebug.h"

namespace load {

std::string GodebugValue(std::string_view godebug, std::string_view key) {
  std::string value;
  while (!godebug.empty()) {
    const size_t comma = godebug.find(',');
    std::string_view item = godebug.substr(0, comma);
    godebug = comma == std::string_view::npos ? std::string_view() : godebug.substr(comma + 1);
    const size_t eq = item.find('=');
    // Splits at the first "=", so "a=b=c" gives "a" the value "b=c".
    if (eq != std::string_view::npos && item.substr(0, eq) == key) {
      value = std::string(item.substr(eq + 1));
    }
  }
  return value;
}

}  // namespace load
