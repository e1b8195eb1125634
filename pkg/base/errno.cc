#include "pkg/base/errno.h"

#include <errno.h>
#include <string.h>

#include <cctype>

namespace lumbra {

std::string ErrnoText(int err) {
  // Where Go's table of texts differs from the C library's.
  switch (err) {
    case ESTALE: return "stale NFS file handle";
    case EDOTDOT: return "RFS specific error";
    case EHWPOISON: return "errno " + std::to_string(err);
  }
  if (err <= 0 || err > EHWPOISON || err == 41 || err == 58) return "errno " + std::to_string(err);
  char buf[256];
  // GNU strerror_r returns the message, possibly not in `buf`.
  std::string text = strerror_r(err, buf, sizeof buf);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace lumbra
