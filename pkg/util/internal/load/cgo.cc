#include "pkg/util/internal/load/cgo.h"

namespace load {

std::string ParseCgoLines(const golang::BuildContext&, const std::string&,
                          std::string_view, const std::string&,
                          CgoDirectives*) {
  return "";
}

}  // namespace load
