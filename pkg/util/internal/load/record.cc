/*
 * Builds a package error's text from its fields on each call, the first matching form winning: an
 * import cycle, then a known position, then an empty stack.
 */
#include "pkg/util/internal/load/record.h"

namespace load {
namespace {

std::string JoinStack(const std::vector<std::string>& stack) {
  std::string out;
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) out += "\n\timports ";
    out += stack[i];
  }
  return out;
}

}  // namespace

std::string PackageError::Message() const {
  if (IsImportCycle) return Err + "\npackage " + JoinStack(ImportStack) + "\n";
  if (!Pos.empty()) return Pos + ": " + Err;
  if (ImportStack.empty()) return Err;
  return "package " + JoinStack(ImportStack) + ": " + Err;
}

}  // namespace load
