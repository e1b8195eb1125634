/*
 * Checks that joined parts keep their order and bytes, and that the result may replace its own
 * input.
 */
#include "pkg/base/concat.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumbra {
namespace {

TEST(Concat, PartsOfEveryKind) {
  std::string s = "mid";
  std::string_view v("a\0b", 3);  // a NUL inside is kept
  EXPECT_EQ(Concat(), "");
  EXPECT_EQ(Concat(""), "");
  EXPECT_EQ(Concat("'", s, "'"), "'mid'");
  // The explicit 6 keeps the literal from ending at its NUL.
  EXPECT_EQ(Concat(v, s), std::string("a\0bmid", 6));
  EXPECT_EQ(Concat(s, "", s), "midmid");
}

TEST(Concat, ResultIsNewEvenFromItsOwnParts) {
  std::string s = "ab";
  s = Concat(s, s);
  EXPECT_EQ(s, "abab");
}

}  // namespace
}  // namespace lumbra
