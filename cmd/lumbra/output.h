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

#include "pkg/base/error.h"
#include "pkg/util/util.h"

namespace lumbra {

// Appends the record as Go's %#v shows a pointer to it:
// &load.PackagePublic{Dir:"...", ImportPath:"...", ...}.
void AppendPackageDump(std::string* out, const load::PackagePublic& pkg);

// Appends "info(" path "): " dump "\n".
void AppendInfoLine(std::string* out, std::string_view path, const load::PackagePublic& pkg);

// Writes `text` to standard output.
void WriteOutput(std::string_view text);

// A line report prints each entry as it is, followed by a line end, so an
// entry that holds a line end would read as more than one line. The error
// that names the first such entry of `list`, Go-quoted, or null.
ErrorPtr CheckLines(const std::vector<std::string>& list);

// Sorts `list` in ascending byte order and writes each entry, unquoted,
// followed by a line end; an empty list writes nothing. A sorted list that
// CheckLines rejects writes nothing and returns that error.
ErrorPtr PrintLineList(std::vector<std::string>* list);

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
