// The Go source parser: parses a file of Go source and reports what the rest
// of lumbra reads from it (the package clause, the imports, the comments), or
// the syntax errors, with gofmt's verdict and go/parser's messages.
//
// A whole-file parse checks the complete Go grammar (and the extra checks that
// gofmt's parser makes) but keeps only the summary below, so memory stays in
// proportion to one file.
#ifndef LUMBRA_PKG_GOLANG_PARSER_H_
#define LUMBRA_PKG_GOLANG_PARSER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"

namespace golang {

// The name of a source file, shared by the positions that name it, so that
// a position costs no allocation of its own and copies cheaply.
class FileName {
 public:
  FileName() = default;
  FileName(std::string name)  // NOLINT: a name is a file name
      : name_(std::make_shared<const std::string>(std::move(name))) {}
  FileName(const char* name) : FileName(std::string(name)) {}  // NOLINT

  const std::string& str() const { return name_ ? *name_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT
  bool empty() const { return str().empty(); }

  friend bool operator==(const FileName& a, const FileName& b) {
    return a.name_ == b.name_ || a.str() == b.str();
  }
  friend bool operator<(const FileName& a, const FileName& b) { return a.str() < b.str(); }

 private:
  static const std::string& Empty();
  std::shared_ptr<const std::string> name_;
};

// A position in a source file: byte offset from 0, line and column from 1,
// the column counted in bytes.
struct Position {
  FileName filename;
  int offset = 0;
  int line = 0;
  int column = 0;

  bool IsValid() const { return line > 0; }
  // "file:line:col"; "file:line" when the column is 0; "file" or "-" when the
  // position is not valid (as Go prints positions).
  std::string String() const;
};

// One syntax error.
struct SyntaxError {
  Position pos;
  std::string msg;

  std::string String() const;  // "file:line:col: msg"
};

// The errors of one parse, sorted by position. It reads as its first error,
// followed by " (and N more errors)" when there are more.
class ErrorList final : public lumbra::Error {
 public:
  std::vector<SyntaxError> errors;
  std::string Message() const override;
};

// One comment: its raw text, delimiters included ("// x" or "/* x */").
struct Comment {
  Position pos;
  // Where it lies in the parsed source, or, for a comment that held carriage
  // returns, the text without them, kept by the File.
  std::string_view text;
  int end_offset = 0;  // offset just past the comment
};

// Consecutive comments with no blank line or token between them.
struct CommentGroup {
  std::vector<Comment> list;

  // The text of the comments with the markers, the leading blank of each
  // line comment, and surrounding blank lines removed; lines end in "\n".
  // (go/ast's CommentGroup.Text.)
  std::string Text() const;
};

// One import spec.
struct ImportSpec {
  std::string name;        // "", ".", "_" or an identifier
  std::string path;        // the path literal's raw text, delimiters included
  Position path_pos;       // position of the path literal
  Position pos;            // where the import begins: its name, else its path
  int doc = -1;            // index in File::comments of the comment group directly
                           // before the import spec (for an unparenthesised import, the
                           // declaration's), or -1; set only with kParseComments
};

// What a parse yields.
struct File {
  std::string package_name;
  Position package_pos;          // position of the "package" keyword
  Position name_pos;             // position of the package name
  int doc = -1;                  // index in comments of the package doc comment, or -1
  std::vector<ImportSpec> imports;  // in source order
  std::vector<CommentGroup> comments;  // every comment group, in source order
                                       // (only with kParseComments)
  // The comment texts that are not a part of the source as it reads. Shared
  // by copies, so that a copy's texts stay valid; the other texts need the
  // parsed source itself to stay in place.
  std::shared_ptr<std::vector<std::unique_ptr<std::string>>> rewritten_texts;
};

enum ParseMode : unsigned {
  kParseFull = 0,           // the whole file; comments not kept
  kImportsOnly = 1u << 0,   // stop after the import declarations
  kParseComments = 1u << 1, // keep comment groups
  // An import without a path is "missing import path", and the parse goes
  // on at the end of the expression, as Go 1.21 on has it (before, the
  // error is "expected 'STRING', found X" and the token is taken).
  kMissingImportPath = 1u << 2,
};

// Parses `src` as the Go source file `filename` (the name used in positions,
// as given). The comment texts of the result lie in `src`, which must
// outlive them. Errors are collected as gofmt's parser does in its default
// mode: sorted by position, at most one per line, and the parse abandoned
// once more than ten are recorded. On error, `value` holds what was parsed so
// far and `error` is an ErrorList.
lumbra::Result<File> ParseSource(std::string_view filename, std::string_view src,
                                 unsigned mode);

// Where an imports-only parse stopped, for readers that hand the parser the
// start of a file before they know where its imports end.
struct ImportsEnd {
  int next_pos = 0;          // offset of the first token after the imports
  bool next_is_eof = false;  // that token is the end of the input
  bool next_is_semicolon = false;
  bool after_semicolon = false;  // the token before it is a semicolon
  // The offset from which on the source was not looked at; at or past the
  // size of the source when the parse read to its end.
  int read_to = 0;
};

// ParseSource(filename, src, kImportsOnly | kParseComments | extra_mode)
// that also tells where the parse stopped.
lumbra::Result<File> ParseImports(std::string_view filename, std::string_view src,
                                  ImportsEnd* end, unsigned extra_mode = 0);

// Reads the file at `path` and parses it whole (kParseFull). A file that
// cannot be read yields the system error's text ("open PATH: REASON").
lumbra::Result<File> ParseFile(const std::string& path);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_PARSER_H_
