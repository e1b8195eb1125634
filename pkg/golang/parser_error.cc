// Positions and syntax error lists, printed as Go prints them.
#include <string>

#include "pkg/golang/parser.h"

namespace golang {

const std::string& FileName::Empty() {
  static const std::string empty;
  return empty;
}

// Appended piece by piece, for GCC 12's sake (see pkg/base/concat.h).
std::string Position::String() const {
  std::string s = filename.str();
  if (IsValid()) {
    if (!s.empty()) s += ':';
    s += std::to_string(line);
    if (column != 0) {
      s += ':';
      s += std::to_string(column);
    }
  }
  if (s.empty()) return "-";
  return s;
}

std::string SyntaxError::String() const {
  if (!pos.filename.empty() || pos.IsValid()) return pos.String() + ": " + msg;
  return msg;
}

std::string ErrorList::Message() const {
  if (errors.empty()) return "no errors";
  if (errors.size() == 1) return errors[0].String();
  return errors[0].String() + " (and " + std::to_string(errors.size() - 1) + " more errors)";
}

}  // namespace golang
