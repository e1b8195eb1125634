/*
 * Splits Go source text into tokens, one for each call of Scan, and turns byte offsets into line
 * and column positions. The scanner stands on one decoded character, ch_, which begins at offset_,
 * while rd_offset_ is where the next one begins; the sub-scanners start from that state and leave
 * it just past what they consumed. Long runs are searched as raw bytes and then entered again
 * through JumpTo. Because line starts are recorded as the text is passed, Report and LineOf only
 * know the lines scanned so far. insert_semi_ carries from one token to the next whether a line
 * end must become a semicolon, and comments may hold line directives that change the positions
 * Report gives.
 */
#include "pkg/golang/scanner.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>

#include "pkg/base/path.h"
#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"
#include "pkg/golang/stop_bytes.h"

namespace golang {

namespace {

// Decoding yields this value for a bad byte, but the text may also hold a genuine U+FFFD; NextSlow
// tells them apart by the width.
constexpr int kRuneError = 0xFFFD;
constexpr int kBom = 0xFEFF;

bool IsLetterAscii(int ch) {
  return ('a' <= ch && ch <= 'z') || ('A' <= ch && ch <= 'Z') || ch == '_';
}

// Which bytes continue an identifier written in ASCII (letters, digits, '_').
struct IdentBytes {
  // Indexed by unsigned byte value. Bytes from 0x80 up are false, so an ASCII run stops at the
  // first byte of a multi-byte character.
  bool in[256];
};

constexpr IdentBytes MakeIdentBytes() {
  IdentBytes t{};
  for (int c = 0; c < 256; ++c) {
    t.in[c] = ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') || c == '_' ||
              ('0' <= c && c <= '9');
  }
  return t;
}

constexpr IdentBytes kIdentBytes = MakeIdentBytes();

// Which bytes are blanks between tokens: 1 for ' ', '\t' and '\r', 2 for a
// line end (a blank only while no semicolon is due).
struct BlankBytes {
  unsigned char kind[256];
};

constexpr BlankBytes MakeBlankBytes() {
  BlankBytes t{};
  t.kind[static_cast<unsigned char>(' ')] = 1;
  t.kind[static_cast<unsigned char>('\t')] = 1;
  t.kind[static_cast<unsigned char>('\r')] = 1;
  t.kind[static_cast<unsigned char>('\n')] = 2;
  return t;
}

constexpr BlankBytes kBlankBytes = MakeBlankBytes();

// Whether a character begins an identifier, ASCII decided inline.
inline bool BeginsIdent(int ch) {
  if (ch < 0x80) return ch >= 0 && IsLetterAscii(ch);
  return IsGoLetter(ch);
}
bool IsDecimal(int ch) { return '0' <= ch && ch <= '9'; }
bool IsHex(int ch) {
  // Setting bit 0x20 folds 'A'..'F' (0x41..0x46) onto 'a'..'f' (0x61..0x66), so one range test
  // serves both cases.
  return IsDecimal(ch) || ('a' <= (ch | 0x20) && (ch | 0x20) <= 'f');
}
// Meaningful only for comparing with a lower-case letter: other characters may change into
// something else, but none of them becomes a letter. The end marker -1 stays -1.
int Lower(int ch) { return ch | 0x20; }

int DigitVal(int ch) {
  if (IsDecimal(ch)) return ch - '0';
  if ('a' <= Lower(ch) && Lower(ch) <= 'f') return Lower(ch) - 'a' + 10;
  // 16 is not below any base in use, so the caller's "d >= base" test also rejects characters that
  // are no digits.
  return 16;
}

// Takes the prefix codes that ScanNumber sets: '0' stands for an old-style octal with a bare
// leading 0, and 0 for no prefix.
std::string_view LitName(int prefix) {
  switch (prefix) {
    case 'x':
      return "hexadecimal literal";
    case 'o':
    case '0':
      return "octal literal";
    case 'b':
      return "binary literal";
    default:
      return "decimal literal";
  }
}

// The index of the first '_' in a number literal that does not separate
// two digits (or a prefix and a digit), or -1.
int InvalidSep(std::string_view x) {
  // d holds the class of the last character: '0' for a digit, '_' for a separator, '.' for
  // anything else. In "1__2" the second '_' follows a '_' and gives 2; in "1_.5" the '.' after '_'
  // gives 1.
  int x1 = ' ';
  int d = '.';
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = Lower(static_cast<unsigned char>(x[1]));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
      // The prefix counts as a digit, so "0x_1" is accepted.
      d = '0';
      i = 2;
    }
  }
  for (; i < x.size(); ++i) {
    int p = d;
    d = static_cast<unsigned char>(x[i]);
    // Looks backwards: a '_' needs a digit before it. The digit after it is checked when the next
    // character is read, or after the loop when the literal ends.
    if (d == '_') {
      if (p != '0') return static_cast<int>(i);
    } else if (IsDecimal(d) || (x1 == 'x' && IsHex(d))) {
      d = '0';
    } else {
      if (p == '_') return static_cast<int>(i) - 1;
      d = '.';
    }
  }
  if (d == '_') return static_cast<int>(x.size()) - 1;
  return -1;
}

// A rune formatted as Go's %q does for the characters that can occur here.
std::string QuoteRune(int ch) {
  std::string s = "'";
  if (ch == '\'') {
    s += "\\'";
  } else if (ch == '\\') {
    s += "\\\\";
  } else {
    // The cast keeps one byte, which is enough because callers pass an exponent letter or a digit,
    // both ASCII.
    s += static_cast<char>(ch);
  }
  s += "'";
  return s;
}

// The "%#U" form of a code point: "U+0041 'A'", or "U+0041" alone when the
// code point is not printable.
std::string FormatRuneU(int ch) {
  // The longest code point gives "U+10FFFF", nine bytes with the terminator, so the buffer has
  // room to spare.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  std::string s = buf;
  if (ch >= 0 && lumbra::IsPrint(static_cast<char32_t>(ch))) {
    s += " '";
    lumbra::AppendRune(&s, static_cast<char32_t>(ch));
    s += "'";
  }
  return s;
}

}  // namespace

// '_' counts as a letter, as in the Go specification. A negative ch, the end of input, takes the
// ASCII path and is no letter.
bool IsGoLetter(int ch) {
  if (ch < 0x80) return IsLetterAscii(ch);
  if (ch > 0x10FFFF) return false;
  switch (utf8proc_category(ch)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsGoDigit(int ch) {
  if (ch < 0x80) return IsDecimal(ch);
  return ch <= 0x10FFFF && utf8proc_category(ch) == UTF8PROC_CATEGORY_ND;
}

Scanner::Scanner(std::string_view src, ScanErrorSink* sink, bool scan_comments,
                 std::string_view filename)
    : src_(src), sink_(sink), scan_comments_(scan_comments), filename_(filename) {
  // The first line begins at 0. With this entry in place line_starts_ is never empty, which LineOf
  // and ScanComment rely on when they call back().
  line_starts_.push_back(0);
  Next();
  // NextSlow reports a byte order mark only at an offset above 0, so this one raises no error, and
  // the first token can begin at offset 3.
  if (ch_ == kBom) Next();  // a byte order mark at the very start is ignored
}

int Scanner::LineOf(int offset) const {
  // Most questions are about the line being read.
  if (offset >= line_starts_.back()) return static_cast<int>(line_starts_.size());
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return static_cast<int>(it - line_starts_.begin());
}

void Scanner::Error(int offset, std::string msg) {
  // Errors met while looking ahead count too (and again when the text is
  // scanned for real), as in go/scanner.
  if (sink_ != nullptr) sink_->ScanError(offset, std::move(msg));
}

#if defined(__GNUC__)
#define LUMBRA_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define LUMBRA_ALWAYS_INLINE inline
#endif

// Moves one character on. Here the common ASCII bytes are handled; the end of input, NUL and
// multi-byte characters go to NextSlow, which must keep the same rules for offset_, rd_offset_ and
// line starts.
LUMBRA_ALWAYS_INLINE void Scanner::Next() {
  size_t rd = static_cast<size_t>(rd_offset_);
  if (rd < src_.size()) {
    unsigned char b = static_cast<unsigned char>(src_[rd]);
    // The unsigned subtraction makes one test of two: 0 wraps round to a huge value and 0x80 gives
    // 0x7F, so both fail, while 1 to 0x7F pass.
    if (b - 1u < 0x7Fu) [[likely]] {  // ASCII other than NUL
      // ch_ still holds the character being left, so a line start is recorded on stepping off a
      // '\n', not on reaching it. While report_ is off, in lookahead, nothing is recorded.
      if (ch_ == '\n' && report_) line_starts_.push_back(static_cast<int>(rd));
      offset_ = static_cast<int>(rd);
      rd_offset_ = static_cast<int>(rd) + 1;
      ch_ = b;
      return;
    }
  }
  NextSlow();
}

// After the end is reached, further calls change nothing: ch_ stays -1 and offset_ stays at the
// size of the text.
void Scanner::NextSlow() {
  if (static_cast<size_t>(rd_offset_) >= src_.size()) {
    // A line that would begin at the very end holds nothing and is not
    // counted, so the end of a file lies on its last line.
    offset_ = static_cast<int>(src_.size());
    ch_ = -1;
    return;
  }
  offset_ = rd_offset_;
  if (ch_ == '\n' && report_) line_starts_.push_back(offset_);
  unsigned char b = static_cast<unsigned char>(src_[rd_offset_]);
  int r = b;
  int w = 1;
  if (b == 0) {
    Error(offset_, "illegal character NUL");
  } else if (b >= 0x80) {
    size_t size;
    r = static_cast<int>(lumbra::DecodeRune(src_.substr(rd_offset_), &size));
    w = static_cast<int>(size);
    // A real U+FFFD takes three bytes in UTF-8, so width 1 means a byte that could not be decoded.
    // It still becomes a character, and scanning resumes at the next byte.
    if (r == kRuneError && w == 1) {
      Error(offset_, "illegal UTF-8 encoding");
    } else if (r == kBom && offset_ > 0) {
      Error(offset_, "illegal byte order mark");
    }
  }
  rd_offset_ += w;
  ch_ = r;
}

// Makes the character at byte p current; p may be the size of the text, which gives the end state.
// Clearing ch_ first matters when it is a '\n': Next would otherwise record a line start at p,
// perhaps for a line the caller has already noted.
void Scanner::JumpTo(size_t p) {
  ch_ = 0;  // the line ends passed over are noted by the caller
  rd_offset_ = static_cast<int>(p);
  Next();
}

// For callers that pass over a '\n' by byte index. A '\n' that they land on instead must not be
// noted here, since the next call of Next does so.
void Scanner::NoteLineEnd(size_t nl) {
  // As in Next, a line that would begin at the very end is not counted.
  if (report_ && nl + 1 < src_.size()) line_starts_.push_back(static_cast<int>(nl) + 1);
}

LUMBRA_ALWAYS_INLINE std::string_view Scanner::Text(int from) const {
  // from <= offset_ <= src_.size() always: no bounds check is needed.
  return std::string_view(src_.data() + from, static_cast<size_t>(offset_ - from));
}

// Gives the raw byte after the current character without decoding it. 0 stands for the end, but a
// NUL byte in the text reads the same.
int Scanner::Peek() const {
  if (static_cast<size_t>(rd_offset_) < src_.size()) {
    return static_cast<unsigned char>(src_[rd_offset_]);
  }
  return 0;
}

LUMBRA_ALWAYS_INLINE void Scanner::SkipWhitespace() {
  // The end of input and characters above the space leave at once. Other control characters, NUL
  // among them, go through the loop and stop it on the first step.
  if (ch_ < 0 || ch_ > ' ') return;
  const char* s = src_.data();
  size_t n = src_.size();
  size_t i = static_cast<size_t>(offset_);  // ch_ is the ASCII byte there
  for (; i < n; ++i) {
    unsigned kind = kBlankBytes.kind[static_cast<unsigned char>(s[i])];
    if (kind == 1) continue;
    // While a semicolon is due the '\n' is left as the current character, so that Scan can turn it
    // into a token.
    if (kind == 2 && !insert_semi_) {
      NoteLineEnd(i);
      continue;
    }
    break;
  }
  // Jumping to the same place would decode the character again, and a NUL there would be reported
  // twice.
  if (i != static_cast<size_t>(offset_)) JumpTo(i);
}

// Called just after a '/' that begins a comment, while a semicolon may be
// due: reports whether the comments that follow reach a line end before any
// other token. The scanner's position is unchanged afterwards.
bool Scanner::FindLineEnd() {
  // These three fields are the whole reading position. insert_semi_ needs no saving, as nothing
  // called here changes it.
  int save_ch = ch_, save_off = offset_, save_rd = rd_offset_;
  bool save_report = report_;
  // The text will be read again, so line starts recorded now would appear twice.
  report_ = false;
  bool found = false;
  while (ch_ == '/' || ch_ == '*') {
    if (ch_ == '/') {
      // A "//" comment runs to the end of its line or of the file, so the answer is known without
      // reading it.
      found = true;
      break;
    }
    bool nl = SkipGeneralComment();
    if (nl) {
      found = true;
      break;
    }
    // insert_semi_ is still set when Scan calls this, so blanks are skipped only as far as the
    // next '\n'.
    SkipWhitespace();
    // The end of the file counts as a line end. An unterminated general comment arrives here as
    // well, because it leaves ch_ at -1.
    if (ch_ < 0 || ch_ == '\n') {
      found = true;
      break;
    }
    if (ch_ != '/') break;
    Next();
  }
  report_ = save_report;
  ch_ = save_ch;
  offset_ = save_off;
  rd_offset_ = save_rd;
  return found;
}

// Called with ch_ on the '*' that opens a general comment, while looking
// ahead: moves past the comment, or stops on the first line end in it
// (then true). Characters are decoded, and their errors reported, as far as
// the scan goes.
bool Scanner::SkipGeneralComment() {
  const char* s = src_.data();
  size_t n = src_.size();
  size_t i = static_cast<size_t>(rd_offset_);
  for (;;) {
    i = FindStopByte<'*', '\n'>(s, i, n);
    if (i >= n) {
      JumpTo(n);
      return false;
    }
    if (s[i] == '\n') {
      JumpTo(i);
      return true;
    }
    if (s[i] == '*') {
      if (i + 1 < n && s[i + 1] == '/') {
        JumpTo(i + 2);
        return false;
      }
      ++i;
      continue;
    }
    JumpTo(i);  // NUL or a multi-byte character: Next decodes it
    i = static_cast<size_t>(rd_offset_);
  }
}

namespace {

// Removes carriage returns, but in a general comment keeps one that stands
// between '*' and the closing '/' (removing it would end the comment early).
std::string_view StripCR(std::string_view b, bool comment, std::string* out) {
  // The result is a view into *out and lasts until that buffer changes. b must therefore not point
  // into *out.
  out->clear();
  for (size_t j = 0; j < b.size(); ++j) {
    char ch = b[j];
    if (ch != '\r' || (comment && out->size() > 2 && out->back() == '*' && j + 1 < b.size() &&
                       b[j + 1] == '/')) {
      *out += ch;
    }
  }
  return *out;
}

}  // namespace

std::string_view Scanner::ScanComment() {
  // The initial '/' is consumed; ch_ is '/' or '*'.
  int offs = offset_ - 1;
  // Counts carriage returns, so that the text is copied into scratch_ only when there is something
  // to strip.
  int num_cr = 0;
  // Stays -1 for an unterminated general comment, which then cannot act as a line directive.
  int next = -1;  // where the text after the comment begins
  const char* s = src_.data();
  size_t n = src_.size();
  size_t i = static_cast<size_t>(rd_offset_);  // the comment's text begins here
  if (ch_ == '/') {
    for (;;) {
      i = FindStopByte<'\n', '\r'>(s, i, n);
      if (i >= n || s[i] == '\n') break;
      if (s[i] == '\r') {
        ++num_cr;
        ++i;
        continue;
      }
      JumpTo(i);  // NUL or a multi-byte character: Next decodes it
      i = static_cast<size_t>(rd_offset_);
    }
    // Stops on the '\n' without consuming it. Scan sees it on the next call.
    JumpTo(i);
    // A directive in a "//" comment applies from the start of the following line, hence the step
    // over the '\n'.
    next = ch_ == '\n' ? offset_ + 1 : offset_;
  } else {
    bool terminated = false;
    for (;;) {
      i = FindStopByte<'*', '\n', '\r'>(s, i, n);
      if (i >= n) {
        JumpTo(n);
        break;
      }
      char c = s[i];
      if (c == '*') {
        if (i + 1 < n && s[i + 1] == '/') {
          JumpTo(i + 2);
          terminated = true;
          next = offset_;
          break;
        }
        ++i;
      } else if (c == '\n') {
        // The jump at the end goes straight past this byte, so its line start has to be noted
        // here.
        NoteLineEnd(i);
        ++i;
      } else if (c == '\r') {
        ++num_cr;
        ++i;
      } else {
        JumpTo(i);  // NUL or a multi-byte character: Next decodes it
        i = static_cast<size_t>(rd_offset_);
      }
    }
    if (!terminated) Error(offs, "comment not terminated");
  }
  std::string_view lit = Text(offs);
  // A '\r' at the end of a "//" comment belongs to a "\r\n" line end. It is dropped before the
  // directive is read, otherwise "//line a.go:10\r" would have a bad number.
  if (num_cr > 0 && lit.size() >= 2 && lit[1] == '/' && lit.back() == '\r') {
    lit.remove_suffix(1);
    --num_cr;
  }
  if (next >= 0 && (lit[1] == '*' || offs == line_starts_.back()) &&
      lit.substr(2).starts_with("line ")) {
    UpdateLineInfo(next, offs, lit);
  }
  // Done after the directive is handled, because UpdateLineInfo computes error offsets that must
  // match the source text.
  if (num_cr > 0) lit = StripCR(lit, lit[1] == '*', &scratch_);
  return lit;
}

namespace {

// Finds a trailing ":digits" in `text`: returns the index after the colon
// (0 when there is no colon), and the number if the digits parse.
int TrailingDigits(std::string_view text, long long* n, bool* ok) {
  // For "a.go:12" the colon is at 4, so the result is 5 with 12 in *n. Without digits, as in
  // "a.go:", the index is still returned but *ok is false, which callers treat as a bad number.
  size_t i = text.rfind(':');
  *ok = false;
  *n = 0;
  if (i == std::string_view::npos) return 0;
  std::string_view digits = text.substr(i + 1);
  if (!digits.empty() && digits.size() <= 19) {
    *ok = true;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        *ok = false;
        break;
      }
      *n = *n * 10 + (c - '0');
    }
  }
  return static_cast<int>(i) + 1;
}

}  // namespace

// Reads a directive of the form "file:line" or "file:line:col" and records that it applies from
// offset next on. A malformed one is reported and otherwise ignored. text must still be the source
// bytes at offs.
void Scanner::UpdateLineInfo(int next, int offs, std::string_view text) {
  if (text[1] == '*') text.remove_suffix(2);
  text.remove_prefix(7);  // "//line " or "/*line "
  // Keeps offs at the first byte of the shortened text, so offs + i points at the bad digits in
  // the source.
  offs += 7;
  long long n;
  bool ok;
  int i = TrailingDigits(text, &n, &ok);
  if (i == 0) return;  // not a line directive
  if (!ok) {
    Error(offs + i, "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  constexpr long long kMaxLineCol = 1LL << 30;
  long long line, col = 0;
  long long n2;
  bool ok2;
  // Looks for a second number. In "a.go:10:5" the first call gave i = 8 and n = 5; this one, on
  // "a.go:10", gives 5 and 10. After the swap i marks the line number and i2 the column.
  int i2 = TrailingDigits(text.substr(0, i - 1), &n2, &ok2);
  if (ok2) {
    // filename:line:col
    std::swap(i, i2);
    line = n2;
    col = n;
    if (col == 0 || col > kMaxLineCol) {
      Error(offs + i2, "invalid column number: " + std::string(text.substr(i2)));
      return;
    }
    // Cuts off ":col", so a later message about the line number quotes only that number.
    text = text.substr(0, i2 - 1);
  } else {
    line = n;
  }
  // The upper limit also ensures that the casts to int below keep the value.
  if (line == 0 || line > kMaxLineCol) {
    Error(offs + i, "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  std::string filename(text.substr(0, i - 1));
  if (filename.empty() && ok2) {
    // Only the form with a column inherits the current name: ":10:5" keeps it, while ":10" records
    // an empty name.
    filename = std::string(Report(offs).filename);  // the name in effect here
  } else if (!filename.empty()) {
    filename = lumbra::CleanPath(filename);
    if (!lumbra::IsAbsPath(filename)) {
      // A relative name is taken from the directory of the scanned file, not from that of an
      // earlier directive.
      filename = lumbra::JoinPath({lumbra::DirPath(filename_), filename});
    }
  }
  // The first directive always counts; a later one only when it moves
  // forward and something follows it.
  if (line_infos_.empty() ||
      (line_infos_.back().offset < next && next < static_cast<int>(src_.size()))) {
    // Entries are in rising order of offset, which the binary search in Report needs. A col of 0
    // means the directive gave no column.
    line_infos_.push_back({next, std::move(filename), static_cast<int>(line),
                           static_cast<int>(col)});
  }
}

// Columns count bytes from 1. Where directives apply, the last one at or before offset decides the
// name and line.
ReportedPos Scanner::Report(int offset) const {
  int line = LineOf(offset);
  ReportedPos p{filename_, line, offset - line_starts_[line - 1] + 1};
  if (line_infos_.empty() || offset < line_infos_.front().offset) return p;
  auto it = std::upper_bound(line_infos_.begin(), line_infos_.end(), offset,
                             [](int off, const LineInfo& li) { return off < li.offset; });
  const LineInfo& alt = *(it - 1);
  p.filename = alt.filename;
  int d = line - LineOf(alt.offset);
  int column = p.column;
  p.line = alt.line + d;
  // Without a column in the directive the true column is unknown, so 0 is reported, on later lines
  // too.
  if (alt.column == 0) {
    p.column = 0;
  } else if (d == 0) {
    p.column = alt.column + (offset - alt.offset);
  } else {
    p.column = column;
  }
  return p;
}

// Gives the same line as Report, without building a whole position when no directive applies.
int Scanner::ReportedLine(int offset) const {
  if (line_infos_.empty() || offset < line_infos_.front().offset) return LineOf(offset);
  return Report(offset).line;
}

// Expects ch_ to be a letter already checked by the caller, possibly a multi-byte one, so the
// search starts at the character after it.
LUMBRA_ALWAYS_INLINE std::string_view Scanner::ScanIdentifier() {
  int offs = offset_;
  // Fast path over ASCII letters and digits.
  const char* s = src_.data();
  size_t n = src_.size();
  size_t i = static_cast<size_t>(rd_offset_);
  while (i < n && kIdentBytes.in[static_cast<unsigned char>(s[i])]) ++i;
  if (i > static_cast<size_t>(rd_offset_)) {
    JumpTo(i);
  } else {
    Next();
  }
  // Alternates between one non-ASCII letter or digit and the ASCII run after it. For "aéb1" the
  // first run is "a", Next passes 'é', and the second run is "b1".
  while (ch_ >= 0x80 && (IsGoLetter(ch_) || IsGoDigit(ch_))) {
    Next();
    i = static_cast<size_t>(offset_);
    while (i < n && kIdentBytes.in[static_cast<unsigned char>(s[i])]) ++i;
    if (i > static_cast<size_t>(offset_)) JumpTo(i);
  }
  return Text(offs);
}

// Consumes digits and '_' and sets bits in *digsep: 1 when a digit was seen, 2 when a '_' was.
// *invalid receives the source offset of the first digit too large for the base, unless it is
// already set.
void Scanner::ScanDigits(int base, int* invalid, int* digsep) {
  // Digits and '_' are ASCII: they are read as bytes, from ch_ on.
  const char* s = src_.data();
  size_t n = src_.size();
  size_t i = static_cast<size_t>(offset_);
  if (base <= 10) {
    int max = '0' + base;
    for (; i < n; ++i) {
      int c = static_cast<unsigned char>(s[i]);
      if (c == '_') {
        *digsep |= 2;
      } else if (IsDecimal(c)) {
        // The digit is noted but still consumed, as the number may turn out to be decimal after
        // all: "089" is bad, "089.5" is not. For base 10 max lies just past '9', so nothing is
        // marked.
        if (c >= max && *invalid < 0) *invalid = static_cast<int>(i);
        *digsep |= 1;
      } else {
        break;
      }
    }
  } else {
    for (; i < n; ++i) {
      int c = static_cast<unsigned char>(s[i]);
      if (c == '_') {
        *digsep |= 2;
      } else if (IsHex(c)) {
        *digsep |= 1;
      } else {
        break;
      }
    }
  }
  if (i != static_cast<size_t>(offset_)) JumpTo(i);
}

// Errors do not stop the scan: the literal is read to its natural end, so one bad number remains
// one token. The caller must have seen a digit, or a '.' followed by one.
Token Scanner::ScanNumber() {
  int offs = offset_;
  Token tok = Token::kIllegal;
  int base = 10;
  int prefix = 0;
  int digsep = 0;
  int invalid = -1;

  // Integer part.
  if (ch_ != '.') {
    tok = Token::kInt;
    if (ch_ == '0') {
      Next();
      switch (Lower(ch_)) {
        case 'x':
          Next();
          base = 16;
          prefix = 'x';
          break;
        case 'o':
          Next();
          base = 8;
          prefix = 'o';
          break;
        case 'b':
          Next();
          base = 2;
          prefix = 'b';
          break;
        default:
          base = 8;
          prefix = '0';
          // Without this bit a plain "0" would be reported as having no digits.
          digsep = 1;  // the leading 0
      }
    }
    ScanDigits(base, &invalid, &digsep);
  }

  // Fractional part.
  if (ch_ == '.') {
    tok = Token::kFloat;
    if (prefix == 'o' || prefix == 'b') {
      Error(offset_, "invalid radix point in " + std::string(LitName(prefix)));
    }
    Next();
    // The fraction uses the base of the integer part, so in "0x1.8p1" the 8 is a hexadecimal
    // digit.
    ScanDigits(base, &invalid, &digsep);
  }
  if ((digsep & 1) == 0) Error(offset_, std::string(LitName(prefix)) + " has no digits");

  // Exponent.
  int e = Lower(ch_);
  if (ch_ >= 0 && (e == 'e' || e == 'p')) {
    // In a hexadecimal literal 'e' has already been consumed as a digit, so this concerns the 0b
    // and 0o prefixes, as in "0b1e3".
    if (e == 'e' && prefix != 0 && prefix != '0') {
      Error(offset_, QuoteRune(ch_) + " exponent requires decimal mantissa");
    } else if (e == 'p' && prefix != 'x') {
      Error(offset_, QuoteRune(ch_) + " exponent requires hexadecimal mantissa");
    }
    Next();
    tok = Token::kFloat;
    if (ch_ == '+' || ch_ == '-') Next();
    // Kept apart from digsep so that the digits of the mantissa do not hide a missing exponent, as
    // in "1e+".
    int ds = 0;
    int unused = -1;
    ScanDigits(10, &unused, &ds);
    // Merged afterwards so that a '_' in the exponent is checked below too.
    digsep |= ds;
    if ((ds & 1) == 0) Error(offset_, "exponent has no digits");
  } else if (prefix == 'x' && tok == Token::kFloat) {
    Error(offset_, "hexadecimal mantissa requires a 'p' exponent");
  }

  // Suffix 'i'.
  if (ch_ == 'i') {
    tok = Token::kImag;
    Next();
  }

  std::string_view lit = Text(offs);
  // Only a plain integer is held to the octal or binary digits; "089i" and "089e1" are decimal and
  // pass. invalid is an offset in the source, not in the literal.
  if (tok == Token::kInt && invalid >= 0) {
    Error(invalid, "invalid digit " + QuoteRune(static_cast<unsigned char>(src_[invalid])) +
                       " in " + std::string(LitName(prefix)));
  }
  if (digsep & 2) {
    int i = InvalidSep(lit);
    if (i >= 0) Error(offs + i, "'_' must separate successive digits");
  }
  return tok;
}

// Called with ch_ just past a backslash; reports whether the escape is valid.
bool Scanner::ScanEscape(int quote) {
  // The offset of the character after the backslash, where errors about the escape as a whole are
  // reported.
  int offs = offset_;
  int n = 0;
  unsigned base = 0, max = 0;
  switch (ch_) {
    case 'a':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'v':
    case '\\':
      Next();
      return true;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      // No Next here, unlike the cases below: the current character is itself the first of the
      // three digits.
      n = 3;
      base = 8;
      max = 255;
      break;
    case 'x':
      Next();
      n = 2;
      base = 16;
      max = 255;
      break;
    case 'u':
      Next();
      n = 4;
      base = 16;
      max = 0x10FFFF;
      break;
    case 'U':
      Next();
      n = 8;
      base = 16;
      max = 0x10FFFF;
      break;
    default:
      // Only the quote in use may be escaped: \" is valid in a string but not in a rune literal,
      // and \' the other way round.
      if (ch_ == quote && quote >= 0) {
        Next();
        return true;
      }
      Error(offs, ch_ < 0 ? "escape sequence not terminated" : "unknown escape sequence");
      return false;
  }
  unsigned x = 0;
  for (; n > 0; --n) {
    unsigned d = static_cast<unsigned>(ch_ < 0 ? 16 : DigitVal(ch_));
    if (d >= base) {
      Error(offset_, ch_ < 0 ? "escape sequence not terminated"
                             : "illegal character " + FormatRuneU(ch_) + " in escape sequence");
      // The offending character is not consumed. In '\x4' the closing quote is met in place of a
      // second digit and can still end the literal.
      return false;
    }
    x = x * base + d;
    Next();
  }
  // \400 gives 256 and exceeds 255. The second test rejects surrogates, which are not characters
  // on their own.
  if (x > max || (0xD800 <= x && x < 0xE000)) {
    Error(offs, "escape sequence is invalid Unicode code point");
    return false;
  }
  return true;
}

// The opening quote is already consumed. valid ensures that a literal with a bad escape gets no
// second error for its length or its missing end.
void Scanner::ScanRune() {
  int offs = offset_ - 1;
  bool valid = true;
  int n = 0;
  for (;;) {
    int c = ch_;
    if (c == '\n' || c < 0) {
      if (valid) {
        Error(offs, "rune literal not terminated");
        valid = false;
      }
      // The '\n' stays current, so the next Scan still sees the line end and gives the semicolon
      // due after the literal.
      break;
    }
    Next();
    if (c == '\'') break;
    // An escape counts as one character, because ScanEscape moves past the rest of it. 'ab' gives
    // 2 and '' gives 0, and both are reported below.
    ++n;
    if (c == '\\' && !ScanEscape('\'')) valid = false;
  }
  if (valid && n != 1) Error(offs, "illegal rune literal");
}

void Scanner::ScanString() {
  int offs = offset_ - 1;
  const char* s = src_.data();
  size_t n = src_.size();
  for (;;) {
    if (ch_ >= 0) {
      size_t i = FindStopByte<'"', '\\', '\n'>(s, static_cast<size_t>(offset_), n);
      // Jumps only when there is something to pass; landing on the same NUL or bad byte again
      // would report its error twice.
      if (i > static_cast<size_t>(offset_)) JumpTo(i);
    }
    int c = ch_;
    if (c == '\n' || c < 0) {
      Error(offs, "string literal not terminated");
      break;
    }
    Next();
    if (c == '"') break;
    // The result can be ignored: the error has been reported and the scan goes on to the closing
    // quote. Handling the escape here also keeps \" from ending the string.
    if (c == '\\') ScanEscape('"');
  }
}

std::string_view Scanner::ScanRawString() {
  int offs = offset_ - 1;
  bool has_cr = false;
  const char* s = src_.data();
  size_t n = src_.size();
  for (;;) {
    if (ch_ >= 0) {
      // '\n' is a stop byte although it does not end the literal: Next must step off it to record
      // the line start, which a jump across it would miss.
      size_t i = FindStopByte<'`', '\r', '\n'>(s, static_cast<size_t>(offset_), n);
      if (i > static_cast<size_t>(offset_)) JumpTo(i);
    }
    int c = ch_;
    if (c < 0) {
      Error(offs, "raw string literal not terminated");
      break;
    }
    Next();
    if (c == '`') break;
    if (c == '\r') has_cr = true;
  }
  std::string_view lit = Text(offs);
  // Go drops carriage returns from raw strings, so the text can be shorter than the source it
  // covers. Its end must be taken from the offsets, not from its length.
  if (has_cr) lit = StripCR(lit, false, &scratch_);
  return lit;
}

// The Switch methods are called with the operator's first character consumed and take the longest
// match, choosing by the character in ch_.
Token Scanner::Switch2(Token t0, Token t1) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  return t0;
}

Token Scanner::Switch3(Token t0, Token t1, int ch2, Token t2) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  if (ch_ == ch2) {
    Next();
    return t2;
  }
  return t0;
}

// For '<' the four results are "<", "<=", "<<" and "<<=", in the order t0, t1, t2, t3.
Token Scanner::Switch4(Token t0, Token t1, int ch2, Token t2, Token t3) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  if (ch_ == ch2) {
    Next();
    if (ch_ == '=') {
      Next();
      return t3;
    }
    return t2;
  }
  return t0;
}

// Returns the next token; its pos is the offset of its first byte. The loop repeats only when a
// comment is skipped.
TokenInfo Scanner::Scan() {
  for (;;) {
    SkipWhitespace();
    TokenInfo t;
    t.pos = offset_;
    // The local value describes the token being read, while insert_semi_ still describes the one
    // before. They must stay apart until the end, as the line end and comment cases ask about the
    // earlier token.
    bool insert_semi = false;
    int ch = ch_;
    if (BeginsIdent(ch)) {
      t.lit = ScanIdentifier();
      // No Go keyword has a single letter, so such names skip the lookup.
      t.tok = t.lit.size() > 1 ? LookupKeyword(t.lit) : Token::kIdent;
      switch (t.tok) {
        case Token::kIdent:
        case Token::kBreak:
        case Token::kContinue:
        case Token::kFallthrough:
        case Token::kReturn:
          insert_semi = true;
          break;
        default:
          break;
      }
      insert_semi_ = insert_semi;
      return t;
    }
    // The peek separates ".5", a number, from the '.' of a selector or an ellipsis.
    if (IsDecimal(ch) || (ch == '.' && IsDecimal(Peek()))) {
      int offs = offset_;
      t.tok = ScanNumber();
      t.lit = Text(offs);
      insert_semi_ = true;
      return t;
    }
    // From here ch is the character being handled, already consumed, and ch_ is the one after it.
    Next();  // always make progress
    switch (ch) {
      case -1:
        // A file may end without a line end: the semicolon comes first, and the next call finds
        // the flag cleared and returns kEOF.
        if (insert_semi_) {
          insert_semi_ = false;
          t.tok = Token::kSemicolon;
          t.lit = "\n";
          return t;
        }
        t.tok = Token::kEOF;
        return t;
      // Reached only while a semicolon is due, since SkipWhitespace passes over other line ends.
      // The text "\n" tells this semicolon from a written ";".
      case '\n':
        insert_semi_ = false;
        t.tok = Token::kSemicolon;
        t.lit = "\n";
        return t;
      case '"':
        insert_semi = true;
        t.tok = Token::kString;
        ScanString();
        t.lit = Text(t.pos);
        break;
      case '\'':
        insert_semi = true;
        t.tok = Token::kChar;
        ScanRune();
        t.lit = Text(t.pos);
        break;
      case '`':
        insert_semi = true;
        t.tok = Token::kString;
        t.lit = ScanRawString();
        break;
      case ':':
        t.tok = Switch2(Token::kColon, Token::kDefine);
        break;
      case '.':
        t.tok = Token::kPeriod;
        // Both further dots must be present before either is consumed; ".." is read as two
        // periods.
        if (ch_ == '.' && Peek() == '.') {
          Next();
          Next();
          t.tok = Token::kEllipsis;
        }
        break;
      case ',':
        t.tok = Token::kComma;
        break;
      case ';':
        t.tok = Token::kSemicolon;
        t.lit = ";";
        break;
      case '(':
        t.tok = Token::kLParen;
        break;
      case ')':
        insert_semi = true;
        t.tok = Token::kRParen;
        break;
      case '[':
        t.tok = Token::kLBrack;
        break;
      case ']':
        insert_semi = true;
        t.tok = Token::kRBrack;
        break;
      case '{':
        t.tok = Token::kLBrace;
        break;
      case '}':
        insert_semi = true;
        t.tok = Token::kRBrace;
        break;
      case '+':
        t.tok = Switch3(Token::kAdd, Token::kAddAssign, '+', Token::kInc);
        if (t.tok == Token::kInc) insert_semi = true;
        break;
      case '-':
        t.tok = Switch3(Token::kSub, Token::kSubAssign, '-', Token::kDec);
        if (t.tok == Token::kDec) insert_semi = true;
        break;
      case '*':
        t.tok = Switch2(Token::kMul, Token::kMulAssign);
        break;
      case '/':
        if (ch_ == '/' || ch_ == '*') {
          // The lookahead runs only when a semicolon is due. For "x // note" the semicolon comes
          // before the comment.
          if (insert_semi_ && FindLineEnd()) {
            // Report the line end first; the comment comes next time.
            ch_ = '/';
            // Moves back to the '/' so that the next call reads the comment again. With the flag
            // cleared it does not look ahead a second time.
            offset_ = t.pos;
            rd_offset_ = t.pos + 1;
            insert_semi_ = false;
            t.tok = Token::kSemicolon;
            t.lit = "\n";
            return t;
          }
          std::string_view comment = ScanComment();
          // Nothing is lost by clearing the flag: had a line end come before the next token, the
          // semicolon would have been returned above.
          insert_semi_ = false;
          if (!scan_comments_) continue;
          t.tok = Token::kComment;
          t.lit = comment;
          return t;
        }
        t.tok = Switch2(Token::kQuo, Token::kQuoAssign);
        break;
      case '%':
        t.tok = Switch2(Token::kRem, Token::kRemAssign);
        break;
      case '^':
        t.tok = Switch2(Token::kXor, Token::kXorAssign);
        break;
      case '<':
        if (ch_ == '-') {
          Next();
          t.tok = Token::kArrow;
        } else {
          t.tok = Switch4(Token::kLss, Token::kLeq, '<', Token::kShl, Token::kShlAssign);
        }
        break;
      case '>':
        t.tok = Switch4(Token::kGtr, Token::kGeq, '>', Token::kShr, Token::kShrAssign);
        break;
      case '=':
        t.tok = Switch2(Token::kAssign, Token::kEql);
        break;
      case '!':
        t.tok = Switch2(Token::kNot, Token::kNeq);
        break;
      case '&':
        // "&^" is tested first because Switch3 knows nothing of '^' and would return a plain '&'.
        if (ch_ == '^') {
          Next();
          t.tok = Switch2(Token::kAndNot, Token::kAndNotAssign);
        } else {
          t.tok = Switch3(Token::kAnd, Token::kAndAssign, '&', Token::kLAnd);
        }
        break;
      case '|':
        t.tok = Switch3(Token::kOr, Token::kOrAssign, '|', Token::kLOr);
        break;
      case '~':
        t.tok = Token::kTilde;
        break;
      default:
        // Next already reported a byte order mark in the wrong place.
        if (ch != kBom) Error(t.pos, "illegal character " + FormatRuneU(ch));
        // An illegal character leaves the semicolon state as it was, so a line end after "x #"
        // still ends the statement.
        insert_semi = insert_semi_;
        t.tok = Token::kIllegal;
        t.lit = Text(t.pos);
        break;
    }
    insert_semi_ = insert_semi;
    return t;
  }
}

}  // namespace golang
