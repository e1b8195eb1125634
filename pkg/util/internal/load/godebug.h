// GODEBUG: the toolchain's comma-separated list of key=value settings.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_GODEBUG_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_GODEBUG_H_

#include <string>
#include <string_view>

namespace load {

// The value that `godebug` gives `key`: that of its last item "key=value",
// compared byte for byte (no blanks are trimmed); "" when no item sets it.
std::string GodebugValue(std::string_view godebug, std::string_view key);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_GODEBUG_H_
