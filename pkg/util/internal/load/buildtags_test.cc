/*
 * Checks SplitBuildTags against a table of values, each with its expected tags or error message,
 * and GoflagsTags against whole GOFLAGS strings. The table is grouped by whether the value holds a
 * space, since that decides how quotes, tabs and commas are read.
 */
#include "pkg/util/internal/load/buildtags.h"

#include <gtest/gtest.h>

namespace load {
namespace {

TEST(BuildTagsTest, SplitsAsTheToolchainReadsTags) {
  struct Case {
    const char* value;
    std::vector<std::string> want;
    // nullptr when the split must succeed; otherwise the exact message, and `want` is not
    // compared.
    const char* error;
  };
  const Case cases[] = {
      {"", {}, nullptr},
      {"a", {"a"}, nullptr},
      {"a,b,,c,", {"a", "b", "c"}, nullptr},
      // Without a space, quotes and tabs are part of the tags.
      {"a,\"b\"", {"a", "\"b\""}, nullptr},
      {"a\tb", {"a\tb"}, nullptr},
      // With a space: fields, quotes only where a field begins.
      {" a  b\tc\n", {"a", "b", "c"}, nullptr},
      {"a, b", {"a,", "b"}, nullptr},
      {"'a b'c \"d e\"", {"a b", "c", "d e"}, nullptr},
      {"x'a b'", {"x'a", "b'"}, nullptr},
      {"'' b", {"", "b"}, nullptr},
      {"a 'b", {}, "unterminated ' string"},
      {"a \"b", {}, "unterminated \" string"},
  };
  for (const Case& c : cases) {
    lumbra::Result<std::vector<std::string>> r = SplitBuildTags(c.value);
    if (c.error != nullptr) {
      // ASSERT stops the test here, since the next line dereferences the error.
      ASSERT_FALSE(r.ok()) << c.value;
      EXPECT_EQ(r.error->Message(), c.error) << c.value;
    } else {
      ASSERT_TRUE(r.ok()) << c.value;
      EXPECT_EQ(r.value, c.want) << c.value;
    }
  }
}

TEST(BuildTagsTest, GoflagsGivesTheLastTagsEntry) {
  EXPECT_EQ(GoflagsTags(""), std::nullopt);
  EXPECT_EQ(GoflagsTags("-x -mod=vendor"), std::nullopt);
  EXPECT_EQ(GoflagsTags("-tags"), std::nullopt);
  // The first entry lacks the dash, and in the second "tags" is not followed directly by "=".
  EXPECT_EQ(GoflagsTags("tags=a -tagsx=b"), std::nullopt);
  EXPECT_EQ(GoflagsTags("-tags=a"), "a");
  EXPECT_EQ(GoflagsTags("-tags=a\t--tags=b,c -x"), "b,c");
  EXPECT_EQ(GoflagsTags("-tags=a -tags="), "");
}

}  // namespace
}  // namespace load
