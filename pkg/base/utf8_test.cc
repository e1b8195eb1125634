#include "pkg/base/utf8.h"

#include <utf8proc.h>

#include <gtest/gtest.h>

namespace lumbra {
namespace {

struct Decoded {
  char32_t rune;
  size_t size;
  bool operator==(const Decoded&) const = default;
};

Decoded Decode(std::string_view s) {
  size_t n = 99;
  char32_t r = DecodeRune(s, &n);
  return {r, n};
}

// What the C library of Unicode routines makes of the same bytes, in Go's
// terms: its error is a bad byte.
Decoded Reference(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  utf8proc_int32_t r;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                        static_cast<utf8proc_ssize_t>(s.size()), &r);
  if (n <= 0) return {kRuneError, 1};
  return {static_cast<char32_t>(r), static_cast<size_t>(n)};
}

TEST(DecodeRune, Boundaries) {
  struct Case {
    std::string_view in;
    Decoded want;
  } cases[] = {
      {"", {kRuneError, 0}},
      {std::string_view("\0", 1), {0, 1}},
      {"a", {'a', 1}},
      {"\x7f", {0x7F, 1}},
      {"\x80", {kRuneError, 1}},              // a continuation byte alone
      {"\xc0\x80", {kRuneError, 1}},          // overlong NUL
      {"\xc1\xbf", {kRuneError, 1}},          // overlong
      {"\xc2\x80", {0x80, 2}},
      {"\xdf\xbf", {0x7FF, 2}},
      {"\xc3", {kRuneError, 1}},              // cut short
      {"\xc3(", {kRuneError, 1}},
      {"\xe0\x9f\xbf", {kRuneError, 1}},      // overlong
      {"\xe0\xa0\x80", {0x800, 3}},
      {"\xed\x9f\xbf", {0xD7FF, 3}},
      {"\xed\xa0\x80", {kRuneError, 1}},      // surrogate
      {"\xed\xbf\xbf", {kRuneError, 1}},
      {"\xee\x80\x80", {0xE000, 3}},
      {"\xef\xbf\xbd", {kRuneError, 3}},      // a written U+FFFD
      {"\xef\xbf\xbf", {0xFFFF, 3}},
      {"\xe2\x82", {kRuneError, 1}},
      {"\xf0\x8f\xbf\xbf", {kRuneError, 1}},  // overlong
      {"\xf0\x90\x80\x80", {0x10000, 4}},
      {"\xf4\x8f\xbf\xbf", {0x10FFFF, 4}},
      {"\xf4\x90\x80\x80", {kRuneError, 1}},  // above U+10FFFF
      {"\xf5\x80\x80\x80", {kRuneError, 1}},
      {"\xf0\x9f\x98", {kRuneError, 1}},
      {"\xff", {kRuneError, 1}},
      {"\xc3\xa9x", {0xE9, 2}},  // only the first character is read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.in), c.want) << testing::PrintToString(std::string(c.in));
  }
}

// Every sequence of up to three bytes, and every four-byte one of each
// first byte with the ends of the continuation range, against the reference.
TEST(DecodeRune, AgreesWithReferenceOnAllShortSequences) {
  std::string s;
  for (unsigned a = 0; a < 256; a++) {
    s.assign(1, static_cast<char>(a));
    ASSERT_EQ(Decode(s), Reference(s)) << a;
    for (unsigned b = 0; b < 256; b++) {
      s.assign({static_cast<char>(a), static_cast<char>(b)});
      ASSERT_EQ(Decode(s), Reference(s)) << a << " " << b;
      if (a < 0xE0) continue;
      for (unsigned c = 0; c < 256; c++) {
        s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        ASSERT_EQ(Decode(s), Reference(s)) << a << " " << b << " " << c;
        if (a < 0xF0 || (c != 0x80 && c != 0xBF && c != 0x7F && c != 0xC0)) continue;
        for (unsigned d : {0x7Fu, 0x80u, 0xBFu, 0xC0u}) {
          s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                    static_cast<char>(d)});
          ASSERT_EQ(Decode(s), Reference(s)) << a << " " << b << " " << c << " " << d;
        }
      }
    }
  }
}

TEST(AppendRune, RoundTripsEveryCodePoint) {
  std::string s;
  for (char32_t r = 0; r <= kMaxRune; r++) {
    if (r >= 0xD800 && r <= 0xDFFF) continue;
    s.clear();
    AppendRune(&s, r);
    ASSERT_EQ(Decode(s), (Decoded{r, s.size()})) << static_cast<uint32_t>(r);
  }
}

TEST(AppendRune, WritesInvalidValuesAsReplacement) {
  for (char32_t r : {U'\xD800', U'\xDFFF', U'\x110000', U'\xFFFFFFFF'}) {
    std::string s = "x";
    AppendRune(&s, r);
    EXPECT_EQ(s, "x\xef\xbf\xbd") << static_cast<uint32_t>(r);
  }
}

}  // namespace
}  // namespace lumbra
