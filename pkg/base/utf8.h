// UTF-8 decoding and encoding in Go's manner: a byte that begins no valid
// sequence reads as U+FFFD of length 1, so that any byte string can be
// walked character by character and nothing is skipped or lost.
//
// Everything here is inline: the decoder sits in the innermost loops of the
// scanner, the quoting and the JSON writer, where ASCII is by far the most
// common case and costs one comparison.
#ifndef LUMBRA_PKG_BASE_UTF8_H_
#define LUMBRA_PKG_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbra {

// The replacement character: what a bad byte decodes to.
inline constexpr char32_t kRuneError = 0xFFFD;

// The largest code point.
inline constexpr char32_t kMaxRune = 0x10FFFF;

namespace utf8_internal {

// Whether `b` is a continuation byte (10xxxxxx).
inline bool IsContinuation(unsigned b) { return (b & 0xC0) == 0x80; }

// DecodeRune for anything but a leading ASCII byte. The ranges of the second
// byte rule out overlong forms, surrogates and code points above U+10FFFF.
inline char32_t DecodeMultiByte(std::string_view s, size_t* size) {
  const size_t n = s.size();
  if (n == 0) {
    *size = 0;
    return kRuneError;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned c0 = p[0];
  *size = 1;
  if (c0 < 0x80) return c0;
  if (c0 < 0xE0) {
    if (c0 < 0xC2 || n < 2 || !IsContinuation(p[1])) return kRuneError;
    *size = 2;
    return (c0 & 0x1F) << 6 | (p[1] & 0x3F);
  }
  if (c0 < 0xF0) {
    const unsigned lo = c0 == 0xE0 ? 0xA0 : 0x80, hi = c0 == 0xED ? 0x9F : 0xBF;
    if (n < 3 || p[1] < lo || p[1] > hi || !IsContinuation(p[2])) return kRuneError;
    *size = 3;
    return (c0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  }
  if (c0 > 0xF4) return kRuneError;
  const unsigned lo = c0 == 0xF0 ? 0x90 : 0x80, hi = c0 == 0xF4 ? 0x8F : 0xBF;
  if (n < 4 || p[1] < lo || p[1] > hi || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
    return kRuneError;
  }
  *size = 4;
  return (c0 & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

}  // namespace utf8_internal

// Decodes the character at the start of `s` and sets `*size` to the number
// of bytes it takes. A byte that begins no valid sequence (a continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF, a
// sequence cut short) reads as kRuneError of size 1; an empty `s` as
// kRuneError of size 0. A written U+FFFD is kRuneError of size 3, so
// `r == kRuneError && *size == 1` tells a bad byte.
inline char32_t DecodeRune(std::string_view s, size_t* size) {
  if (!s.empty() && static_cast<unsigned char>(s[0]) < 0x80) [[likely]] {
    *size = 1;
    return static_cast<unsigned char>(s[0]);
  }
  return utf8_internal::DecodeMultiByte(s, size);
}

// Appends the UTF-8 encoding of `r`; a surrogate or a value above kMaxRune
// is written as kRuneError.
inline void AppendRune(std::string* out, char32_t r) {
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
    return;
  }
  if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  char buf[4];
  size_t n;
  if (r < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (r >> 6));
    n = 2;
  } else if (r < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (r >> 12));
    buf[1] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (r >> 18));
    buf[1] = static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    n = 4;
  }
  buf[n - 1] = static_cast<char>(0x80 | (r & 0x3F));
  out->append(buf, n);
}

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_UTF8_H_
