// Character classes in Go's manner (its unicode package), for code points
// as DecodeRune returns them.
#ifndef LUMBRA_PKG_BASE_UNICODE_H_
#define LUMBRA_PKG_BASE_UNICODE_H_

namespace lumbra {

// White space: the ASCII blanks ("\t\n\v\f\r "), U+0085, U+00A0 and the
// other Unicode White_Space characters.
inline bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

namespace unicode_internal {

// IsPrint and IsGraphic beyond ASCII, looked up in the Unicode tables.
bool IsPrintBeyondAscii(char32_t r);
bool IsGraphicBeyondAscii(char32_t r);

}  // namespace unicode_internal

// Printable: letters, marks, numbers, punctuation and symbols (Unicode
// categories L, M, N, P and S), and the ASCII space but no other space.
// ASCII is decided inline: the quoting asks for every character.
inline bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return unicode_internal::IsPrintBeyondAscii(r);
}

// Graphic: what IsPrint accepts and every space separator (category Zs).
inline bool IsGraphic(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return unicode_internal::IsGraphicBeyondAscii(r);
}

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_UNICODE_H_
