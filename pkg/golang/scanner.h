// The Go scanner: turns source text into tokens, inserting semicolons at line
// ends as the language requires, validating literals, and reporting lexical
// errors with go/scanner's wording.
#ifndef LUMBRA_PKG_GOLANG_SCANNER_H_
#define LUMBRA_PKG_GOLANG_SCANNER_H_

#include <string>
#include <string_view>
#include <vector>

#include "pkg/golang/token.h"

namespace golang {

// Receives the scanner's errors (byte offset into the source, message).
class ScanErrorSink {
 public:
  virtual ~ScanErrorSink() = default;
  virtual void ScanError(int offset, std::string msg) = 0;
};

// One scanned token. `lit` is the text of identifiers, literals and comments
// (comments and raw strings with carriage returns removed), "\n" for a
// semicolon inserted at a line end or at the end of the file, ";" for a
// written one, and empty otherwise. It stays valid until the next Scan.
struct TokenInfo {
  Token tok = Token::kEOF;
  int pos = 0;
  std::string_view lit;
};

// A line directive ("//line file:line[:col]" at the start of a line, or
// "/*line file:line[:col]*/"): from `offset` on, positions are reported as
// being in `filename` from `line` (and `column`, 0 when not given).
struct LineInfo {
  int offset;
  std::string filename;
  int line;
  int column;
};

// A position as reported: the file name, line and column, after any line
// directive has been applied.
struct ReportedPos {
  std::string_view filename;
  int line;
  int column;
};

// A scanner over one source text (which must outlive it).
class Scanner {
 public:
  // `sink` may be null. Comments are returned as tokens only when
  // `scan_comments` is set; otherwise they are skipped. `filename` names the
  // file in reported positions (line directives with relative names are
  // taken relative to its directory).
  Scanner(std::string_view src, ScanErrorSink* sink, bool scan_comments,
          std::string_view filename = {});

  TokenInfo Scan();

  // The position of an offset already read, with line directives applied.
  ReportedPos Report(int offset) const;
  // Its line alone, with line directives applied.
  int ReportedLine(int offset) const;

  // The offsets at which lines begin, as far as the source has been read
  // (line 1 begins at 0).
  const std::vector<int>& line_starts() const { return line_starts_; }
  // The line (from 1) of an offset already read.
  int LineOf(int offset) const;
  // The offset just past the last character read (the scanner may have
  // looked at the byte there, and at none after it).
  int read_offset() const { return rd_offset_; }

 private:
  // Moves to the next character; plain ASCII is handled inline and the
  // rest (the end, NUL, multi-byte characters) by NextSlow.
  void Next();
  void NextSlow();
  // Moves to offset `p` (at or past rd_offset_) over bytes the caller has
  // examined, noting the line starts among them itself.
  void JumpTo(size_t p);
  // Notes the start of the line after a line end at `nl`, as Next would.
  void NoteLineEnd(size_t nl);
  // The source from offset `from` up to ch_.
  std::string_view Text(int from) const;
  int Peek() const;
  void Error(int offset, std::string msg);
  void SkipWhitespace();
  bool FindLineEnd();
  bool SkipGeneralComment();
  std::string_view ScanComment();
  std::string_view ScanIdentifier();
  Token ScanNumber();
  void ScanDigits(int base, int* invalid, int* digsep);
  bool ScanEscape(int quote);
  void ScanRune();
  void ScanString();
  std::string_view ScanRawString();
  Token Switch2(Token t0, Token t1);
  Token Switch3(Token t0, Token t1, int ch2, Token t2);
  Token Switch4(Token t0, Token t1, int ch2, Token t2, Token t3);

  std::string_view src_;
  ScanErrorSink* sink_;
  bool scan_comments_;
  int ch_ = -1;         // current character (a code point), -1 at the end
  int offset_ = 0;      // offset of ch_
  int rd_offset_ = 0;   // offset just past ch_
  bool insert_semi_ = false;
  bool report_ = true;  // false while looking ahead (lines are noted later)
  std::vector<int> line_starts_;
  void UpdateLineInfo(int next, int offs, std::string_view text);

  std::string scratch_;  // text with carriage returns removed
  std::string filename_;
  std::vector<LineInfo> line_infos_;
};

// Whether `ch` may begin or continue an identifier / is a decimal digit in
// Go's sense (Unicode letters and digits included).
bool IsGoLetter(int ch);
bool IsGoDigit(int ch);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_SCANNER_H_
