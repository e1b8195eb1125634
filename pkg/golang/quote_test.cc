/*
 * Table-driven tests that hold Quote and Unquote to Go's rules byte for byte. One table maps raw
 * texts to their quoted form, a second maps literals to their value, or to nullopt where they must
 * be rejected, and a last test feeds Quote's output back into Unquote. Failure messages print the
 * quoted form, so a failing case can be recognised even when it holds control or stray bytes.
 */
#include "pkg/golang/quote.h"

#include <gtest/gtest.h>

namespace golang {
namespace {

// Both fields are std::string, so a case with a NUL byte must be built with an explicit length; a
// plain literal would end at the first NUL.
struct QuoteCase {
  std::string in;
  std::string want;
};

// The malformed UTF-8 rows fix how far decoding moves after a bad byte. In "\xc3(" the lead byte
// lacks its continuation byte, so it alone is escaped and '(' comes out as itself.
TEST(QuoteTest, EscapesLikeGo) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x01\x1f", 3), R"("\x00\x01\x1f")"},
      {"\x7f", R"("\u007f")"},                     // DEL is not printable
      {"\xff", R"("\xff")"},                       // stray byte
      {"\xc3", R"("\xc3")"},                       // truncated sequence
      {"\xc3(", R"("\xc3(")"},                     // decoding resumes
      {"\xc0\x80", R"("\xc0\x80")"},               // overlong form
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},       // surrogate as bytes
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      {"\u00e9t\u00e9", "\"\u00e9t\u00e9\""},      // letters stay
      {"\ufffd", "\"\ufffd\""},                    // a symbol, printable
      {"\U0001F600", "\"\U0001F600\""},
      {"\u00a0", R"("\u00a0")"},                   // non-ASCII space
      {"\u3000", R"("\u3000")"},
      {"\u2028", R"("\u2028")"},
      {"\u200b", R"("\u200b")"},                   // format character
      {"\u00ad", R"("\u00ad")"},
      {"\ue000", R"("\ue000")"},                   // private use
      {"\u0378", R"("\u0378")"},                   // unassigned
      {"\U000e0001", R"("\U000e0001")"},
      {"\U0010ffff", R"("\U0010ffff")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.in), c.want) << c.want;
  }
}

struct UnquoteCase {
  std::string literal;
  std::optional<std::string> want;
};

TEST(UnquoteTest, InterpretedAndRawLiterals) {
  const UnquoteCase cases[] = {
      {R"("")", ""},
      {"``", ""},
      {R"("abc")", "abc"},
      {R"("\a\b\f\n\r\t\v\\\"")", "\a\b\f\n\r\t\v\\\""},
      {R"("\x41\101\u00e9\U0001F600")", "AA\u00e9\U0001F600"},
      {R"("\377\xff")", "\xff\xff"},
      {"\"a\rb\"", "a\rb"},
      {std::string("\"\x00\"", 3), std::string("\x00", 1)},
      {"\"a\xff\"", "a\ufffd"},  // a stray byte reads as U+FFFD
      {"`a\xff`", "a\xff"},      // but not in a raw literal
      {"`a\r\nb\\n`", "a\nb\\n"},
      // Invalid literals.
      {R"(")", std::nullopt},
      {R"("\")", std::nullopt},
      {R"("\'")", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"("\x4")", std::nullopt},
      {R"("\08")", std::nullopt},
      {R"("\400")", std::nullopt},
      {R"("\ud800")", std::nullopt},
      {R"("\U00110000")", std::nullopt},
      {"\"a\nb\"", std::nullopt},
      {R"("a"b")", std::nullopt},
      {"`a`b`", std::nullopt},
      {R"("abc`)", std::nullopt},
      {"abc", std::nullopt},
      {"'", std::nullopt},
      {"\"abc'", std::nullopt},
      // Rune literals give the text of their one character.
      {"'a'", "a"},
      {"''", ""},
      {R"('\'')", "'"},
      {R"('"')", "\""},
      {"'`'", "`"},
      {"'\u00e9'", "\u00e9"},
      {R"('\u00e9')", "\u00e9"},
      {R"('\xff')", "\xff"},
      {R"('\377')", "\xff"},
      {R"('\n')", "\n"},
      {"'\xff'", "\ufffd"},
      {std::string("'\x00'", 3), std::string("\x00", 1)},
      {R"('\"')", std::nullopt},
      {"'ab'", std::nullopt},
      {R"('\na')", std::nullopt},
      {"'\n'", std::nullopt},
      {"'''", std::nullopt},
      {R"('\400')", std::nullopt},
      {R"('\ud800')", std::nullopt},
  };
  for (const auto& c : cases) {
    // Quote only formats the message here; the comparison does not depend on it.
    EXPECT_EQ(Unquote(c.literal), c.want) << Quote(c.literal);
  }
}

TEST(UnquoteTest, RoundTripsQuote) {
  const std::string texts[] = {"", "a\"\\b", std::string("\x00\x7f\n", 3),
                               "\xff\xfe", "\u00a0\u2028\U0010ffff",
                               "\u00e9\U0001F600"};
  for (const auto& s : texts) {
    // An optional equals a plain string only when it holds that value, so a nullopt from Unquote
    // fails the test too, even for the empty text.
    EXPECT_EQ(Unquote(Quote(s)), s) << Quote(s);
  }
}

}  // namespace
}  // namespace golang
