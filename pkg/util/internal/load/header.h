// Reading the head of a source file: as much of it as the package scan
// needs, and no more. For a Go file that is the package clause and the
// import declarations; for other sources it is the leading comments, where
// build constraints live.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_HEADER_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/golang/parser.h"

namespace load {

// A source of bytes read in order: a file descriptor or a text in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `max` bytes into `dst`; returns how many (0 at the end), or
  // -1 with `*err` set to the system error number.
  virtual long Read(char* dst, size_t max, int* err) = 0;
};

// What was read of a file's head.
struct Header {
  std::string_view data;  // the text read: the head, or the whole file
  std::unique_ptr<char[]> storage;  // where `data` lies
  // Why reading failed, as the loader reports it after "read FILE: ":
  // "unexpected NUL in input", "syntax error" (leading comments only) or a
  // system error ("read FILE: REASON"). Empty on success.
  std::string error;
};

// The head of a Go file: everything up to the first token that follows the
// package clause and the import declarations (semicolons count as blanks).
// When the head is not well formed the whole file is read, so that the
// parser sees what it would see in the file and reports its errors. A NUL
// byte among the bytes read is an error, except, with `nul_in_head_only`
// (the toolchain's reading from release 26), in the rest of a file whose
// head is malformed. `name` is used in system errors.
Header ReadGoHeader(ByteSource* src, const std::string& name, bool nul_in_head_only = false);

// A Go file's head together with its parse.
struct ParsedGoHeader {
  Header header;  // as ReadGoHeader reads it
  // The head parsed as golang::ParseSource(name, header.data, kImportsOnly |
  // kParseComments) parses it; not set when reading failed. Its comment
  // texts lie in `header`'s storage.
  lumbra::Result<golang::File> parsed;
};

// ReadGoHeader and the parse of its head in one pass over the bytes: the
// parser reads the bytes as they arrive and tells where the imports end.
// Where the parser's view of the head could differ from the reader's (a
// syntax error, a head the reader finds malformed, a failed read), the two
// steps are taken one after the other, so every result is theirs.
// `parse_mode` adds golang::ParseMode bits (kMissingImportPath) to the parse;
// `nul_in_head_only` is ReadGoHeader's.
ParsedGoHeader ReadAndParseGoHeader(ByteSource* src, const std::string& name,
                                    unsigned parse_mode = 0, bool nul_in_head_only = false);
ParsedGoHeader ReadAndParseGoHeader(std::string_view text, const std::string& name,
                                    unsigned parse_mode = 0);

// The leading blanks and comments of a non-Go source file. A stray "/" or an
// unterminated comment is a syntax error; a NUL byte is an error.
Header ReadLeadingComments(ByteSource* src, const std::string& name);

// The two readers over a text in memory (for tests and callers that hold the
// text already).
Header ReadGoHeader(std::string_view text);
Header ReadLeadingComments(std::string_view text);

// A ByteSource over text held in memory (not owned), handing out at most
// `piece` bytes a read (all that is asked, by default): small pieces show
// that a reader does not depend on how its bytes arrive.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text, size_t piece = SIZE_MAX)
      : text_(text), piece_(piece) {}
  long Read(char* dst, size_t max, int* err) override;

 private:
  std::string_view text_;
  size_t piece_;
  size_t at_ = 0;
};

// A ByteSource over an open file descriptor (not owned).
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long Read(char* dst, size_t max, int* err) override;

 private:
  int fd_;
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_HEADER_H_
