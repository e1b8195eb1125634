/*
 * Checks the character classes in two ways. A sweep over the code points compares IsSpace with
 * utf8proc's categories, and a table pins all three predicates at chosen characters, including the
 * edges of ranges.
 */
#include "pkg/base/unicode.h"

#include <utf8proc.h>

#include <gtest/gtest.h>

#include "pkg/base/utf8.h"

namespace lumbra {
namespace {

// Beyond Latin-1, Go's white space is exactly the space, line and paragraph
// separators.
TEST(IsSpace, MatchesTheSeparatorCategoriesBeyondLatin1) {
  // The sweep starts at 0x100 because the rule fails below it: tab and U+0085 are white space, yet
  // their category is control.
  for (char32_t r = 0x100; r <= kMaxRune; r++) {
    auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(r));
    bool separator = cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
                     cat == UTF8PROC_CATEGORY_ZP;
    // An assertion that stops at the first mismatch keeps one wrong range from printing a failure
    // for each code point. The cast prints the value as a number.
    ASSERT_EQ(IsSpace(r), separator) << static_cast<uint32_t>(r);
  }
}

// The three answers are independent: U+00A0 is space and graphic but not printable, and U+2028 is
// space only. 0x110000, one past the last code point, tests the range guard.
TEST(CharacterClasses, Table) {
  struct Case {
    char32_t r;
    bool space, print, graphic;
  } cases[] = {
      {' ', true, true, true},        {'\t', true, false, false},
      {'\v', true, false, false},     {'\f', true, false, false},
      {0x1C, false, false, false},    {0x7F, false, false, false},
      {'a', false, true, true},       {'~', false, true, true},
      {0x85, true, false, false},     {0xA0, true, false, true},
      {0xE9, false, true, true},      {0x1680, true, false, true},
      {0x2000, true, false, true},    {0x200A, true, false, true},
      {0x200B, false, false, false},  {0x2028, true, false, false},
      {0x2029, true, false, false},   {0x202F, true, false, true},
      {0x205F, true, false, true},    {0x3000, true, false, true},
      {0x0301, false, true, true},    // a combining mark
      {0xFEFF, false, false, false},  // a format character
      {0xE000, false, false, false},  // private use
      {kRuneError, false, true, true},
      {0x1F600, false, true, true},   {0x110000, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.r));
    EXPECT_EQ(IsSpace(c.r), c.space);
    EXPECT_EQ(IsPrint(c.r), c.print);
    EXPECT_EQ(IsGraphic(c.r), c.graphic);
  }
}

}  // namespace
}  // namespace lumbra
