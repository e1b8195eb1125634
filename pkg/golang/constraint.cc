/*
 * Decides whether a Go source file belongs to a build, from its name and from the constraints in
 * its leading comments. Both kinds of check end in BuildContext::MatchTag, which says whether one
 * tag holds for the target system, architecture, release and options. EvalHeader gathers the
 * header lines and picks the syntax: from release 17 on, a //go:build line overrides any +build
 * lines, and before that only the +build lines count. Old-style lines are matched by splitting on
 * spaces and commas, while //go:build expressions go through a small tokenizer and an evaluator
 * with its own stack.
 */
#include "pkg/golang/constraint.h"

#include <utf8proc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pkg/base/text.h"
#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"

namespace golang {

namespace {

// Names that act as a constraint when they end a file name. A name absent here and from kKnownArch
// is an ordinary word there: "x_unix.go" is unconstrained, although "unix" works as a tag.
constexpr std::string_view kKnownOS[] = {
    "aix",   "android", "darwin",  "dragonfly", "freebsd", "hurd",
    "illumos", "ios",   "js",      "linux",     "nacl",    "netbsd",
    "openbsd", "plan9", "solaris", "windows",   "zos"};

constexpr std::string_view kKnownArch[] = {
    "386",     "amd64",       "amd64p32", "arm",      "armbe",  "arm64",
    "arm64be", "loong64",     "mips",     "mipsle",   "mips64", "mips64le",
    "mips64p32", "mips64p32le", "ppc",    "ppc64",    "ppc64le", "riscv",
    "riscv64", "s390",        "s390x",    "sparc",    "sparc64", "wasm"};

// Systems for which the "unix" tag holds. Of the systems in kKnownOS, js, nacl, plan9, windows and
// zos are left out.
constexpr std::string_view kUnixOS[] = {
    "aix",     "android", "darwin", "dragonfly", "freebsd", "hurd",
    "illumos", "ios",     "linux",  "netbsd",    "openbsd", "solaris"};

// The first release that knows wasip1 as a system.
constexpr int kWasip1Release = 21;

template <size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view s) {
  for (std::string_view e : list) {
    if (e == s) return true;
  }
  return false;
}

bool IsKnownOS(const BuildContext& ctx, std::string_view s) {
  // Before that release "x_wasip1.go" is an ordinary name and is built everywhere; from it on the
  // suffix restricts the file.
  return Contains(kKnownOS, s) || (s == "wasip1" && ctx.release >= kWasip1Release);
}

bool IsLetterOrDigit(char32_t r) {
  if (r < 0x80) {
    return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') ||
           (r >= '0' && r <= '9');
  }
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(r));
  // The range test relies on utf8proc numbering the letter categories consecutively, from LU to
  // LO. Decimal digits are a separate category.
  return (cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) ||
         cat == UTF8PROC_CATEGORY_ND;
}

bool IsTagChar(char32_t r) { return IsLetterOrDigit(r) || r == '_' || r == '.'; }

// One term of an old-style expression without commas: a tag, optionally
// negated once. A tag with characters other than letters, digits, "_" and
// "." never holds.
bool MatchTerm(const BuildContext& ctx, std::string_view term) {
  bool negate = false;
  if (!term.empty() && term[0] == '!') {
    // A lone "!" and a double "!!" fail outright, before any negation can turn them into a match.
    if (term.size() == 1 || term[1] == '!') return false;
    negate = true;
    term.remove_prefix(1);
  }
  bool valid = !term.empty();
  for (size_t i = 0; valid && i < term.size();) {
    size_t n;
    valid = IsTagChar(lumbra::DecodeRune(term.substr(i), &n));
    i += n;
  }
  bool holds = valid && ctx.MatchTag(term);
  // Negation applies after the validity check, so a negated tag with a bad character holds.
  return negate ? !holds : holds;
}

// A comma-separated conjunction of terms.
bool MatchConjunction(const BuildContext& ctx, std::string_view option) {
  while (true) {
    size_t comma = option.find(',');
    // Every term must hold. An empty one, as in "linux,,386", fails the whole option.
    if (!MatchTerm(ctx, option.substr(0, comma))) return false;
    if (comma == std::string_view::npos) return true;
    option.remove_prefix(comma + 1);
  }
}

// Evaluates a //go:build expression (! && || and parentheses) without
// recursion, so no nesting depth can exhaust the stack. On a syntax error
// returns false and sets `*error` to the message.
class BuildExprEvaluator {
 public:
  BuildExprEvaluator(const BuildContext& ctx, std::string_view text)
      : ctx_(ctx), text_(text) {}

  // Reads tokens in two alternating states, expecting an operand or expecting an operator. "&&"
  // binds tighter than "||" because each frame folds its finished conjunction into or_value only
  // at "||" or at the end. For "a && !(b || c)" with a and c true and b false, the group gives
  // true, the stored negation makes it false, and so the result is false. Tokens are still read
  // once the outcome is settled, so later syntax errors are reported.
  bool Eval(std::string* error) {
    frames_.push_back(Frame{});
    bool expect_operand = true;
    bool negate = false;
    while (true) {
      Token tok;
      if (!Next(&tok, error)) return false;
      Frame& f = frames_.back();
      if (expect_operand) {
        switch (tok.kind) {
          case kNot:
            if (negate) return Fail(error, "double negation not allowed");
            negate = true;
            continue;
          case kOpen:
            // Must be stored before the push below, which may reallocate frames_ and leave f
            // dangling. The local flag is then cleared so that the group's first operand is not
            // negated too.
            f.negate_group = negate;  // kept by the enclosing frame
            negate = false;
            frames_.push_back(Frame{});
            continue;
          case kTag:
            // Comparing with != flips the tag's value exactly when a "!" came before it.
            f.and_value = f.and_value && (ctx_.MatchTag(tok.text) != negate);
            negate = false;
            expect_operand = false;
            continue;
          case kEnd:
            return Fail(error, frames_.size() > 1
                                   ? "missing close paren"
                                   : "unexpected end of expression");
          default:
            return Fail(error, "unexpected token " + std::string(tok.text));
        }
      }
      switch (tok.kind) {
        case kAnd:
          expect_operand = true;
          continue;
        case kOr:
          f.or_value = f.or_value || f.and_value;
          // True is the neutral start for the next conjunction.
          f.and_value = true;
          expect_operand = true;
          continue;
        case kClose: {
          if (frames_.size() == 1) return Fail(error, "unexpected token )");
          // The value is read before the pop destroys the frame f refers to. The closed group then
          // acts as one operand of its parent, so an operator is still expected next.
          bool v = f.or_value || f.and_value;
          frames_.pop_back();
          Frame& parent = frames_.back();
          parent.and_value = parent.and_value && (v != parent.negate_group);
          continue;
        }
        case kEnd:
          if (frames_.size() > 1) return Fail(error, "missing close paren");
          return f.or_value || f.and_value;
        default:
          if (frames_.size() > 1) return Fail(error, "missing close paren");
          return Fail(error, "unexpected token " + std::string(tok.text));
      }
    }
  }

 private:
  enum Kind { kEnd, kTag, kNot, kAnd, kOr, kOpen, kClose };
  struct Token {
    Kind kind = kEnd;
    std::string_view text;
  };
  // One parenthesised group (or the whole expression) being evaluated: the
  // disjunction so far, the conjunction being built, and whether the group
  // opened inside it is negated.
  struct Frame {
    bool or_value = false;
    bool and_value = true;
    bool negate_group = false;
  };

  // Returns false so that callers can report and leave in one statement. A false from Eval is
  // therefore ambiguous until the error string is examined.
  static bool Fail(std::string* error, std::string msg) {
    *error = std::move(msg);
    return false;
  }

  // Yields the next token, or fails on a character that starts none. Token text views the
  // expression's buffer. At the end it yields kEnd without moving, leaving the evaluator to judge
  // whether the expression may stop there.
  bool Next(Token* tok, std::string* error) {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
      pos_++;
    }
    if (pos_ == text_.size()) {
      *tok = Token{kEnd, ""};
      return true;
    }
    std::string_view rest = text_.substr(pos_);
    auto take = [&](Kind kind, size_t n) {
      *tok = Token{kind, rest.substr(0, n)};
      pos_ += n;
      return true;
    };
    switch (rest[0]) {
      case '(': return take(kOpen, 1);
      case ')': return take(kClose, 1);
      case '!': return take(kNot, 1);
      case '&':
        // A single "&" or "|" falls out of the switch to the syntax error below.
        if (rest.size() > 1 && rest[1] == '&') return take(kAnd, 2);
        break;
      case '|':
        if (rest.size() > 1 && rest[1] == '|') return take(kOr, 2);
        break;
      default: {
        size_t n = 0;
        while (n < rest.size()) {
          size_t len;
          if (!IsTagChar(lumbra::DecodeRune(rest.substr(n), &len))) break;
          n += len;
        }
        if (n > 0) return take(kTag, n);
      }
    }
    // Decodes a full character so that the message shows a multibyte one whole instead of its
    // first byte.
    size_t len;
    char32_t r = lumbra::DecodeRune(rest, &len);
    std::string ch;
    lumbra::AppendRune(&ch, r);
    return Fail(error, "invalid syntax at " + ch);
  }

  const BuildContext& ctx_;
  std::string_view text_;
  size_t pos_ = 0;
  std::vector<Frame> frames_;
};

// Splits the next line off `*rest`.
std::string_view NextLine(std::string_view* rest) {
  size_t nl = rest->find('\n');
  std::string_view line = rest->substr(0, nl);
  // A last line without a newline consumes everything, which lets loops on a non-empty rest
  // finish.
  rest->remove_prefix(nl == std::string_view::npos ? rest->size() : nl + 1);
  return line;
}

// The lines of the leading run of line comments and blank lines that ends
// with a blank line: where "// +build" lines count.
std::vector<std::string_view> PlusBuildBlock(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t end = 0;  // lines up to the last blank one
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = lumbra::TrimSpace(NextLine(&rest));
    if (line.empty()) {
      // The extra one counts this blank line itself, which is pushed just below. For "// +build
      // linux", a blank line, "// Package p" and "package p", end is 2 and the package comment is
      // cut off by the resize.
      end = lines.size() + 1;
    } else if (line.substr(0, 2) != "//") {
      break;
    }
    lines.push_back(line);
  }
  lines.resize(end);
  return lines;
}

// The trimmed line comments that begin their lines in the leading comments
// of the file (line and block comments, blank lines) before its first token.
std::vector<std::string_view> LeadingLineComments(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  bool line_start = true;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      line_start = true;
      i++;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      i++;
    } else if (text.compare(i, 2, "//") == 0) {
      size_t nl = text.find('\n', i);
      if (nl == std::string_view::npos) nl = text.size();
      if (line_start) out.push_back(lumbra::TrimSpace(text.substr(i, nl - i)));
      // Stops on the newline, not past it, so that the next round sets line_start again.
      i = nl;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t close = text.find("*/", i + 2);
      // An unterminated block comment ends the scan, keeping the comments found so far.
      if (close == std::string_view::npos) break;
      i = close + 2;
      line_start = false;
    } else {
      break;
    }
  }
  return out;
}

// Whether `line` (trimmed) is a //go:build line; sets `*expr` to its
// expression.
bool IsGoBuildLine(std::string_view line, std::string_view* expr) {
  constexpr std::string_view kPrefix = "//go:build";
  if (line.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view rest = line.substr(kPrefix.size());
  if (!rest.empty()) {
    size_t n;
    // Requires a space after the prefix, so "//go:buildx" is not taken. A bare "//go:build" is
    // accepted with an empty expression, which the evaluator then reports as an error.
    if (!lumbra::IsSpace(lumbra::DecodeRune(rest, &n))) return false;
  }
  *expr = lumbra::TrimSpace(rest);
  return true;
}

constexpr std::string_view kBinaryOnly = "//go:binary-only-package";
constexpr int kGoBuildRelease = 17;  // first release that reads //go:build
constexpr std::string_view kExperimentPrefix = "goexperiment.";

}  // namespace

bool BuildContext::MatchTag(std::string_view tag) const {
  if (tag.empty()) return false;
  if (tag == goos || tag == goarch || tag == "gc") return true;
  if (cgo_enabled && tag == "cgo") return true;
  // These implications run one way: building for android satisfies "linux", but building for linux
  // does not satisfy "android".
  if (goos == "android" && tag == "linux") return true;
  if (goos == "illumos" && tag == "solaris") return true;
  if (goos == "ios" && tag == "darwin") return true;
  if (release >= 19 && tag == "unix" && Contains(kUnixOS, goos)) return true;
  // Tags given explicitly are tried before the experiment and release rules, so they can satisfy
  // names those rules would reject.
  if (std::find(build_tags.begin(), build_tags.end(), tag) != build_tags.end()) return true;
  // Rewritten so that the block below answers it from the experiments list.
  if (release >= 19 && tag == "boringcrypto") tag = "goexperiment.boringcrypto";
  if (tag.starts_with(kExperimentPrefix)) {
    tag.remove_prefix(kExperimentPrefix.size());
    return std::find(experiments.begin(), experiments.end(), tag) != experiments.end();
  }
  if (std::find(arch_features.begin(), arch_features.end(), tag) != arch_features.end()) {
    return true;
  }
  if (tag.size() > 4 && tag.substr(0, 4) == "go1.") {
    std::string_view digits = tag.substr(4);
    // The size test above guarantees a first digit. Leading zeros are refused, and at most four
    // digits keeps n at 9999 or less, so it cannot overflow.
    if (digits[0] == '0' || digits.size() > 4) return false;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    // A release tag holds for its own release and all later ones: with release 21, "go1.20" and
    // "go1.21" hold and "go1.22" does not.
    return n >= 1 && n <= release;
  }
  return false;
}

// Reads constraints from the end of the name. "x_linux_amd64_test.go" loses its extension and
// "test", then needs both linux and amd64. "linux.go" has no underscore and matches everywhere,
// and "x_linux_foo.go" does too, because its last part is not a known name.
bool MatchFileName(const BuildContext& ctx, std::string_view name) {
  name = name.substr(0, name.find('.'));
  size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return true;
  // The part before the first "_" never counts.
  std::vector<std::string_view> parts;
  std::string_view rest = name.substr(underscore + 1);
  while (true) {
    size_t u = rest.find('_');
    parts.push_back(rest.substr(0, u));
    if (u == std::string_view::npos) break;
    rest.remove_prefix(u + 1);
  }
  // May leave parts empty, as for "a_test.go", hence the checks on n below.
  if (parts.back() == "test") parts.pop_back();
  size_t n = parts.size();
  // Only system followed by architecture counts as a pair. In "x_amd64_linux" just the last part
  // is considered.
  if (n >= 2 && IsKnownOS(ctx, parts[n - 2]) &&
      Contains(kKnownArch, parts[n - 1])) {
    return ctx.MatchTag(parts[n - 2]) && ctx.MatchTag(parts[n - 1]);
  }
  if (n >= 1 &&
      (IsKnownOS(ctx, parts[n - 1]) || Contains(kKnownArch, parts[n - 1]))) {
    return ctx.MatchTag(parts[n - 1]);
  }
  return true;
}

// One matching option is enough, and an expression without options does not match.
bool MatchPlusBuildExpr(const BuildContext& ctx, std::string_view expr) {
  for (std::string_view option : lumbra::Fields(expr)) {
    if (MatchConjunction(ctx, option)) return true;
  }
  return false;
}

bool MatchGoBuildExpr(const BuildContext& ctx, std::string_view expr) {
  std::string error;
  // A malformed expression counts as not matching and its message is dropped; EvalHeader is the
  // path that reports it.
  return BuildExprEvaluator(ctx, expr).Eval(&error) && error.empty();
}

HeaderConstraints EvalHeader(const BuildContext& ctx, std::string_view text) {
  HeaderConstraints result;
  bool modern = ctx.release >= kGoBuildRelease;
  // A UTF-8 byte order mark would keep the first line from starting with "//", hiding the
  // constraints after it.
  if (modern && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::vector<std::string_view> block = PlusBuildBlock(text);
  bool plus_build_ok = true;
  for (std::string_view line : block) {
    if (line.substr(0, 2) != "//") continue;
    if (!modern && line == kBinaryOnly) result.binary_only = true;
    std::string_view body = lumbra::TrimSpace(line.substr(2));
    if (body.empty() || body[0] != '+') continue;
    std::vector<std::string_view> fields = lumbra::Fields(body);
    if (fields[0] != "+build") continue;
    fields.erase(fields.begin());
    // Options on one line are alternatives, while separate lines must all hold. "linux,386 darwin"
    // on one line and "!cgo" on the next means ((linux and 386) or darwin) and not cgo. A line
    // with no options fails.
    bool ok = false;
    for (std::string_view option : fields) {
      if (MatchConjunction(ctx, option)) ok = true;
    }
    if (!ok) plus_build_ok = false;
  }
  if (!modern) {
    result.should_build = plus_build_ok;
    return result;
  }

  std::string_view go_build;
  bool seen_go_build = false;
  for (std::string_view line : LeadingLineComments(text)) {
    if (line == kBinaryOnly) result.binary_only = true;
    std::string_view expr;
    if (!IsGoBuildLine(line, &expr)) continue;
    // A second line is refused before either expression is evaluated, even if the two are
    // identical.
    if (seen_go_build) {
      result.error = "multiple //go:build comments";
      return result;
    }
    seen_go_build = true;
    go_build = expr;
  }
  // Without a //go:build line the +build result worked out above still decides.
  if (!seen_go_build) {
    result.should_build = plus_build_ok;
    return result;
  }
  std::string error;
  bool ok = BuildExprEvaluator(ctx, go_build).Eval(&error);
  // The error string, not the returned bool, separates a malformed expression from one that is
  // simply false.
  if (!error.empty()) {
    result.error = "parsing //go:build line: " + error;
    return result;
  }
  result.should_build = ok;
  return result;
}

}  // namespace golang
