// The #cgo directives in the preamble of a cgo file.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_CGO_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_CGO_H_

#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/golang/constraint.h"

namespace load {

// The flags of the #cgo directives of one cgo file.
struct CgoDirectives {
  std::vector<std::string> cflags, cppflags, cxxflags, fflags, ldflags,
      pkgconfig;
};

// Reads the "#cgo [CONDITIONS] VERB: ARGS" lines of `preamble` (the text of
// the comment directly before import "C", as CommentGroup::Text gives it) and
// appends to `out` those whose conditions hold. "${SRCDIR}" in arguments
// becomes `srcdir`. `filename` is the file as Go names it in the messages
// "%s: invalid #cgo line: %s", "%s: invalid #cgo verb: %s",
// "%s: malformed #cgo argument: %s"; returns that error, or null.
//
// A line counts when, trimmed, it begins with "#cgo" and a blank. From
// release 22 on, "#cgo noescape NAME" and "#cgo nocallback NAME" are passed
// over. The text up to the first ":" is the conditions (any one must hold,
// each like a "+build" option, or, from release 17 on, one that holds "&",
// "|", "(" or ")" like a //go:build expression, false when malformed) and
// the verb; the arguments are split at white space with
// single and double quotes and backslash escapes. After "${SRCDIR}" is
// replaced, an argument must be non-empty and hold no ASCII bytes but letters,
// digits, the space and "!$%+,-./:=@^_~", else it is malformed (the message
// shows it replaced). For the flag verbs, relative paths after -I and -L (in
// the same or the next argument) are then joined to `srcdir`. The lines
// before a failing line stay appended to `out`; nothing of that line is.
lumbra::ErrorPtr ParseCgoLines(const golang::BuildContext& ctx, const std::string& filename,
                               std::string_view preamble, const std::string& srcdir,
                               CgoDirectives* out);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_CGO_H_
