/*
 * Builds the error text for an import path that no tree holds, gathering one tab-indented line per
 * candidate directory in search order and joining them under a heading.
 */
#include "pkg/util/internal/load/loaderrors.h"

#include <string.h>

#include "pkg/base/path.h"
#include "pkg/golang/quote.h"

namespace load {

std::string CannotFindMessage(const Settings& settings, const std::string& path,
                              const std::vector<std::string>& vendor_tried) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < vendor_tried.size(); ++i) {
    lines.push_back("\t" + vendor_tried[i] + (i == 0 ? " (vendor tree)" : ""));
  }
  if (settings.goroot.empty()) {
    lines.push_back("\t($GOROOT not set)");
  } else {
    lines.push_back("\t" + lumbra::JoinPath({settings.goroot, "src", path}) + " (from $GOROOT)");
  }
  if (settings.gopath.empty()) {
    lines.push_back("\t($GOPATH not set. For more details see: 'go help gopath')");
  }
  for (size_t i = 0; i < settings.gopath.size(); ++i) {
    lines.push_back("\t" + lumbra::JoinPath({settings.gopath[i], "src", path}) +
                    (i == 0 ? " (from $GOPATH)" : ""));
  }
  // Only the heading quotes the path; candidate lines carry it raw. Each line brings its newline
  // in front, so the text ends without one.
  std::string out = "cannot find package " + golang::Quote(path) + " in any of:";
  for (const std::string& line : lines) out += "\n" + line;
  return out;
}

}  // namespace load
