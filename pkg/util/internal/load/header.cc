#include "pkg/util/internal/load/header.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pkg/base/errno.h"

namespace load {

namespace {

constexpr int kEnd = -1;    // no further byte: end of input, NUL or failure
constexpr int kNone = -2;   // no byte held back
constexpr size_t kFirstChunk = 4096;
constexpr size_t kMaxChunk = 1 << 20;

bool IsBlank(int c) {
  return c == ' ' || c == '\f' || c == '\t' || c == '\r' || c == '\n' || c == ';';
}

// Bytes that may make up a word: ASCII letters, digits, "_" and every byte
// of a multi-byte character.
bool IsWordByte(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c >= 0x80;
}

// The bytes read of a file so far, in storage that grows without being
// filled first: the read fills it.
class ReadBuffer {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  size_t size() const { return size_; }
  char operator[](size_t i) const { return data_[i]; }

  // Reads up to `max` more bytes from `src` onto the end; as ByteSource::Read.
  long ReadFrom(ByteSource* src, size_t max, int* err) {
    Reserve(size_ + max);
    long n = src->Read(data_.get() + size_, max, err);
    if (n > 0) size_ += static_cast<size_t>(n);
    return n;
  }
  // Hands over the storage, which `view()` lies in.
  std::unique_ptr<char[]> Release() {
    size_ = capacity_ = 0;
    return std::move(data_);
  }
  void EraseFront(size_t n) {
    std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ -= n;
  }

 private:
  void Reserve(size_t want) {
    if (want <= capacity_) return;
    size_t capacity = std::max(want, 2 * capacity_);
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A forward-only reader of the head of a file with one byte of look-ahead.
// Every byte it hands out has been consumed from the source; the text
// consumed so far is buf_[0, pos_).
class HeadReader {
 public:
  HeadReader(ByteSource* src, const std::string& name) : src_(src), name_(name) {
    SkipByteOrderMark();
  }

  // The next significant byte, consumed but held back until Take(). With
  // `skip` set, blanks and comments before it are passed over.
  int Peek(bool skip);
  void Take() { held_ = kNone; }

  // Reads the package clause and the import declarations; afterwards
  // malformed() tells whether they were well formed.
  void GoHead();

  bool malformed() const { return malformed_; }
  bool failed() const { return nul_ || !io_error_.empty(); }
  // Sets `h`'s text to the text read so far, without the byte held back.
  void TakeHead(Header* h);
  // Reads the rest of the source and sets `h`'s text to the whole file.
  void TakeAll(Header* h, bool check_nul = true);
  std::string Error() const;

 private:
  int Next();
  int NextUnchecked();
  bool Fill();
  void SkipByteOrderMark();
  void Malformed() { malformed_ = true; }
  void SkipLineComment();
  void SkipBlockComment();
  void Keyword(std::string_view word);
  void Word();
  void String();
  void ImportSpec();

  ByteSource* src_;
  const std::string& name_;
  ReadBuffer buf_;
  size_t pos_ = 0;
  size_t chunk_ = kFirstChunk;
  bool at_end_ = false;
  bool nul_ = false;
  std::string io_error_;
  bool malformed_ = false;
  int held_ = kNone;
};

bool HeadReader::Fill() {
  if (at_end_ || failed()) return false;
  int err = 0;
  long n = buf_.ReadFrom(src_, chunk_, &err);
  chunk_ = std::min(chunk_ * 2, kMaxChunk);
  if (n < 0) {
    io_error_ = "read " + name_ + ": " + lumbra::ErrnoText(err);
    return false;
  }
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  return true;
}

// A byte order mark at the very start is no part of the text.
void HeadReader::SkipByteOrderMark() {
  while (buf_.size() < 3 && Fill()) {
  }
  if (buf_.view().starts_with("\xef\xbb\xbf")) buf_.EraseFront(3);
}

// The next byte, consumed even if it is a NUL, which then passes unnoticed.
int HeadReader::NextUnchecked() {
  if (failed()) return kEnd;
  if (pos_ == buf_.size() && !Fill()) return kEnd;
  return static_cast<unsigned char>(buf_[pos_++]);
}

int HeadReader::Next() {
  if (failed()) return kEnd;
  if (pos_ == buf_.size() && !Fill()) return kEnd;
  unsigned char c = static_cast<unsigned char>(buf_[pos_++]);
  if (c == 0) {
    nul_ = true;
    return kEnd;
  }
  return c;
}

void HeadReader::SkipLineComment() {
  int c;
  do c = Next();
  while (c != '\n' && c != kEnd);
}

void HeadReader::SkipBlockComment() {
  int prev = kNone;
  for (;;) {
    int c = Next();
    if (c == kEnd) {
      if (!failed()) Malformed();
      return;
    }
    if (prev == '*' && c == '/') return;
    prev = c;
  }
}

int HeadReader::Peek(bool skip) {
  if (malformed_) return kEnd;
  if (held_ == kNone) held_ = Next();
  while (skip && held_ != kEnd) {
    if (IsBlank(held_)) {
      held_ = Next();
      continue;
    }
    if (held_ != '/') break;
    int c = Next();
    if (c == '/') {
      SkipLineComment();
    } else if (c == '*') {
      SkipBlockComment();
    } else {
      // A "/" that opens no comment. The byte after the one that told us
      // so is consumed too, and a NUL there goes unnoticed: the file is
      // read whole from here and the parser reports the "/".
      if (c != kEnd) NextUnchecked();
      Malformed();
      return held_ = kEnd;
    }
    if (malformed_) return held_ = kEnd;
    held_ = Next();
  }
  return held_;
}

void HeadReader::Keyword(std::string_view word) {
  Peek(true);
  for (char ch : word) {
    if (Peek(false) != static_cast<unsigned char>(ch)) return Malformed();
    Take();
  }
  if (IsWordByte(Peek(false))) Malformed();
}

void HeadReader::Word() {
  if (!IsWordByte(Peek(true))) return Malformed();
  while (IsWordByte(Peek(false))) Take();
}

void HeadReader::String() {
  int quote = Peek(true);
  Take();
  if (quote != '`' && quote != '"') return Malformed();
  for (;;) {
    int c = Peek(false);
    Take();
    if (c == quote) return;
    if (c == kEnd || (quote == '"' && c == '\n')) {
      if (!failed()) Malformed();
      return;
    }
    if (quote == '"' && c == '\\') {
      Peek(false);
      Take();
    }
  }
}

void HeadReader::ImportSpec() {
  int c = Peek(true);
  if (c == '.') {
    Take();
  } else if (IsWordByte(c)) {
    Word();
  }
  String();
}

void HeadReader::GoHead() {
  Keyword("package");
  Word();
  while (!malformed_ && !failed() && Peek(true) == 'i') {
    Keyword("import");
    if (Peek(true) == '(') {
      Take();
      while (!malformed_ && !failed() && Peek(true) != ')') ImportSpec();
      Take();
    } else {
      ImportSpec();
    }
  }
}

void HeadReader::TakeHead(Header* h) {
  // A byte held back is the first one past the head (or the end).
  size_t n = held_ >= 0 ? pos_ - 1 : pos_;
  if (held_ == kEnd && !failed()) {
    // The end of the file was reached: the head is all of it.
    n = buf_.size();
  }
  h->data = buf_.view().substr(0, n);
  h->storage = buf_.Release();
}

void HeadReader::TakeAll(Header* h, bool check_nul) {
  malformed_ = false;
  if (check_nul) {
    while (Next() != kEnd) {
      // Consume byte by byte so that a NUL anywhere is noticed; the buffer is
      // filled in large chunks, so this costs no system calls per byte.
    }
  } else {
    pos_ = buf_.size();
    while (Fill()) pos_ = buf_.size();
  }
  h->data = buf_.view();
  h->storage = buf_.Release();
}

std::string HeadReader::Error() const {
  if (nul_) return "unexpected NUL in input";
  return io_error_;
}

}  // namespace

long TextSource::Read(char* dst, size_t max, int*) {
  size_t n = std::min({max, piece_, text_.size() - at_});
  if (n > 0) std::memcpy(dst, text_.data() + at_, n);
  at_ += n;
  return static_cast<long>(n);
}

long FdSource::Read(char* dst, size_t max, int* err) {
  for (;;) {
    ssize_t n = ::read(fd_, dst, max);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *err = errno;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

Header ReadGoHeader(ByteSource* src, const std::string& name, bool nul_in_head_only) {
  HeadReader r(src, name);
  r.GoHead();
  Header h;
  if (r.malformed()) {
    // Let the parser see the whole file and word the errors.
    r.TakeAll(&h, !nul_in_head_only);
  } else {
    r.TakeHead(&h);
  }
  h.error = r.Error();
  return h;
}

Header ReadLeadingComments(ByteSource* src, const std::string& name) {
  HeadReader r(src, name);
  r.Peek(true);
  Header h;
  bool malformed = r.malformed();
  r.TakeHead(&h);
  h.error = r.failed() ? r.Error() : malformed ? "syntax error" : "";
  return h;
}

namespace {

// Hands out bytes already read from a source, then reads on from it; a read
// that failed before fails again when its turn comes.
class ReplaySource final : public ByteSource {
 public:
  // `failed`: reading on from `rest` failed with `error` after `kept`.
  ReplaySource(std::string_view kept, ByteSource* rest, bool failed, int error)
      : kept_(kept), rest_(rest), failed_(failed), error_(error) {}
  long Read(char* dst, size_t max, int* err) override {
    if (at_ < kept_.size()) {
      size_t n = std::min(max, kept_.size() - at_);
      std::memcpy(dst, kept_.data() + at_, n);
      at_ += n;
      return static_cast<long>(n);
    }
    if (failed_) {
      *err = error_;
      return -1;
    }
    return rest_->Read(dst, max, err);
  }

 private:
  std::string_view kept_;
  size_t at_ = 0;
  ByteSource* rest_;
  bool failed_;
  int error_;
};

// Whether an imports-only parse of the start of a file stands for the parse
// of the head that HeadReader reads: no errors, and the parser stopped at the
// token where the reader stops, on a head the reader finds well formed. The
// reader passes over semicolons as blanks and reads a token that begins with
// "i" or "/" as a malformed head; the parse must not have stopped there.
bool SameHead(const lumbra::Result<golang::File>& parsed, const golang::ImportsEnd& end,
              std::string_view text) {
  if (!parsed.ok()) return false;
  if (end.next_is_eof) return true;  // then both read the whole file
  if (end.next_is_semicolon || !end.after_semicolon) return false;
  char first = text[static_cast<size_t>(end.next_pos)];
  return first != 'i' && first != '/';
}

}  // namespace

ParsedGoHeader ReadAndParseGoHeader(ByteSource* src, const std::string& name,
                                    unsigned parse_mode, bool nul_in_head_only) {
  ReadBuffer buf;
  size_t chunk = kFirstChunk;
  bool at_end = false;
  bool failed = false;
  int read_error = 0;
  // Reads one more chunk, as HeadReader does; false at the end or on failure.
  auto fill = [&]() {
    if (at_end || failed) return false;
    long n = buf.ReadFrom(src, chunk, &read_error);
    chunk = std::min(chunk * 2, kMaxChunk);
    if (n < 0) {
      failed = true;
      return false;
    }
    if (n == 0) at_end = true;
    return n > 0;
  };
  while (buf.size() < 3 && fill()) {
  }
  // A byte order mark at the very start is no part of the text.
  size_t skip = buf.view().starts_with("\xef\xbb\xbf") ? 3 : 0;
  ParsedGoHeader out;
  while (!failed) {
    std::string_view text = buf.view().substr(skip);
    golang::ImportsEnd end;
    lumbra::Result<golang::File> parsed = golang::ParseImports(name, text, &end, parse_mode);
    bool complete = at_end || static_cast<size_t>(end.read_to) < text.size();
    if (!complete) {
      // The parse ran into the end of what has been read: read on until the
      // text has doubled (or ends) before parsing again, so that all the
      // parses together cost at most about twice the last one.
      const size_t target = 2 * buf.size();
      while (buf.size() < target && fill()) {
      }
      continue;
    }
    if (!SameHead(parsed, end, text)) break;
    // The parse's comment texts lie in the buffer, which the head keeps.
    out.header.data = end.next_is_eof ? text : text.substr(0, end.next_pos);
    out.header.storage = buf.Release();
    out.parsed = std::move(parsed);
    return out;
  }
  // The two steps one after the other, over the same bytes.
  ReplaySource replay(buf.view(), src, failed, read_error);
  out.header = ReadGoHeader(&replay, name, nul_in_head_only);
  if (out.header.error.empty()) {
    out.parsed =
        golang::ParseSource(name, out.header.data,
                            golang::kImportsOnly | golang::kParseComments | parse_mode);
  }
  return out;
}

ParsedGoHeader ReadAndParseGoHeader(std::string_view text, const std::string& name,
                                    unsigned parse_mode) {
  TextSource src(text);
  return ReadAndParseGoHeader(&src, name, parse_mode);
}

Header ReadGoHeader(std::string_view text) {
  TextSource src(text);
  return ReadGoHeader(&src, "");
}

Header ReadLeadingComments(std::string_view text) {
  TextSource src(text);
  return ReadLeadingComments(&src, "");
}

}  // namespace load
