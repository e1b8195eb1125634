// Build tags given by the user: the value of a -tags flag, on the command
// line or in GOFLAGS, as the toolchain reads it.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDTAGS_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDTAGS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"

namespace load {

// The tags of one -tags value. A value without a space is split at ","
// (empty parts dropped). A value with a space is the older form: split at
// white space, where '...' and "..." quote a tag that holds white space;
// an unclosed quote fails with "unterminated ' string" (or the '"' form).
lumbra::Result<std::vector<std::string>> SplitBuildTags(std::string_view value);

// The value of the last -tags=VALUE (or --tags=VALUE) among the white-space
// separated entries of GOFLAGS, or none. Every other entry, and a -tags
// without "=", is passed over.
std::optional<std::string> GoflagsTags(std::string_view goflags);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_BUILDTAGS_H_
