/*
 * Decodes, classifies and splits UTF-8 text with utf8proc. DecodeRune is the base: trimming and
 * splitting step through their input by the length it sets, which is at least 1, so bad bytes
 * cannot stall a loop. The views that TrimSpace and Fields return point into the argument's
 * storage, which must outlive them.
 */
#include "pkg/golang/text.h"

#include <utf8proc.h>

namespace golang {

char32_t DecodeRune(std::string_view s, size_t* len) {
  utf8proc_int32_t r;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                        static_cast<utf8proc_ssize_t>(s.size()), &r);
  // utf8proc_iterate returns a negative count for an invalid sequence and 0 for empty input; both
  // end up here.
  if (n <= 0) {
    *len = 1;
    return 0xFFFD;
  }
  *len = static_cast<size_t>(n);
  return static_cast<char32_t>(r);
}

void AppendRune(std::string* out, char32_t r) {
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf);
  // Beyond U+10FFFF the encoder returns 0, so nothing is appended.
  out->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

namespace {

// The length of the white-space character that ends `s`, 0 if none.
size_t TrailingSpaceLength(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char last = static_cast<unsigned char>(s.back());
  if (last < 0x80) return IsSpace(last) ? 1 : 0;
  // Step back over continuation bytes to the start of the last sequence.
  size_t start = s.size() - 1;
  while (start > 0 && s.size() - start < 4 &&
         (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    start--;
  }
  size_t n;
  char32_t r = DecodeRune(s.substr(start), &n);
  // The decoded character must reach exactly to the end. In " \x80" the step back lands on the
  // space, whose length 1 leaves \x80 over; without this check that stray byte would be trimmed as
  // if it were the space.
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
  // `start` is npos while no field is open.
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
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace golang
