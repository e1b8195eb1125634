// The text of a comment group, with comment markers removed.
#include <string>
#include <string_view>
#include <vector>

#include "pkg/golang/parser.h"

namespace golang {

namespace {

bool IsLowerOrDigit(char b) { return ('a' <= b && b <= 'z') || ('0' <= b && b <= '9'); }

// Whether a line comment's text (after "//") is a tool directive such as
// "go:generate ..." or "line file:1", which the text leaves out.
bool IsDirective(std::string_view c) {
  if (c.starts_with("line ") || c.starts_with("extern ") || c.starts_with("export ")) {
    return true;
  }
  size_t colon = c.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= c.size()) return false;
  for (size_t i = 0; i <= colon + 1; ++i) {
    if (i == colon) continue;
    if (!IsLowerOrDigit(c[i])) return false;
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view StripTrailingSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string CommentGroup::Text() const {
  std::vector<std::string_view> lines;
  for (const Comment& comment : list) {
    std::string_view c = comment.text;
    if (c.size() < 2) continue;
    if (c[1] == '/') {
      c.remove_prefix(2);
      if (!c.empty()) {
        if (c[0] == ' ') {
          c.remove_prefix(1);
        } else if (IsDirective(c)) {
          continue;
        }
      }
    } else if (c[1] == '*') {
      c = c.size() >= 4 ? c.substr(2, c.size() - 4) : std::string_view();
    }
    size_t start = 0;
    for (;;) {
      size_t nl = c.find('\n', start);
      std::string_view line = c.substr(start, nl == std::string_view::npos ? nl : nl - start);
      lines.push_back(StripTrailingSpace(line));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  // Drop leading blank lines and fold runs of blank lines into one.
  std::vector<std::string_view> kept;
  for (std::string_view line : lines) {
    if (!line.empty() || (!kept.empty() && !kept.back().empty())) kept.push_back(line);
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string out;
  for (std::string_view line : kept) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace golang
