#include "pkg/golang/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/base/concat.h"

namespace golang {
namespace {

// Collects the scanner's errors as "offset: message".
class Errors : public ScanErrorSink {
 public:
  void ScanError(int offset, std::string msg) override {
    list.push_back(std::to_string(offset) + ": " + msg);
  }
  std::vector<std::string> list;
};

// The tokens of `src`, each as its spelling with the text in brackets when
// it has one, an inserted semicolon as ";\n", separated by spaces.
std::string Tokens(const std::string& src, bool comments = false) {
  Scanner sc(src, nullptr, comments);
  std::string out;
  for (int i = 0; i < 1000; ++i) {
    TokenInfo t = sc.Scan();
    if (t.tok == Token::kEOF) break;
    if (!out.empty()) out += ' ';
    out += TokenString(t.tok);
    if (t.tok == Token::kSemicolon) {
      if (t.lit == "\n") out += "\\n";
    } else if (!t.lit.empty() && !IsKeyword(t.tok)) {
      out += lumbra::Concat("(", t.lit, ")");
    }
  }
  return out;
}

TEST(ScannerTest, TokensAndSemicolonInsertion) {
  struct Case {
    std::string src;
    std::string tokens;
  };
  const std::vector<Case> cases = {
      {"x\n", "IDENT(x) ;\\n"},
      {"x", "IDENT(x) ;\\n"},  // at the end of the file
      {"f(x)\ny", "IDENT(f) ( IDENT(x) ) ;\\n IDENT(y) ;\\n"},
      {"a +\nb", "IDENT(a) + IDENT(b) ;\\n"},  // no semicolon after an operator
      {"return\nbreak\ncontinue\nfallthrough\n",
       "return ;\\n break ;\\n continue ;\\n fallthrough ;\\n"},
      {"if x {\n}\n", "if IDENT(x) { } ;\\n"},
      {"x++\ny--\n", "IDENT(x) ++ ;\\n IDENT(y) -- ;\\n"},
      {"1 2.5 3i 'a' \"s\" `r`\n",
       "INT(1) FLOAT(2.5) IMAG(3i) CHAR('a') STRING(\"s\") STRING(`r`) ;\\n"},
      {"a; b", "IDENT(a) ; IDENT(b) ;\\n"},
      {"x // c\ny", "IDENT(x) ;\\n IDENT(y) ;\\n"},
      {"x /* c */ y", "IDENT(x) IDENT(y) ;\\n"},
      {"x /* c\n */ y", "IDENT(x) ;\\n IDENT(y) ;\\n"},
      {"x /* a */ /* b */\ny", "IDENT(x) ;\\n IDENT(y) ;\\n"},
      {"<- <<= >>= &^= &^ && || ... . .. ~ :=",
       "<- <<= >>= &^= &^ && || ... . . . ~ :="},
      {"x.5", "IDENT(x) FLOAT(.5) ;\\n"},
      {"été = 1", "IDENT(été) = INT(1) ;\\n"},
      {"@", "ILLEGAL(@)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.src), c.tokens) << c.src;
}

TEST(ScannerTest, CommentTokens) {
  // The semicolon due at a line end comes before the comment on that line.
  EXPECT_EQ(Tokens("x // c\ny", true), "IDENT(x) ;\\n COMMENT(// c) IDENT(y) ;\\n");
  EXPECT_EQ(Tokens("/* a */x", true), "COMMENT(/* a */) IDENT(x) ;\\n");
  EXPECT_EQ(Tokens("x // c", true), "IDENT(x) ;\\n COMMENT(// c)");
  EXPECT_EQ(Tokens("// a\r\n", true), "COMMENT(// a)");
  EXPECT_EQ(Tokens("/*\r\n*\r/", true), "COMMENT(/*\n*\r/)");
}

TEST(ScannerTest, ErrorsAndTheirOffsets) {
  struct Case {
    std::string src;
    std::vector<std::string> errors;
  };
  // Offsets as go/scanner reports them (checked through the parser against
  // gofmt); an error found while reading ahead is reported where the reading
  // is, and a bad byte outside a literal is also an illegal character.
  const std::vector<Case> cases = {
      {"'\\400'", {"2: escape sequence is invalid Unicode code point"}},
      {"\"\\x4", {"4: escape sequence not terminated", "0: string literal not terminated"}},
      {"'\\", {"2: escape sequence not terminated"}},
      {"'\n", {"0: rune literal not terminated"}},
      {"\"a\nb\"", {"0: string literal not terminated", "4: string literal not terminated"}},
      {"0x_1 0_1 0b_ 1_000",
       {"12: binary literal has no digits", "11: '_' must separate successive digits"}},
      {"0x__1", {"3: '_' must separate successive digits"}},
      {"0o8", {"2: invalid digit '8' in octal literal"}},
      {"1.5e+", {"5: exponent has no digits"}},
      {"a\xC0\x80",
       {"1: illegal UTF-8 encoding", "2: illegal UTF-8 encoding",
        "1: illegal character U+FFFD '\xEF\xBF\xBD'", "2: illegal character U+FFFD '\xEF\xBF\xBD'"}},
      {"\"\xF4\x90\"",
       {"1: illegal UTF-8 encoding", "2: illegal UTF-8 encoding"}},
      {"x\xEF\xBB\xBF", {"1: illegal byte order mark"}},
      {"\x01", {"0: illegal character U+0001"}},
      {"\xE2\x80\xA8", {"0: illegal character U+2028"}},
  };
  for (const Case& c : cases) {
    Errors errs;
    Scanner sc(c.src, &errs, false);
    for (int i = 0; i < 100 && sc.Scan().tok != Token::kEOF; ++i) {
    }
    EXPECT_EQ(errs.list, c.errors) << c.src;
  }
}

TEST(ScannerTest, LinesAndTheEnd) {
  std::string src = "a\nbb\n\nc\n";
  Scanner sc(src, nullptr, false);
  while (sc.Scan().tok != Token::kEOF) {
  }
  EXPECT_EQ(sc.line_starts(), (std::vector<int>{0, 2, 5, 6}));
  EXPECT_EQ(sc.LineOf(0), 1);
  EXPECT_EQ(sc.LineOf(4), 2);
  EXPECT_EQ(sc.LineOf(6), 4);
  // The end of the file lies on the last line, not on a line of its own.
  EXPECT_EQ(sc.LineOf(8), 4);
}

// The long runs of comments, strings, identifiers and blanks are read many
// bytes at a time: a byte that needs a closer look must be found wherever it
// stands in the run, near or across the edges of the blocks read.
TEST(ScannerTest, BytesAnywhereInLongRuns) {
  struct Case {
    std::string before, after;  // around the run of 'a's
    std::string odd;            // the byte (or character) put into the run
    std::string error;          // the error it causes, "" for none
    bool new_line;              // whether a line begins after it
  };
  const std::vector<Case> cases = {
      {"// ", "", std::string(1, '\0'), "illegal character NUL", false},
      {"// ", "", "\xFF", "illegal UTF-8 encoding", false},
      {"// ", "", "\xC3\xA9", "", false},
      {"// ", "", "\r", "", false},
      {"/* ", " */", std::string(1, '\0'), "illegal character NUL", false},
      {"/* ", " */", "\xFF", "illegal UTF-8 encoding", false},
      {"/* ", " */", "\n", "", true},
      {"/* ", " */", "*", "", false},
      {"x /* ", " */", "\n", "", true},  // read ahead for a line end first
      {"\"", "\"", std::string(1, '\0'), "illegal character NUL", false},
      {"\"", "\"", "\xFF", "illegal UTF-8 encoding", false},
      {"`", "`", "\n", "", true},
      {"`", "`", "\xFF", "illegal UTF-8 encoding", false},
      {"", "", "\xC3\xA9", "", false},  // an identifier
  };
  for (const Case& c : cases) {
    for (size_t at = 0; at <= 40; ++at) {
      std::string src = c.before + std::string(at, 'a') + c.odd + std::string(40 - at, 'a') +
                        c.after + "\nz\n";
      Errors errs;
      Scanner sc(src, &errs, true);
      int tokens = 0;
      while (sc.Scan().tok != Token::kEOF && tokens < 100) ++tokens;
      int odd = static_cast<int>(c.before.size() + at);
      std::vector<std::string> want;
      if (!c.error.empty()) want.push_back(std::to_string(odd) + ": " + c.error);
      EXPECT_EQ(errs.list, want) << c.before << " at " << at;
      std::vector<int> lines = {0};
      if (c.new_line) lines.push_back(odd + 1);
      int end = static_cast<int>(src.size()) - 3;  // the line end before "z"
      lines.push_back(end + 1);
      EXPECT_EQ(sc.line_starts(), lines) << c.before << " at " << at;
    }
  }
}

}  // namespace
}  // namespace golang
