// Test support: the head of a Go file read and parsed in one pass against the
// two steps taken one after the other.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_HEADER_TESTING_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_HEADER_TESTING_H_

#include <string>
#include <string_view>

#include "pkg/golang/parser.h"
#include "pkg/util/internal/load/header.h"

namespace load {

// ReadGoHeader, then the parse of the head when reading succeeded.
inline ParsedGoHeader ReadThenParseGoHeader(std::string_view text, const std::string& name) {
  ParsedGoHeader h;
  h.header = ReadGoHeader(text);
  if (h.header.error.empty()) {
    h.parsed = golang::ParseSource(name, h.header.data, golang::kImportsOnly | golang::kParseComments);
  }
  return h;
}

// Everything a reader of the result sees, as one text: equal texts, equal
// results.
inline std::string DescribeParsedHead(const ParsedGoHeader& h) {
  auto pos = [](const golang::Position& p) {
    return p.filename.str() + ":" + std::to_string(p.offset) + ":" + std::to_string(p.line) + ":" +
           std::to_string(p.column);
  };
  std::string out = "error: " + h.header.error + "\n";
  if (!h.header.error.empty()) return out;
  out += "data: " + std::string(h.header.data) + "\n";
  out += h.parsed.ok() ? "parsed\n" : "syntax: " + h.parsed.error->Message() + "\n";
  const golang::File& f = h.parsed.value;
  out += "package " + f.package_name + " " + pos(f.package_pos) + " " + pos(f.name_pos) +
         " doc " + std::to_string(f.doc) + "\n";
  for (const golang::ImportSpec& s : f.imports) {
    out += "import " + s.name + " " + s.path + " " + pos(s.path_pos) + " doc " +
           std::to_string(s.doc) + "\n";
  }
  for (const golang::CommentGroup& g : f.comments) {
    out += "group\n";
    for (const golang::Comment& c : g.list) {
      out += "  " + pos(c.pos) + "-" + std::to_string(c.end_offset) + " " + std::string(c.text) + "\n";
    }
  }
  return out;
}

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_HEADER_TESTING_H_
