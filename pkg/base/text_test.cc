#include "pkg/base/text.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(Text, TrimAndSplitAtGoWhiteSpace) {
  EXPECT_EQ(TrimSpace(" \t\u00a0a b\u3000\n"), "a b");
  EXPECT_EQ(TrimSpace("\u200b x"), "\u200b x");  // U+200B is no white space
  EXPECT_EQ(TrimSpace("a\xff"), "a\xff");           // a stray byte is kept
  EXPECT_EQ(TrimSpace("\u2028"), "");
  EXPECT_EQ(Fields("  a\u0085b\v c  "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(Fields(" \u2000 ").empty());
}

}  // namespace
}  // namespace lumbra
