// Reading a whole file into memory, with Go's error texts.
#ifndef LUMBRA_PKG_BASE_FILE_H_
#define LUMBRA_PKG_BASE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "pkg/base/error.h"

namespace lumbra {

// What ReadFile accepts and how much of it it reads.
struct ReadFileOptions {
  // At most this many bytes are read: a longer file reads as its beginning.
  size_t max_bytes = std::numeric_limits<size_t>::max();
  // Refuse, before reading anything, what is not a regular file: a
  // directory fails with "read P: is a directory", any other kind (a FIFO,
  // a device, a socket) with "read P: not a regular file".
  bool regular_only = false;
  // With `regular_only`: refuse, before reading, a file of this many bytes
  // or more, with "P: file too large".
  int64_t max_size = std::numeric_limits<int64_t>::max();
};

// The contents of the file at `path`. It is opened without blocking, so that
// a FIFO that nobody writes to reads as empty instead of waiting. Errors are
// "open P: E" and "read P: E" (E as ErrnoText gives it; reading a directory
// is "read P: is a directory") and those of the options.
Result<std::string> ReadFile(const std::string& path, const ReadFileOptions& options = {});

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_FILE_H_
