/*
 * Checks decoding of valid, bad and truncated sequences, and that trimming and splitting follow
 * the same notion of white space.
 */
#include "pkg/golang/text.h"

#include <gtest/gtest.h>

namespace golang {
namespace {

TEST(Text, DecodeReadsBadBytesAsReplacement) {
  size_t n;
  EXPECT_EQ(DecodeRune("\xc3\xa9x", &n), U'\u00e9');
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(DecodeRune("\xff", &n), U'\ufffd');
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(DecodeRune("\xe2\x82", &n), U'\ufffd');  // truncated
  // One byte is consumed, not two, so a caller would next decode the \x82 by itself.
  EXPECT_EQ(n, 1u);
  std::string s;
  AppendRune(&s, U'\u3000');
  EXPECT_EQ(s, "\xe3\x80\x80");
}

TEST(Text, TrimAndSplitAtGoWhiteSpace) {
  EXPECT_EQ(TrimSpace(" \t\u00a0a b\u3000\n"), "a b");
  EXPECT_EQ(TrimSpace("\u200b x"), "\u200b x");  // U+200B is no white space
  EXPECT_EQ(TrimSpace("a\xff"), "a\xff");           // a stray byte is kept
  // The loop at the front already empties the view.
  EXPECT_EQ(TrimSpace("\u2028"), "");
  EXPECT_EQ(Fields("  a\u0085b\v c  "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(Fields(" \u2000 ").empty());
}

}  // namespace
}  // namespace golang
