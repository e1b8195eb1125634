#include "pkg/util/internal/load/cgo.h"

#include "pkg/base/path.h"
#include "pkg/base/text.h"
#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"

namespace load {

namespace {

using lumbra::AppendRune;
using lumbra::DecodeRune;
using lumbra::Fields;
using lumbra::IsSpace;
using lumbra::TrimSpace;

// Splits a #cgo argument text at white space, honouring single and double
// quotes and backslash escapes. Returns false for an unclosed quote or a
// final lone backslash.
bool SplitQuoted(std::string_view s, std::vector<std::string>* args) {
  std::string arg;
  bool escaped = false, quoted = false;
  char32_t quote = 0;
  size_t i = 0;
  while (i < s.size()) {
    size_t n;
    char32_t r = DecodeRune(s.substr(i), &n);
    i += n;
    if (escaped) {
      escaped = false;
    } else if (r == '\\') {
      escaped = true;
      continue;
    } else if (quote != 0) {
      if (r == quote) {
        quote = 0;
        continue;
      }
    } else if (r == '"' || r == '\'') {
      // Stays set after the closing quote, so that '' still yields an empty argument. A quote may
      // also open within a word: a"b c"d gives ab cd.
      quoted = true;
      quote = r;
      continue;
    } else if (IsSpace(r)) {
      if (quoted || !arg.empty()) {
        args->push_back(std::move(arg));
        // A moved-from string has no specified content, so it is emptied before the next argument.
        arg.clear();
        quoted = false;
      }
      continue;
    }
    AppendRune(&arg, r);
  }
  if (quoted || !arg.empty()) args->push_back(std::move(arg));
  return quote == 0 && !escaped;
}

// Whether an argument may be handed to the C tools: not empty, and every
// ASCII byte one of the safe ones (non-ASCII bytes are allowed).
bool IsSafeArg(std::string_view arg) {
  if (arg.empty()) return false;
  for (char ch : arg) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) continue;
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c >= '0' && c <= '9');
    if (!safe) {
      switch (c) {
        case ' ': case '!': case '$': case '%': case '+': case ',':
        case '-': case '.': case '/': case ':': case '=': case '@':
        case '^': case '_': case '~':
          safe = true;
          break;
        default:
          break;
      }
    }
    if (!safe) return false;
  }
  return true;
}

std::string ReplaceSrcDir(std::string_view arg, const std::string& srcdir) {
  constexpr std::string_view kSrcDir = "${SRCDIR}";
  std::string out;
  while (true) {
    size_t at = arg.find(kSrcDir);
    out.append(arg.substr(0, at));
    if (at == std::string_view::npos) return out;
    out.append(srcdir);
    // The search goes on behind the inserted directory, so a srcdir that itself holds ${SRCDIR} is
    // not expanded again and the loop ends.
    arg.remove_prefix(at + kSrcDir.size());
  }
}

std::string MakeAbsolute(std::string_view path, const std::string& srcdir) {
  if (lumbra::IsAbsPath(path)) return std::string(path);
  return lumbra::JoinPath({srcdir, path});
}

// Relative -I and -L paths (attached or in the next argument) are made
// relative to the package directory, where the C tools will not run.
void MakePathsAbsolute(std::vector<std::string>* args,
                       const std::string& srcdir) {
  for (size_t i = 0; i < args->size(); i++) {
    std::string& arg = (*args)[i];
    if (arg == "-I" || arg == "-L") {
      // The next argument is the path whatever it looks like, and is then passed over: -I -L
      // becomes -I /ws/src/p/-L. A final lone -I stays.
      if (i + 1 < args->size()) {
        i++;
        (*args)[i] = MakeAbsolute((*args)[i], srcdir);
      }
    } else if (arg.size() > 2 && (arg.compare(0, 2, "-I") == 0 ||
                                  arg.compare(0, 2, "-L") == 0)) {
      arg = arg.substr(0, 2) + MakeAbsolute(std::string_view(arg).substr(2),
                                            srcdir);
    }
  }
}

std::vector<std::string>* VerbList(std::string_view verb, CgoDirectives* out,
                                   bool* paths) {
  *paths = true;
  if (verb == "CFLAGS") return &out->cflags;
  if (verb == "CPPFLAGS") return &out->cppflags;
  if (verb == "CXXFLAGS") return &out->cxxflags;
  if (verb == "FFLAGS") return &out->fflags;
  if (verb == "LDFLAGS") return &out->ldflags;
  *paths = false;
  if (verb == "pkg-config") return &out->pkgconfig;
  return nullptr;
}

// The first release that reads a condition holding "&", "|", "(" or ")" as a
// //go:build expression.
constexpr int kExprConditionRelease = 17;
// The first release that knows the "#cgo noescape NAME" and
// "#cgo nocallback NAME" lines (which say nothing of flags).
constexpr int kCallbackLinesRelease = 22;

// Whether one condition of a #cgo line holds.
bool ConditionHolds(const golang::BuildContext& ctx, std::string_view cond) {
  if (ctx.release >= kExprConditionRelease &&
      cond.find_first_of("&|()") != std::string_view::npos) {
    return golang::MatchGoBuildExpr(ctx, cond);
  }
  return golang::MatchPlusBuildExpr(ctx, cond);
}

// Whether `line` (trimmed, after "#cgo") is "noescape NAME" or
// "nocallback NAME".
bool IsCallbackLine(const golang::BuildContext& ctx, std::string_view line) {
  if (ctx.release < kCallbackLinesRelease) return false;
  std::vector<std::string_view> fields = Fields(line);
  return fields.size() == 2 && (fields[0] == "noescape" || fields[0] == "nocallback");
}

// Handles one line of the preamble; returns the error message or "".
std::string ParseLine(const golang::BuildContext& ctx,
                      const std::string& filename, std::string_view orig,
                      const std::string& srcdir, CgoDirectives* out) {
  std::string_view line = TrimSpace(orig);
  if (line.size() < 5 || line.substr(0, 4) != "#cgo" ||
      (line[4] != ' ' && line[4] != '\t')) {
    return "";
  }
  auto invalid = [&](const char* what) {
    return filename + ": " + what + ": " + std::string(orig);
  };
  line = TrimSpace(line.substr(4));
  if (IsCallbackLine(ctx, line)) return "";
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return invalid("invalid #cgo line");
  std::vector<std::string_view> fields = Fields(line.substr(0, colon));
  if (fields.empty()) return invalid("invalid #cgo line");
  std::string_view verb = fields.back();
  fields.pop_back();
  if (!fields.empty()) {
    bool holds = false;
    for (std::string_view cond : fields) {
      if (ConditionHolds(ctx, cond)) {
        holds = true;
        break;
      }
    }
    if (!holds) return "";
  }
  std::vector<std::string> args;
  if (!SplitQuoted(line.substr(colon + 1), &args)) {
    return invalid("invalid #cgo line");
  }
  for (std::string& arg : args) {
    arg = ReplaceSrcDir(arg, srcdir);
    if (!IsSafeArg(arg)) {
      return filename + ": malformed #cgo argument: " + arg;
    }
  }
  bool paths;
  std::vector<std::string>* list = VerbList(verb, out, &paths);
  if (list == nullptr) return invalid("invalid #cgo verb");
  if (paths) MakePathsAbsolute(&args, srcdir);
  for (std::string& arg : args) list->push_back(std::move(arg));
  return "";
}

}  // namespace

lumbra::ErrorPtr ParseCgoLines(const golang::BuildContext& ctx, const std::string& filename,
                               std::string_view preamble, const std::string& srcdir,
                               CgoDirectives* out) {
  while (!preamble.empty()) {
    size_t nl = preamble.find('\n');
    std::string_view line = preamble.substr(0, nl);
    // Without a final newline the last line takes all that is left.
    preamble.remove_prefix(nl == std::string_view::npos ? preamble.size()
                                                        : nl + 1);
    std::string error = ParseLine(ctx, filename, line, srcdir, out);
    if (!error.empty()) return lumbra::MakeError(std::move(error));
  }
  return nullptr;
}

}  // namespace load
