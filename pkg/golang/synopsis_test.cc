#include "pkg/golang/synopsis.h"

#include <gtest/gtest.h>

namespace golang {
namespace {

TEST(SynopsisTest, FirstSentence) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"", ""},
      {"   \n", ""},
      {"Package a does b. More.", "Package a does b."},
      {"Ends with period.", "Ends with period."},
      {"x.", "x."},
      {"No period at all", "No period at all"},
      {"a.b c. d", "a.b c."},          // a period inside a word goes on
      {"e.g. this", "e.g."},
      {"Ok.\n\nNext paragraph.", "Ok."},
      {"A.\nB", "A. B"},               // a line end after a lone capital
      {"x.)", "x.)"},
      {"(x.) y", "(x.) y"},
      {"x!  y", "x! y"},               // only periods end sentences
      // An initial (one upper-case letter before the period) goes on.
      {"P. Smith wrote this. Yes.", "P. Smith wrote this."},
      {"A. b", "A. b"},
      {"Mr.X. y", "Mr.X. y"},
      {"Dr. Who. x", "Dr."},
      {"ABC. Next", "ABC."},
      {"I.B.M. rocks. x", "I.B.M. rocks."},
      {"\xc3\x89" "A. b. c", "\xc3\x89" "A."},   // ÉA: two capitals
      {"a\xc3\x89. b", "a\xc3\x89. b"},          // aÉ: a lone capital
      // Ideographic full stops end a sentence without a following blank.
      {"\xe6\x97\xa5\xe6\x9c\xac\xe3\x80\x82\xe6\xac\xa1",
       "\xe6\x97\xa5\xe6\x9c\xac\xe3\x80\x82"},
      {"x\xef\xbc\x8ey", "x\xef\xbc\x8e"},
      // Blanks collapse; other white space stays as it is.
      {"Line one\nline two.\nthree", "Line one line two."},
      {"x\ty  \n z. w", "x y z."},
      {"x\r\ny. z", "x y."},
      {"x.\xc2\xa0y. z", "x.\xc2\xa0y."},
      {"tab\vsep  x", "tab\vsep x"},
      {"use ``quotes'' here. x", "use \u201cquotes\u201d here."},
      {"it's `code`", "it's `code`"},
      {"\xff. x", "\xff."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Synopsis(c.text), c.want) << c.text;
  }
}

TEST(SynopsisTest, NoticesGiveNothing) {
  const std::string notices[] = {
      "Copyright 2010 The Authors. All rights reserved.",
      "  copyright x",
      "COPYRIGHT",
      "All rights reserved",
      "ALL RIGHTS",
      "Authors: me",
      "author",
      "authority on x",
      "COPYR\xc4\xb0GHT x",  // U+0130 lowers to "i"
  };
  for (const auto& s : notices) {
    EXPECT_EQ(Synopsis(s), "") << s;
  }
  EXPECT_EQ(Synopsis("All rights"), "");
  EXPECT_EQ(Synopsis("All of it. Rights"), "All of it.");
  EXPECT_EQ(Synopsis("An author."), "An author.");
}

}  // namespace
}  // namespace golang
