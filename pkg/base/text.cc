/*
 * Trims and splits text by decoding one character at a time, so multi-byte white space counts as
 * well as ASCII blanks. Both functions return views into the caller's bytes, which must outlive
 * the results.
 */
#include "pkg/base/text.h"

#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"

namespace lumbra {

namespace {

// The length of the white-space character that ends `s`, 0 if none.
size_t TrailingSpaceLength(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char last = static_cast<unsigned char>(s.back());
  if (last < 0x80) return IsSpace(last) ? 1 : 0;
  // Step back over continuation bytes to the start of the last sequence.
  size_t start = s.size() - 1;
  // At most four bytes are looked at, the longest UTF-8 sequence. For "b" and U+3000 (E3 80 80),
  // start goes from 3 back to 1.
  while (start > 0 && s.size() - start < 4 &&
         (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    start--;
  }
  size_t n;
  char32_t r = DecodeRune(s.substr(start), &n);
  // The decoded character must end exactly at the end of the text. In C2 A0 80 the decode takes
  // two bytes of three, so the stray 80 hides the space before it.
  if (start + n != s.size()) return 0;
  return IsSpace(r) ? n : 0;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    size_t n;
    if (!IsSpace(DecodeRune(s, &n))) break;
    s.remove_prefix(n);
  }
  while (size_t n = TrailingSpaceLength(s)) s.remove_suffix(n);
  return s;
}

std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    size_t n;
    bool space = IsSpace(DecodeRune(s.substr(i), &n));
    if (space && start != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    // n is at least 1 here because the rest is not empty, so the walk ends even on bad bytes.
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace lumbra
