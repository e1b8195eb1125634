// Ending the run from anywhere, in the manner of a Go program's log.Fatal.
#ifndef LUMBRA_PKG_BASE_FATAL_H_
#define LUMBRA_PKG_BASE_FATAL_H_

#include <string>

namespace lumbra {

// Stops the worker pools (StopWorkPools), flushes standard output, writes
// "YYYY/MM/DD HH:MM:SS " (local time), `message` and a line end (unless it
// ends in one) to standard error, and ends the process with `status`.
[[noreturn]] void Fatal(const std::string& message, int status = 1);

// The same without the date and time: for the toolchain's own complaints
// (a missing tool, no GOROOT directory), which Go prints plainly.
[[noreturn]] void FatalPlain(const std::string& message, int status);

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_FATAL_H_
