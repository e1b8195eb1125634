/*
 * Tables of inputs and expected results pin down the lexical path rules, each row being one call
 * on a plain string with no directory tree behind it. EXPECT checks let the remaining rows run
 * after a mismatch, and the streamed input names the row that failed.
 */
#include "pkg/util/internal/load/importpath.h"

#include <gtest/gtest.h>

namespace load {
namespace {

TEST(ImportPathTest, CleanArgKeepsLeadingDotSlash) {
  struct Case { const char* in; const char* want; } cases[] = {
      {"", "."}, {".", "."}, {"./", "."}, {"./.", "."}, {"./a//b/", "./a/b"},
      {"./a/../b", "./b"}, {"./../x", "./../x"}, {"a//b/./c/", "a/b/c"},
      {"a/../..", ".."}, {"../a/", "../a"}, {"/x/../y", "/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanArg(c.in), c.want) << c.in;
}

// Rows whose two columns agree are canonical paths. "./../x" loses its "./" here, while CleanArg
// above keeps it.
TEST(ImportPathTest, CleanImportTellsCanonicalPaths) {
  struct Case { const char* in; const char* want; } cases[] = {
      {"a/b", "a/b"}, {"a//b", "a/b"}, {"a/b/", "a/b"}, {"./x", "./x"},
      {"./x/", "./x"}, {"./../x", "../x"}, {"../x", "../x"}, {"./..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanImport(c.in), c.want) << c.in;
}

TEST(ImportPathTest, LocalAndStandardForms) {
  for (const char* p : {".", "..", "./a", "../a"}) EXPECT_TRUE(IsLocalImport(p)) << p;
  // A dot element further in does not count, and the empty path is not local although CleanArg
  // turns it into ".".
  for (const char* p : {"", ".a", "..a", "a/./b", "/a"}) EXPECT_FALSE(IsLocalImport(p)) << p;
  // Dots after the first slash are ignored, so "vendor/golang.org/x/net" is judged by "vendor"
  // alone.
  for (const char* p : {"fmt", "net/http", "vendor/golang.org/x/net", "a/b.c"}) {
    EXPECT_TRUE(IsStandardImportPath(p)) << p;
  }
  for (const char* p : {"example.com", "github.com/a/b", "a.b/c"}) {
    EXPECT_FALSE(IsStandardImportPath(p)) << p;
  }
}

TEST(ImportPathTest, DirToImportPathReplacesUnsafeCharacters) {
  // Replacement goes by character, not byte: the two bytes C2 A0 give a single "_".
  struct Case { std::string in; std::string want; } cases[] = {
      {"/tmp/x", "_/tmp/x"},
      {"/a b/c:d", "_/a_b/c_d"},
      {"/keep+-.@_~/x", "_/keep+-.@_~/x"},
      {"/p!\"#$%&'()*,:;<=>?[\\]^`{|}", "_/p_________________________"},
      {"/caf\xc3\xa9", "_/caf\xc3\xa9"},  // graphic non-ASCII stays
      {"/bad\xff", "_/bad_"},              // an invalid byte is U+FFFD
      {"/nb\xc2\xa0sp", "_/nb_sp"},        // no-break space is white space
      {"/tab\tx", "_/tab_x"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirToImportPath(c.in), c.want) << c.in;
}

TEST(ImportPathTest, FindInternalAndVendorTakeTheLastElement) {
  // Indexes point at the element itself, not the slash before it: in "a/internal/b/internal/c" the
  // second "internal" starts at 13. -1 stands for an absent result, since 0 is a valid index.
  struct Case { const char* path; int internal; int vendor; } cases[] = {
      {"internal", 0, -1},
      {"internal/x", 0, -1},
      {"a/internal", 2, -1},
      {"a/internal/b/internal/c", 13, -1},
      {"a/internalx/b", -1, -1},
      {"vendor", -1, -1},
      {"vendor/x", -1, 0},
      {"a/vendor", -1, -1},
      {"a/vendor/b/vendor/c", -1, 11},
      {"x/vendor/internal/y", 9, 2},
  };
  for (const auto& c : cases) {
    auto i = FindInternal(c.path);
    EXPECT_EQ(i ? static_cast<int>(*i) : -1, c.internal) << c.path;
    auto v = FindVendor(c.path);
    EXPECT_EQ(v ? static_cast<int>(*v) : -1, c.vendor) << c.path;
  }
}

TEST(ImportPathTest, ToFoldEqualsForCaseVariants) {
  // Only equality between folded texts is checked, so the folded form itself may change.
  EXPECT_EQ(ToFold("Github.com/Foo/BAR"), ToFold("github.com/foo/bar"));
  EXPECT_EQ(ToFold("\xc3\x89t\xc3\xa9"), ToFold("\xc3\xa9T\xc3\x89"));  // Été / éTÉ
  // Guards against a fold that makes different paths equal.
  EXPECT_NE(ToFold("a/b"), ToFold("a/c"));
}

}  // namespace
}  // namespace load
