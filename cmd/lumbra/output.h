// The output forms that the reports share: the sorted line list, the info
// line of the --imported report, and the Go-syntax dump of a package record.
//
// The Append* functions build text; the Print* functions write it to standard
// output. Standard output is one stdio stream with a large buffer, so that a
// long report costs few writes; whatever is buffered is written when a report
// calls FlushOutput, and in any case when the process exits. The first write
// or flush that fails is kept (OutputError), and nothing more is written.
#ifndef LUMBRA_CMD_LUMBRA_OUTPUT_H_
#define LUMBRA_CMD_LUMBRA_OUTPUT_H_

#include <string>
#include <string_view>
#include <vector>

#include "pkg/util/util.h"

namespace lumbra {

// Sorts `list` in ascending byte order and appends each entry, unquoted,
// followed by a line end. An empty list appends nothing.
void AppendLineList(std::string* out, std::vector<std::string>* list);

// Appends the record as Go's %#v shows a pointer to it:
// &load.PackagePublic{Dir:"...", ImportPath:"...", ...}.
void AppendPackageDump(std::string* out, const load::PackagePublic& pkg);

// Appends "info(" path "): " dump "\n".
void AppendInfoLine(std::string* out, std::string_view path, const load::PackagePublic& pkg);

// Writes `text` to standard output.
void WriteOutput(std::string_view text);

// Sorts `list` and writes it as a line list.
void PrintLineList(std::vector<std::string>* list);

// Writes the info line of `path` and `pkg`.
void PrintInfoLine(std::string_view path, const load::PackagePublic& pkg);

// Writes out whatever standard output holds in its buffer.
void FlushOutput();

// The system error number of the first write or flush of standard output
// that failed, or 0 when none has.
int OutputError();

// The message for that failure, as Go words it:
// "write /dev/stdout: no space left on device".
std::string OutputErrorMessage(int err);

}  // namespace lumbra

#endif  // LUMBRA_CMD_LUMBRA_OUTPUT_H_
