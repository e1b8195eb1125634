#include "pkg/util/internal/load/header.h"

#include <fcntl.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "pkg/util/internal/load/header_testing.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

using namespace std::string_literals;

constexpr char kWhole[] = "<whole>";

struct Case {
  std::string in;
  std::string want;  // the text read, or kWhole for the whole input
  std::string error = "";
};

void Check(const Case& c, Header (*read)(std::string_view)) {
  Header h = read(c.in);
  EXPECT_EQ(h.error, c.error) << testing::PrintToString(c.in);
  if (!c.error.empty()) return;
  EXPECT_EQ(h.data, c.want == kWhole ? c.in : c.want) << testing::PrintToString(c.in);
}

TEST(HeaderTest, GoHeadStopsAfterImports) {
  const Case cases[] = {
      // The head ends before the first token that is not part of it.
      {"package p\nimport \"fmt\"\nfunc main() {}\n", "package p\nimport \"fmt\"\n"},
      {"package p\nimport \"fmt\" \"os\"\n", "package p\nimport \"fmt\" "},
      {"package p\nimport \"fmt\" x\nfunc f() {}\n", "package p\nimport \"fmt\" "},
      {"package p; import \"fmt\"; import \"os\"\nfunc f(\n",
       "package p; import \"fmt\"; import \"os\"\n"},
      {"package p /* c */ // x\n/* y */ import . \"a\"; import _ `b`\nconst x = 1",
       "package p /* c */ // x\n/* y */ import . \"a\"; import _ `b`\n"},
      {"// Doc.\n\n//go:build linux\n\npackage p\n\nimport (\n\tf \"fmt\"\n\t\"os\"\n)\n\nvar x",
       "// Doc.\n\n//go:build linux\n\npackage p\n\nimport (\n\tf \"fmt\"\n\t\"os\"\n)\n\n"},
      {"package p\nimport \"a\\\"b\"\ntype T int", "package p\nimport \"a\\\"b\"\n"},
      {"package p\nimport `a\nb`\ntype T int", "package p\nimport `a\nb`\n"},
      {"package p\n\f import \"a\" \"b\"\n", "package p\n\f import \"a\" "},
      {"package p\n\v import \"a\"\n", "package p\n"},
      {"package p\nimport \"a\"\nvar x = 1\n\x00"s, "package p\nimport \"a\"\n"},
      // Input that ends inside or right after the head is read whole.
      {"package p", kWhole},
      {"package p\nimport (\n\"a\"\n\"b\" \"c\"\n)\n", kWhole},
      {"package p\n/* unterminated", kWhole},
      {"", kWhole},
      // A malformed head: the whole file goes to the parser.
      {"package p\n/x\nimport \"a\"\nfunc f() {}\n", kWhole},
      {"package\n", kWhole},
      // A leading byte order mark is dropped; a second one is malformed.
      {"\xef\xbb\xbfpackage p\nfunc f() {}\n", "package p\n"},
      {"\xef\xbb\xbf\xef\xbb\xbfpackage p\nfunc f() {}\n",
       "\xef\xbb\xbfpackage p\nfunc f() {}\n"},
      {"package p\nimportx \"a\"\nfunc f() {}\n", kWhole},
      {"package p\nimport \"a\nb\"\nfunc f() {}\n", kWhole},
      {"package p\nimport (\"a\" x)\nfunc f() {}\n", kWhole},
      {"package p\nimport \"a\"\nint x\n", kWhole},
      // NUL bytes among the bytes read, including the rest of a malformed file.
      {"// hi\x00\npackage p\n"s, "", "unexpected NUL in input"},
      {"package p\nimport \"a\"\n\x00"s, "", "unexpected NUL in input"},
      {"package p\nimport \"a\"\nimport \"b\"\nint x\n\x00"s, "", "unexpected NUL in input"},
      {"package p\nimport \"a\"\nimpo\n\x00"s, "", "unexpected NUL in input"},
      {"package p\n/x\x00y\x00"s, "", "unexpected NUL in input"},
      {"package p\n/\x00"s, "", "unexpected NUL in input"},
      // ... but not the one right after a "/" and the byte that ends it.
      {"package p\n/x\x00y"s, kWhole},
      {"package p/\\\x00\"a\""s, kWhole},
  };
  for (const Case& c : cases) Check(c, ReadGoHeader);
}

TEST(HeaderTest, LeadingComments) {
  const Case cases[] = {
      {"// +build linux\n\n/* more */\nint x;\n", "// +build linux\n\n/* more */\n"},
      {"#include <x.h>\n", ""},
      {"\xef\xbb\xbf// +build x\n\nint x;\n", "// +build x\n\n"},
      {"/* a */", kWhole},
      {"", kWhole},
      {"   \n", kWhole},
      {"/x\n", "", "syntax error"},
      {"/* a", "", "syntax error"},
      {"// a\n\x00"s, "", "unexpected NUL in input"},
      {"int x;\x00"s, ""},
  };
  for (const Case& c : cases) Check(c, ReadLeadingComments);
}

TEST(HeaderTest, ReadsLargeFilesInChunks) {
  // A head that spans several reads, then a body that is never read.
  std::string head = "// " + std::string(100000, 'x') + "\npackage p\n\nimport (\n";
  for (int i = 0; i < 2000; ++i) head += "\t\"p" + std::to_string(i) + "\"\n";
  head += ")\n\n";
  std::string body = "func f() {}\n" + std::string(1 << 20, '\0');
  testutil::TempDir dir;
  dir.Write("a.go", head + body);
  int fd = ::open(dir.Sub("a.go").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  FdSource src(fd);
  Header h = ReadGoHeader(&src, dir.Sub("a.go"));
  ::close(fd);
  EXPECT_EQ(h.error, "");
  EXPECT_EQ(h.data, head);

  // A malformed head makes the reader take everything, NULs included.
  dir.Write("b.go", "package p\nint x\n" + std::string(50000, ' ') + '\0');
  fd = ::open(dir.Sub("b.go").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  FdSource src2(fd);
  EXPECT_EQ(ReadGoHeader(&src2, "b.go").error, "unexpected NUL in input");
  ::close(fd);
}

TEST(HeaderTest, OnePassAgreesWithReadingThenParsing) {
  const std::string long_comment = "/* " + std::string(9000, 'c') + " */\n";
  // A head of line comments that takes many reads of the largest size.
  std::string comment_lines;
  while (comment_lines.size() < (size_t{3} << 19) + 77) comment_lines += "// some text\n";
  const std::string cases[] = {
      "package p\nimport \"fmt\"\nfunc main() {}\n",
      "// Doc.\n\n//go:build linux\n\npackage p // import \"x/y\"\n\nimport (\n\t// a\n\tf \"fmt\"\n)\n\n// f\nfunc f() {}",
      "package p\nimport \"a\"; import . `b`\n/*c*/ var x",
      // The parser stops where the head reader does not: on a second
      // semicolon, at a closing bracket, on a word that begins with "i" or
      // a "/" that opens no comment, or after a syntax error.
      "package p;; import \"a\"\nfunc f() {}\n",
      "package p\nimport \"a\" }\nvar x\x00"s,
      "package p\nimport (\"a\") )\n",
      "package p\nimport \"a\"\nif x\n\x00"s,
      "package p\nimport \"a\"\n/ 2\n",
      "package p\nimport \"a\" func f() {}\n",
      "package p\nimport \"a\" \"b\"\n",
      "package 9\nimport \"a\"\n",
      "package p\n\f import \"a\"\n",
      // Where the head ends on the parser's last token, or the file with it.
      "package p\nimport \"a\"\nvar x = \"\\q\x00\""s,
      "package p\nimport \"a\"",
      "package p\nimport \"a\" /*line x.go:9*/var y",
      "package p\nimport \"a\"\n//line x.go:9\nvar y",
      "\xef\xbb\xbfpackage p\nimport \"a\"\nvar x\n",
      "\xef\xbb\xbf\xef\xbb\xbfpackage p\n",
      // Heads longer than the first read, cut anywhere by it.
      long_comment + "package p\nimport \"a\"\nvar x\n",
      "package p\n" + long_comment + "import \"a\"\n" + long_comment + "var x\n",
      "package p\nimport `" + std::string(5000, 'r') + "`\nvar x\n",
      "/* " + std::string(5000, 'c'),
      "",
      comment_lines + "package p\nimport \"a\"\nvar x\n",
      comment_lines + "package p\nimport \"a\"\nimport \"b\" /",
      comment_lines + "package p\nimport \"a\"\n" + comment_lines + "var x\n",
      comment_lines + "package p\nimport \"a\"\n\x00"s,
      comment_lines,
  };
  for (const std::string& text : cases) {
    std::string want = DescribeParsedHead(ReadThenParseGoHeader(text, "d/x.go"));
    EXPECT_EQ(DescribeParsedHead(ReadAndParseGoHeader(text, "d/x.go")), want)
        << testing::PrintToString(text);
    TextSource src(text, 3);  // a few bytes a read
    EXPECT_EQ(DescribeParsedHead(ReadAndParseGoHeader(&src, "d/x.go")), want)
        << testing::PrintToString(text);
  }
}

TEST(HeaderTest, OnePassReportsSystemErrors) {
  testutil::TempDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FdSource src(fd);
  ParsedGoHeader h = ReadAndParseGoHeader(&src, "/d/x.go");
  ::close(fd);
  EXPECT_EQ(h.header.error, "read /d/x.go: is a directory");
}

TEST(HeaderTest, SystemErrorsNameTheFile) {
  testutil::TempDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FdSource src(fd);
  EXPECT_EQ(ReadGoHeader(&src, "/d/x.go").error, "read /d/x.go: is a directory");
  ::close(fd);
}

}  // namespace
}  // namespace load
