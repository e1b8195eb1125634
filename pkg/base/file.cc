#include "pkg/base/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pkg/base/ahead.h"
#include "pkg/base/errno.h"

namespace lumbra {

namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Checks the file against the options before anything is read; `size_hint`
// is set to the size a regular file reports.
ErrorPtr CheckKind(const std::string& path, int fd, const ReadFileOptions& options,
                   size_t* size_hint) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return MakeError("read " + path + ": " + ErrnoText(errno));
  *size_hint = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  if (!options.regular_only) return nullptr;
  if (S_ISDIR(st.st_mode)) return MakeError("read " + path + ": is a directory");
  if (!S_ISREG(st.st_mode)) return MakeError("read " + path + ": not a regular file");
  if (st.st_size >= options.max_size) return MakeError(path + ": file too large");
  return nullptr;
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, const ReadFileOptions& options) {
  Result<std::string> result;
  WorkerFd slot;
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    int err = errno;
    CheckLasting(err);
    result.error = MakeError("open " + path + ": " + ErrnoText(err));
    return result;
  }
  size_t size_hint = 0;
  if ((result.error = CheckKind(path, file.fd, options, &size_hint))) return result;
  std::string& data = result.value;
  // One byte more than the reported size, so that the end shows without
  // growing the buffer.
  data.resize(std::min(size_hint + 1, options.max_bytes));
  size_t have = 0;
  while (have < options.max_bytes) {
    if (have == data.size()) {
      data.resize(std::min(data.size() + 4096 + data.size() / 2, options.max_bytes));
    }
    ssize_t n = ::read(file.fd, data.data() + have, data.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      CheckLasting(err);
      result.error = MakeError("read " + path + ": " + ErrnoText(err));
      data.clear();
      return result;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  data.resize(have);
  return result;
}

}  // namespace lumbra
