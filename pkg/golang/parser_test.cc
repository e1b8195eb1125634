/*
 * Checks the Go parser from outside: source text goes in, and either the resulting File or the
 * exact error message is compared with what Go's own tools give. Most tests are tables of sources
 * and messages run through ParseMessage, where an empty message stands for a successful parse.
 * Tests that need positions, comments, a different file name or the error object call ParseSource
 * themselves, and the last two go through ParseFile on real directory entries. Messages carry
 * file, line and column, so an edit to a source string usually shifts the numbers expected beside
 * it.
 */
#include "pkg/golang/parser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/testutil/testutil.h"

namespace golang {
namespace {

// The message of a failed parse, or "" when it succeeded.
std::string ParseMessage(const std::string& src, unsigned mode = kParseFull) {
  // The name is fixed, so messages from this helper start with "x.go:" unless a line directive in
  // the source renames the file. Callers that need another name or the File itself must call
  // ParseSource directly.
  lumbra::Result<File> r = ParseSource("x.go", src, mode);
  return r.ok() ? "" : r.error->Message();
}

TEST(ParseSourceTest, ImportsCommentsAndDocs) {
  const std::string src =
      "// Copyright x\n"
      "\n"
      "//go:build linux\n"
      "// +build linux\n"
      "\n"
      "// Package doc line one.\n"
      "//   indented\n"
      "//\n"
      "//\n"
      "// after blanks   \n"
      "/* block\n"
      "   comment */\n"
      "package p // trailing\n"
      "\n"
      "import (\n"
      "\t// doc for a\n"
      "\t\"a\"\n"
      "\tb \"b\" // line b\n"
      "\n"
      "\t/* doc c */ \"c\"\n"
      ")\n"
      "\n"
      "// import d doc\n"
      "import . `d`\n"
      "//line foo.go:1\n"
      "// export x\n"
      "//export y\n"
      "// xx:yy\n"
      "//xx:yy\n"
      "func f() { this is not parsed }\n";
  // Stopping after the imports is what lets this succeed, since the body of f is not valid Go. The
  // comment groups after the last import are still collected, up to the one above f.
  lumbra::Result<File> r = ParseSource("dir/x.go", src, kImportsOnly | kParseComments);
  ASSERT_TRUE(r.ok()) << r.error->Message();
  const File& f = r.value;
  EXPECT_EQ(f.package_name, "p");
  EXPECT_EQ(f.package_pos.String(), "dir/x.go:13:1");
  EXPECT_EQ(f.name_pos.String(), "dir/x.go:13:9");

  // What go/ast reports for the same source.
  struct Group {
    // Position of the group's first comment. The text is what Text() yields: comment markers and
    // one space after // removed, trailing blanks cut, runs of empty lines reduced to one, and
    // directives such as //go:build or //export left out.
    std::string pos;
    std::string text;
  };
  const std::vector<Group> groups = {
      {"dir/x.go:1:1", "Copyright x\n"},
      {"dir/x.go:3:1", "+build linux\n"},
      {"dir/x.go:6:1", "Package doc line one.\n  indented\n\nafter blanks\n block\n   comment\n"},
      {"dir/x.go:13:11", "trailing\n"},
      {"dir/x.go:16:2", "doc for a\n"},
      {"dir/x.go:18:8", "line b\n"},
      {"dir/x.go:20:2", " doc c\n"},
      {"dir/x.go:23:1", "import d doc\n"},
      {"dir/x.go:25:1", "export x\nxx:yy\n"},
  };
  // Fatal on a mismatch, because the loop indexes both vectors up to the expected size.
  ASSERT_EQ(f.comments.size(), groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(f.comments[i].list.front().pos.String(), groups[i].pos) << i;
    EXPECT_EQ(f.comments[i].Text(), groups[i].text) << i;
  }
  // Directives are missing from Text() but not from the list: the second group still holds both of
  // its comments, with the markers intact.
  EXPECT_EQ(f.comments[1].list.size(), 2u);
  EXPECT_EQ(f.comments[1].list[0].text, "//go:build linux");
  EXPECT_EQ(f.doc, 2);

  struct Import {
    // The path is kept as written, including its quotes or backquotes; pos is where that literal
    // starts.
    std::string name, path, pos;
    int doc;
    std::string import_pos;  // where the import begins: at its name, if any
  };
  const std::vector<Import> imports = {
      {"", "\"a\"", "dir/x.go:17:2", 4, "dir/x.go:17:2"},
      {"b", "\"b\"", "dir/x.go:18:4", -1, "dir/x.go:18:2"},
      {"", "\"c\"", "dir/x.go:20:14", -1, "dir/x.go:20:14"},
      // An unparenthesised import takes the declaration's doc.
      {".", "`d`", "dir/x.go:24:10", 7, "dir/x.go:24:8"},
  };
  ASSERT_EQ(f.imports.size(), imports.size());
  for (size_t i = 0; i < imports.size(); ++i) {
    EXPECT_EQ(f.imports[i].name, imports[i].name) << i;
    EXPECT_EQ(f.imports[i].path, imports[i].path) << i;
    EXPECT_EQ(f.imports[i].path_pos.String(), imports[i].pos) << i;
    EXPECT_EQ(f.imports[i].pos.String(), imports[i].import_pos) << i;
    EXPECT_EQ(f.imports[i].doc, imports[i].doc) << i;
  }

  // The whole file is another matter; the line directive at line 25 moves
  // its positions (to a line without columns).
  EXPECT_EQ(ParseMessage(src), "foo.go:5: expected ';', found is");
}

// Without kParseComments the File has no groups, so there is nothing for doc to index and it must
// be -1 even though a doc comment is present.
TEST(ParseSourceTest, CommentsOnlyWhenAsked) {
  lumbra::Result<File> r = ParseSource("x.go", "// doc\npackage p\n// c\n", kParseFull);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value.comments.empty());
  EXPECT_EQ(r.value.doc, -1);
}

// Go drops carriage returns from comment text. The line comment loses the one before its newline,
// the block comment the one inside it, and both still form one group because no blank line
// separates them.
TEST(ParseSourceTest, CarriageReturnsLeaveComments) {
  lumbra::Result<File> r =
      ParseSource("x.go", "// a\r\n/* b\r\nc */\r\npackage p\r\n", kParseComments);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value.comments.size(), 1u);
  EXPECT_EQ(r.value.comments[0].list[0].text, "// a");
  EXPECT_EQ(r.value.comments[0].list[1].text, "/* b\nc */");
  EXPECT_EQ(r.value.comments[0].Text(), "a\n b\nc\n");
  // A text rewritten without its carriage returns outlives the parse it came
  // from in a copy of the file.
  File copy = r.value;
  // Releases the first File, so the check below can rely only on storage that the copy holds or
  // shares.
  r = {};
  EXPECT_EQ(copy.comments[0].list[1].text, "/* b\nc */");
}

// Sources that gofmt accepts: every construct of the grammar at least once.
TEST(ParseSourceTest, AcceptsTheWholeGrammar) {
  const std::string src = R"go(package p

import (
	"fmt"
	m "math"
	. "strings"
	_ "unsafe"
)

const (
	a = iota
	b
	c, d = 1 << iota, 0b1010_1010
)

const big = 0x_1p-2 + 0o17 + 017 + 1_000.5e+3i + .5 + 0X.8p1 + 'x' + '\n' + '\377' + '\u00e9' + '\U0001F600'

var (
	s  = "a\tb\"\\\x41\101\u00e9" + `raw
string`
	ch = make(chan<- int, 1)
	rc <-chan int
	cc chan (<-chan int)
	fn func(int, ...string) (x, y int)
	mp = map[string][]*struct{ x, y int }{"a": {{1, 2}}, "b": nil}
	ar = [...]int{1, 2, 3: 4}
)

type (
	T struct {
		a, b int `tag:"x"`
		*fmt.Stringer
		G[int]
		arr [4]int
		inst G[int, string]
	}
	G[P any, Q interface{ ~int | ~string }] struct{ p P; q Q }
	A = T
	I interface {
		fmt.Stringer
		M(x int) (string, error)
		~int | float64
		G[int]
	}
	N[P *int] []P
	Arr [N]int
	L[P interface{ m() }, _ any] func(P)
)

func (t *T) Method(x int) (y int) { return x }
func (G[P, Q]) M() {}
func Generic[T any, S ~[]T](s S) T { var zero T; return zero }
func external(int) string

func f(a, b int, c ...string) {
	x, y := 1, 2
	x += y
	x++
	y--
	var _ = []int{1, 2,
		3}
	_ = T{a: 1}
	_ = &T{}
	_ = struct{}{}
	_ = (*T).Method
	_ = Generic[int, []int]
	_ = s[1:2] + s[:] + s[1:] + s[:2]
	_ = ar[1:2:3]
	_ = <-rc
	ch <- 1
	var i interface{} = x
	switch v := i.(type) {
	case int, string:
		_ = v
	case nil:
	default:
	}
	switch {
	case x > 1, y < 2:
		fallthrough
	default:
	}
	switch x := 1; x {
	}
	select {
	case v := <-rc:
		_ = v
	case ch <- 2:
	case <-rc:
	default:
	}
	for i := 0; i < 10; i++ {
		if i%2 == 0 {
			continue
		} else if i > 5 {
			break
		} else {
			goto L
		}
	}
	for range ar {
	}
	for k, v := range mp {
		_, _ = k, v
	}
	for x < 10 {
		x++
	}
	for {
		break
	}
L:
	for ;; {
		break L
	}
	if v, ok := i.(int); ok && (T{}) == (T{}) {
		_ = v
	}
	go func() {}()
	defer fmt.Println()
	func() {
		defer func() { recover() }()
	}()
	_ = func(x int) int { return -x }(^1)
	_ = !true && false || x != y && x <= y || x >= y
	_ = x &^ y | x ^ y &^ 1 >> 2
	x &^= 1
	x <<= 1
	_ = m.Pi
	_ = Contains
	{
		;
	}
	var (
		_ = 1
	)
	type local int
	const lc = 1
}
)go";
  // Comparing with "" instead of testing ok() makes a failure print the parser's message and
  // position.
  EXPECT_EQ(ParseMessage(src), "");
}

// Rejected sources and the first error as gofmt reports it in its default
// mode, with the number of further errors.
TEST(ParseSourceTest, RejectsWhatGofmtRejects) {
  struct Case {
    std::string src;
    // Empty where the source must parse. Those rows are near misses of rejected ones: [A B, C any]
    // is fine while [A B, C] is not.
    std::string msg;
  };
  // "package p; " takes 11 columns, so what follows starts at column 12 and an import path at
  // column 19. In "import x" the name is at 19 and the semicolon implied by the end of input is at
  // 20, where it is reported as a newline. Paths are judged after unescaping but quoted as
  // written, hence the \x00 row. Some literals are split in two because a C++ hex escape would
  // otherwise take the following b as another digit.
  const std::vector<Case> cases = {
      {"", "x.go:1:1: expected 'package', found 'EOF'"},
      {"package", "x.go:1:8: expected 'IDENT', found 'EOF'"},
      {"package\n", "x.go:1:9: expected 'IDENT', found 'EOF'"},
      {"package 1", "x.go:1:9: expected 'IDENT', found 1"},
      {"package p; import \"\"", "x.go:1:19: invalid import path: \"\""},
      {"package p; import \"a b\"", "x.go:1:19: invalid import path: \"a b\""},
      {"package p; import x", "x.go:1:20: expected 'STRING', found newline"},
      {"package p; import \"a\xC2\xA0" "b\"", "x.go:1:19: invalid import path: \"a\xC2\xA0" "b\""},
      {"package p; import \"a\\x00\"", "x.go:1:19: invalid import path: \"a\\x00\""},
      {"package p; import `a[b]`", "x.go:1:19: invalid import path: `a[b]`"},
      {"package p; import \"\\u00e9/\xC3\xBC~+@\"", ""},
      {"package p; import (\"a\" \"b\")", "x.go:1:24: expected ';', found \"b\""},
      {"package p; var x = 1; import \"a\"", "x.go:1:23: expected declaration, found 'import'"},
      {"package p; const x int", "x.go:1:18: missing constant value"},
      {"package p; const (x; y)", "x.go:1:19: missing constant value"},
      {"package p; var x", "x.go:1:16: missing variable type or initialization"},
      {"package p; var x 1", "x.go:1:18: expected ';', found 1"},
      {"package p; func f() { a.b, c.d := 1, 2 }",
       "x.go:1:23: expected identifier on left side of :="},
      {"package p; var x = f([...]int)", "x.go:1:23: expected array length, found '...'"},
      {"package p; var x = []int", "x.go:1:20: expected expression"},
      {"package p; func f() { go (f()) }", "x.go:1:31: function must be invoked in go statement"},
      {"package p; func f() { defer recover }",
       "x.go:1:36: function must be invoked in defer statement"},
      {"package p; func f() { if {} }", "x.go:1:26: missing condition in if statement"},
      {"package p; func f() { if x; {} }", "x.go:1:27: missing condition in if statement"},
      {"package p; func f() {\nif x\n{} }", "x.go:2:5: unexpected newline, expecting { after if clause"},
      {"package p; func f() { x := a = b }", "x.go:1:30: expected '==', found '='"},
      {"package p; func (T) m[P any]() {}", "x.go:1:22: method must have no type parameters"},
      {"package p; type I interface { m[T any]() }",
       "x.go:1:32: interface method must have no type parameters"},
      {"package p; func f(a, b int, c) {}", "x.go:1:19: mixed named and unnamed parameters"},
      {"package p; func f[P, Q]() {}", "x.go:1:19: all type parameters must be named"},
      {"package p; type _[A B, C] int", "x.go:1:24: all type parameters must be named"},
      {"package p; type _[A B, C any] int", ""},
      // An error in the very first token ends the parse there.
      {"0x\npackage p\n", "x.go:1:3: hexadecimal literal has no digits"},
      {"x\npackage p\n", "x.go:1:1: expected 'package', found x (and 1 more errors)"},
      {"package p; var x = a[1:2:]", "x.go:1:25: 3rd index required in 3-index slice"},
      {"package p; var x = a[1::3]", "x.go:1:23: 2nd index required in 3-index slice"},
      {"package p; func f() { for a, b, c := range x {} }",
       "x.go:1:33: expected at most 2 expressions"},
      {"package p; func f() { switch x = y.(type) {} }", "x.go:1:32: expected ':=', found '='"},
      {"package p; func f() { if x := 1 {} }",
       "x.go:1:26: expected boolean expression, found assignment (missing parentheses around "
       "composite literal?)"},
      {"package p; func f() { switch a, b {} }", "x.go:1:30: expected 1 expression"},
      {"package p; func f() { a.b: x() }", "x.go:1:26: illegal label declaration"},
      {"package p; func f()\n{}", "x.go:2:1: unexpected semicolon or newline before {"},
      {"package p; var x = f(a...,b)", "x.go:1:27: expected ')', found b"},
      {"package p; var x = T{1,2\n}", "x.go:1:25: missing ',' before newline in composite literal"},
      {"package p; var x = (int){}", "x.go:1:21: cannot parenthesize type in composite literal"},
      {"package p; func f() { f(a b) }", "x.go:1:27: missing ',' in argument list"},
      {"package p; func f() { x := 1 +\n}", "x.go:2:1: expected operand, found '}'"},
      {"package p; func f(x [N,]int) {}", "x.go:1:24: expected operand, found ']'"},
      // Recovery inside a broken struct type: the type is checked as an
      // expression once it ends, two lines on.
      {"package p\nfunc f() {\n\tstruct x(a, b)\n\tif x {\n\t}\n}\n",
       "x.go:3:2: expected expression (and 4 more errors)"},
      // Errors on one line count once; errors on later lines add up.
      {"package p\nvar x = )\nvar y = )\n",
       "x.go:2:9: expected operand, found ')' (and 1 more errors)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMessage(c.src), c.msg) << c.src;
}

// With kMissingImportPath, an import without a path is reported as Go 1.21
// on reports it, and the parse goes on at the end of the expression instead
// of taking the token (as gofmt 1.19 and 1.21 tell, errors on a line counted
// once).
TEST(ParseSourceTest, MissingImportPath) {
  // One source with two expected messages: old_msg without kMissingImportPath, new_msg with it.
  // The last row is a valid import, on which the flag must change nothing.
  const struct {
    std::string src, old_msg, new_msg;
  } cases[] = {
      {"package p; import x", "x.go:1:20: expected 'STRING', found newline",
       "x.go:1:20: missing import path"},
      {"package m\nimport x\nimport ( a; \"b\" )\n",
       "x.go:2:9: expected 'STRING', found newline (and 1 more errors)",
       "x.go:2:9: missing import path (and 1 more errors)"},
      {"package m\nimport [x]\n", "x.go:2:8: expected 'STRING', found '['",
       "x.go:2:8: missing import path"},
      {"package m\nimport x : y\n", "x.go:2:10: expected 'STRING', found ':'",
       "x.go:2:10: missing import path"},
      {"package m\nimport (\n a\n b,c\n)\n",
       "x.go:3:3: expected 'STRING', found newline (and 2 more errors)",
       "x.go:3:3: missing import path (and 1 more errors)"},
      {"package m\nimport \"a\"\n", "", ""},
  };
  for (const auto& c : cases) {
    // Both runs stop after the imports, so differences come from the flag alone. Besides the
    // wording, the count of further errors can change, because the parser resumes at a different
    // token.
    EXPECT_EQ(ParseMessage(c.src, kImportsOnly), c.old_msg) << c.src;
    EXPECT_EQ(ParseMessage(c.src, kImportsOnly | kMissingImportPath), c.new_msg) << c.src;
  }
}

// An import path's verdict does not depend on how its bytes are written:
// each ASCII byte that a literal may hold as it is gets the same verdict
// written as an escape, and the illegal ones are exactly Go's list.
TEST(ParseSourceTest, ImportPathBytesWrittenPlainAndEscaped) {
  // Punctuation that may not appear in an import path. Control characters, space and DEL are
  // illegal too, but are covered by the range test in the loop.
  const std::string illegal = "!\"#$%&'()*,:;<=>?[\\]^`{|}";
  // Starts at 1 because a NUL byte in the source is a lexical error of its own, whatever the path
  // rules say. Bytes from 0x80 up are not characters by themselves in UTF-8.
  for (int b = 1; b < 0x80; ++b) {
    // A newline or a quote would end the literal and a backslash would begin an escape, so the
    // plain form would no longer hold the byte being tested.
    if (b == '\n' || b == '"' || b == '\\') continue;  // no part of a plain literal
    char hex[8];
    // Two digits are enough below 0x80, so the result is four characters and a terminator.
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    const std::string plain = "\"a" + std::string(1, static_cast<char>(b)) + "b\"";
    const std::string escaped = "\"a" + std::string(hex) + "b\"";
    // For '!' (0x21) the range test passes but the list contains it, so both "a!b" and "a\x21b"
    // must be refused. For '~' (0x7e) neither test objects, and both forms must parse.
    const bool valid = b > ' ' && b != 0x7f && illegal.find(static_cast<char>(b)) == std::string::npos;
    for (const std::string& lit : {plain, escaped}) {
      lumbra::Result<File> r = ParseSource("x.go", "package p; import " + lit + "\n", kImportsOnly);
      // Requires the import path error with the literal as written, so a source refused for some
      // other reason, such as a scanner error, does not count as the expected rejection.
      bool rejected = !r.ok() && r.error->Message() == "x.go:1:19: invalid import path: " + lit;
      EXPECT_EQ(r.ok(), valid) << lit;
      EXPECT_EQ(rejected, !valid) << lit << (r.ok() ? "" : ": " + r.error->Message());
    }
  }
}

// Errors of the scanner, mostly placed inside a literal that starts at column 20. Their position
// is usually that of the offending character: in "\q" the quote is at 20, the backslash at 21 and
// the q at 22. Unterminated literals and malformed runes are reported at their start instead.
TEST(ParseSourceTest, LexicalErrors) {
  struct Case {
    std::string src;
    std::string msg;
  };
  // Near misses show where number rules depend on the whole literal: 09 is bad octal, but 08.5 and
  // 09i are decimal; in 0x1e2 the e is a digit, in 0b1e2 an exponent. Octal \400 is 256, too large
  // for a byte. Sources with a NUL pass their length (21 and 26), since the constructor from a
  // plain C string would stop at that byte. A byte order mark is accepted at the very start and
  // nowhere later.
  const std::vector<Case> cases = {
      {"package p; var x = \"\\q\"", "x.go:1:22: unknown escape sequence"},
      {"package p; var x = \"\\400\"", "x.go:1:22: escape sequence is invalid Unicode code point"},
      {"package p; var x = \"\\uD800\"", "x.go:1:22: escape sequence is invalid Unicode code point"},
      {"package p; var x = \"\\xg0\"", "x.go:1:23: illegal character U+0067 'g' in escape sequence"},
      {"package p; var x = \"abc", "x.go:1:20: string literal not terminated"},
      {"package p; var x = `abc", "x.go:1:20: raw string literal not terminated"},
      {"package p; var x = 'ab'", "x.go:1:20: illegal rune literal"},
      {"package p; var x = ''", "x.go:1:20: illegal rune literal"},
      {"package p; var x = 'a", "x.go:1:20: rune literal not terminated"},
      {"package p; /* abc", "x.go:1:12: comment not terminated"},
      {"package p; var x = 0x", "x.go:1:22: hexadecimal literal has no digits"},
      {"package p; var x = 1__2", "x.go:1:22: '_' must separate successive digits"},
      {"package p; var x = 1_", "x.go:1:21: '_' must separate successive digits"},
      {"package p; var x = 09", "x.go:1:21: invalid digit '9' in octal literal"},
      {"package p; var x = 0b12", "x.go:1:23: invalid digit '2' in binary literal"},
      {"package p; var x = 0o1.2", "x.go:1:23: invalid radix point in octal literal"},
      {"package p; var x = 0x1.2", "x.go:1:25: hexadecimal mantissa requires a 'p' exponent"},
      {"package p; var x = 1e", "x.go:1:22: exponent has no digits"},
      {"package p; var x = 1p2", "x.go:1:21: 'p' exponent requires hexadecimal mantissa"},
      {"package p; var x = 0x1e2", ""},
      {"package p; var x = 0b1e2", "x.go:1:23: 'e' exponent requires decimal mantissa"},
      {"package p; var x = 08.5 + 09i", ""},
      {"package p; var x = 1 @ 2", "x.go:1:22: illegal character U+0040 '@'"},
      {std::string("package p; var x = 1\0", 21),
       "x.go:1:21: illegal character NUL (and 1 more errors)"},
      {"package p; var x = \"\xff\"", "x.go:1:21: illegal UTF-8 encoding"},
      // A comment after a name is read twice (to see whether a line ends
      // in it), and so are its errors.
      {std::string("package p; var x /*\0*/ int", 26),
       "x.go:1:20: illegal character NUL (and 1 more errors)"},
      {"\xEF\xBB\xBFpackage p", ""},
      {"package p\n\xEF\xBB\xBF", "x.go:2:1: illegal byte order mark"},
      {"package p; var \xC3\xA9t\xC3\xA9 = 1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMessage(c.src), c.msg) << c.src;
}

// Line directives move the positions that errors report, as go/token does.
TEST(ParseSourceTest, LineDirectives) {
  struct Case {
    std::string src;
    std::string msg;
  };
  // With a column in the directive, columns are shifted: in the first row ")" is at column 20 and
  // the line starts at 5, giving 20 - 1 + 5 = 24. Without one, the message has no column at all.
  // ":7:2" keeps the name sub/e.go and moves column 9 to 10. A bad number leaves positions alone,
  // and the error points at the number itself, column 13 after the 12 characters of "//line
  // a.go:".
  const std::vector<Case> cases = {
      {"//line a.go:10:5\npackage p; var x = )", "sub/a.go:10:24: expected operand, found ')'"},
      {"/*line b.go:3*/package p; var x = )", "sub/b.go:3: expected operand, found ')'"},
      {"package p\n//line :7:2\nvar x = )", "sub/e.go:7:10: expected operand, found ')'"},
      {"package p\n//line /abs/c.go:3\nvar x = )", "/abs/c.go:3: expected operand, found ')'"},
      // Not at the start of a line: no directive.
      {"package p\n //line a.go:3\nvar x = )", "sub/e.go:3:9: expected operand, found ')'"},
      {"package p\n//line a.go:x\nvar x = 1", "sub/e.go:2:13: invalid line number: x"},
      {"package p\n//line a.go:0\nvar x = 1", "sub/e.go:2:13: invalid line number: 0"},
      {"package p\n//line a.go:3:0\nvar x = 1", "sub/e.go:2:15: invalid column number: 0"},
      // No name: the one in effect.
      {"package p\n//line a.go:10\nvar x = 1\n//line :20:5\nvar y = )\n",
       "sub/a.go:20:13: expected operand, found ')'"},
      // An error keeps the position it had when found: the bad byte is read
      // ahead before the directive ends. Errors sort by file name first.
      {"package p; var x = /*line b.go:7:3*/\xff\n",
       "sub/b.go:7:3: illegal character U+FFFD '\xEF\xBF\xBD' (and 1 more errors)"},
      // At the very end, only a first directive takes effect.
      {"\n//line /o:4\n", "/o:4: expected 'package', found 'EOF'"},
      {"package p\n//line a.go:3\nvar x = (\n//line b.go:9\n",
       "sub/a.go:4: expected operand, found 'EOF'"},
  };
  for (const Case& c : cases) {
    // Not ParseMessage, whose file name has no directory: the "sub/" in the expected names comes
    // from this path.
    lumbra::Result<File> r = ParseSource("sub/e.go", c.src, kParseFull);
    EXPECT_EQ(r.ok() ? "" : r.error->Message(), c.msg) << c.src;
  }
}

TEST(ParseSourceTest, TooManyErrorsAbandonTheParse) {
  std::string src = "package p\n";
  for (int i = 0; i < 30; ++i) src += "var x = )\n";
  lumbra::Result<File> r = ParseSource("x.go", src, kParseFull);
  ASSERT_FALSE(r.ok());
  // The error is held through a base type; the pointer form of the cast gives null on another
  // type, which the assertion turns into a test failure before the list is used.
  auto* list = dynamic_cast<ErrorList*>(r.error.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->errors.size(), 11u);
  EXPECT_EQ(list->Message(), "x.go:2:9: expected operand, found ')' (and 10 more errors)");
}

TEST(ParseSourceTest, BinaryInputGetsAnErrorNotACrash) {
  std::string src;
  // 7919 is odd, so multiplying by it modulo 256 permutes the byte values: the 4096 bytes hold
  // each value 16 times, in a scrambled but repeatable order, starting with NUL.
  for (int i = 0; i < 4096; ++i) src += static_cast<char>((i * 7919) & 0xFF);
  EXPECT_NE(ParseMessage(src), "");
  // The valid package clause matters: an error in the first token ends the parse at once, so
  // without it the bytes would not get as far as the declarations.
  EXPECT_NE(ParseMessage("package p\n" + src), "");
}

// Nesting: 99,990 levels of anything parse; one level more than gofmt's
// parser takes is refused with its message, and never exhausts the stack.
TEST(ParseSourceTest, DeepNesting) {
  if (testutil::kThreadSanitizer) GTEST_SKIP() << "too deep for ThreadSanitizer's call records";
  struct Case {
    std::string name;
    // A source is the prefix, n times open, the middle, n times close, and the suffix. Constructs
    // that nest without a closing token, such as unary operators, leave close empty.
    std::string prefix, open, middle, close, suffix;
    int max;  // the deepest nesting gofmt accepts
  };
  // The limits differ by a few levels because the surrounding constructs use up some of the same
  // depth. They belong to the exact prefix and middle given, so changing either can shift a row's
  // maximum.
  const std::vector<Case> cases = {
      {"parens", "package p\nvar x = ", "(", "1", ")", "\n", 99998},
      {"unary", "package p\nvar x = ", "!", "1", "", "\n", 99998},
      // A function's own body is not counted.
      {"blocks", "package p\nfunc f() ", "{", "", "}", "\n", 100001},
      {"slice types", "package p\nvar x ", "[]", "int", "", "\n", 99999},
      {"pointer types", "package p\nvar x ", "*", "int", "", "\n", 99999},
      {"func types", "package p\nvar x ", "func() ", "", "", "\n", 99999},
      {"chan types", "package p\nvar x ", "chan ", "int", "", "\n", 99999},
      {"map types", "package p\nvar x ", "map[int]", "int", "", "\n", 99999},
      // Each level of these costs two (an operand and a postfix step, or a
      // statement and an expression).
      {"index", "package p\nvar x = ", "a[", "0", "]", "\n", 49999},
      {"composite literals", "package p\nvar x = ", "T{", "", "}", "\n", 49999},
      {"calls", "package p\nvar x = ", "f(", "", ")", "\n", 49999},
      {"function literals", "package p\nvar x = ", "func() {_ = ", "1", "}", "\n", 49999},
      {"if blocks", "package p\nfunc f() {", "if a {", "", "}", "}\n", 49999},
      {"else if chains", "package p\nfunc f() { if a {} ", "else if a {} ", "", "", "}\n", 99996},
      {"receives", "package p\nvar x = ", "<-", "c", "", "\n", 99998},
      {"dereferences", "package p\nvar x = ", "*", "c", "", "\n", 99998},
  };
  // For "parens" and n = 2 this gives "package p\nvar x = ((1))\n".
  auto build = [](const Case& c, int n) {
    std::string s = c.prefix;
    for (int i = 0; i < n; ++i) s += c.open;
    s += c.middle;
    for (int i = 0; i < n; ++i) s += c.close;
    return s + c.suffix;
  };
  for (const Case& c : cases) {
    // Rows above the promised 99,990 are tested there, the others at their exact maximum. "parens"
    // must parse at 99,990 and fail at 99,999; "index" must parse at 49,999 and fail at 50,000.
    int ok_depth = std::min(c.max, 99990);
    EXPECT_EQ(ParseMessage(build(c, ok_depth)), "") << c.name;
    std::string msg = ParseMessage(build(c, c.max + 1));
    // Looks for the phrase alone, as the position varies with the construct and other errors may
    // be counted after it.
    EXPECT_NE(msg.find("exceeded max nesting depth"), std::string::npos) << c.name << ": " << msg;
  }
  // Literal values inside a literal ("T{{{...}}}") count separately, up to
  // a much larger depth.
  std::string lit = "package p\nvar x = T" + std::string(200000, '{') + std::string(200000, '}');
  EXPECT_EQ(ParseMessage(lit), "");
  lit = "package p\nvar x = T" + std::string(1000001, '{') + std::string(1000001, '}');
  EXPECT_NE(ParseMessage(lit).find("exceeded max nesting depth"), std::string::npos);
}

// Covers the way from disk to result: the contents are parsed like a source string, and messages
// begin with the path that was passed in, directory included.
TEST(ParseFileTest, ReadsTheFile) {
  testutil::TempDir dir;
  dir.Write("a.go", "package main\n\nimport (\n\t\"fmt\"\n\t`C`\n)\n\nfunc main() { fmt.Println() }\n");
  dir.Write("bad.go", "package main\nfunc main() { ) }\n");
  lumbra::Result<File> r = ParseFile(dir.Sub("a.go"));
  ASSERT_TRUE(r.ok()) << r.error->Message();
  EXPECT_EQ(r.value.package_name, "main");
  ASSERT_EQ(r.value.imports.size(), 2u);
  EXPECT_EQ(r.value.imports[0].path, "\"fmt\"");
  EXPECT_EQ(r.value.imports[1].path, "`C`");

  // The stray ")" is the 15th character of the second line, after "func main() { ".
  r = ParseFile(dir.Sub("bad.go"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), dir.Sub("bad.go") + ":2:15: expected statement, found ')'");
}

TEST(ParseFileTest, FilesThatCannotBeRead) {
  testutil::TempDir dir;
  dir.Mkdir("d.go");
  // Nothing writes to this fifo. An ordinary blocking open for reading would wait for a writer and
  // hang the test, so ParseFile has to turn it down without waiting.
  ASSERT_EQ(mkfifo(dir.Sub("fifo.go").c_str(), 0644), 0);
  // The link's target is its own name, relative to its directory, so resolving it goes round until
  // the system gives up.
  ASSERT_EQ(symlink("loop.go", dir.Sub("loop.go").c_str()), 0);
  // 303 characters in one path component, beyond the 255 that common file systems allow.
  const std::string long_name = dir.Sub(std::string(300, 'a') + ".go");
  struct Case {
    std::string path;
    std::string msg;
  };
  // The first word tells which step failed: a directory can be opened, so its error comes from
  // "read", as does the refusal of the fifo. d.go/x.go is merely missing, because d.go is a real
  // directory despite its name. The texts after the path are the system's own wording, apart from
  // "not a regular file".
  const std::vector<Case> cases = {
      {dir.Sub("missing.go"), "open " + dir.Sub("missing.go") + ": no such file or directory"},
      {dir.Sub("d.go"), "read " + dir.Sub("d.go") + ": is a directory"},
      {dir.Sub("fifo.go"), "read " + dir.Sub("fifo.go") + ": not a regular file"},
      {dir.Sub("d.go/x.go"), "open " + dir.Sub("d.go/x.go") + ": no such file or directory"},
      {dir.Sub("loop.go"), "open " + dir.Sub("loop.go") + ": too many levels of symbolic links"},
      {long_name, "open " + long_name + ": file name too long"},
  };
  for (const Case& c : cases) {
    lumbra::Result<File> r = ParseFile(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error->Message(), c.msg);
  }
}

}  // namespace
}  // namespace golang
