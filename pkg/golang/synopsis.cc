#include "pkg/golang/synopsis.h"

#include <utf8proc.h>

#include "pkg/base/utf8.h"

namespace golang {

namespace {

using lumbra::DecodeRune;

bool IsBlank(char32_t r) {
  return r == ' ' || r == '\t' || r == '\n' || r == '\r';
}

bool IsUpper(char32_t r) {
  return r != 0 && utf8proc_category(static_cast<utf8proc_int32_t>(r)) ==
                       UTF8PROC_CATEGORY_LU;
}

// The length of the first sentence of `text`: up to a period followed by a
// blank, unless the period follows a lone upper-case letter (an initial), or
// up to an ideographic full stop.
size_t FirstSentenceLength(std::string_view text) {
  char32_t before2 = 0, before1 = 0, prev = 0;  // the three previous runes
  size_t i = 0;
  while (i < text.size()) {
    size_t n;
    char32_t r = DecodeRune(text.substr(i), &n);
    if (IsBlank(r)) r = ' ';
    if (r == ' ' && prev == '.' && (!IsUpper(before1) || IsUpper(before2))) {
      return i;
    }
    if (prev == 0x3002 || prev == 0xFF0E) return i;  // 。 and ．
    before2 = before1;
    before1 = prev;
    prev = r;
    i += n;
  }
  return text.size();
}

// `s` with each run of blanks made one space, none at either end, and the
// quote pairs `` and '' made typographic quotes.
std::string Clean(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending_space = false;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (IsBlank(static_cast<unsigned char>(c))) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    if ((c == '`' || c == '\'') && i + 1 < s.size() && s[i + 1] == c) {
      out.append(c == '`' ? "\u201c" : "\u201d");
      i++;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// Whether `s`, in lower case, begins with `prefix` (lower-case ASCII).
bool HasLowerPrefix(std::string_view s, std::string_view prefix) {
  size_t i = 0;
  for (char p : prefix) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == p) {
      i++;
    } else if (p == 'i' && s.substr(i, 2) == "\xC4\xB0") {
      i += 2;  // U+0130, the one non-ASCII letter that lowers to ASCII here
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string Synopsis(std::string_view text) {
  std::string s = Clean(text.substr(0, FirstSentenceLength(text)));
  for (std::string_view notice : {"copyright", "all rights", "author"}) {
    if (HasLowerPrefix(s, notice)) return "";
  }
  return s;
}

}  // namespace golang
