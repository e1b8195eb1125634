// The text of a system error number as the Go platform prints it.
#ifndef LUMBRA_PKG_BASE_ERRNO_H_
#define LUMBRA_PKG_BASE_ERRNO_H_

#include <string>

namespace lumbra {

// E.g. "permission denied", "no such file or directory": the C library's
// text with a lower-case first letter, except where Go's own table differs
// ("stale NFS file handle"; "errno N" for numbers it has no text for).
std::string ErrnoText(int err);

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_ERRNO_H_
