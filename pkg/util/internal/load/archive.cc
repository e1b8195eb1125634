#include "pkg/util/internal/load/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "pkg/golang/quote.h"

namespace load {

namespace {

// The header lines never come near this; a longer prefix is not read.
constexpr size_t kMaxHeader = 64 * 1024;

// Reads up to the first four lines of `path` (at most kMaxHeader bytes).
// nullopt when the file cannot be opened or read.
std::optional<std::string> ReadHead(const std::string& path) {
  // Without blocking: a FIFO in the tree reads as empty.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[4096];
  int lines = 0;
  bool failed = false;
  while (data.size() < kMaxHeader && lines < 4) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; i++) lines += buf[i] == '\n';
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return data;
}

// The `n`th line (from 0) of `data`, without its line end; nullopt when the
// data has fewer lines.
std::optional<std::string_view> Line(std::string_view data, int n) {
  size_t start = 0;
  for (int i = 0; i < n; i++) {
    size_t nl = data.find('\n', start);
    if (nl == std::string_view::npos) return std::nullopt;
    start = nl + 1;
  }
  if (start >= data.size()) return std::nullopt;
  size_t nl = data.find('\n', start);
  if (nl == std::string_view::npos) nl = data.size();
  return data.substr(start, nl - start);
}

// The recorded identifier in an archive's head; nullopt when the head is
// not that of a package archive, so that there is nothing to compare.
std::optional<std::string> ParseHead(std::string_view data) {
  auto l0 = Line(data, 0), l1 = Line(data, 1), l2 = Line(data, 2), l3 = Line(data, 3);
  if (!l0 || *l0 != "!<arch>") return std::nullopt;
  if (!l1 || !l1->starts_with("__.PKGDEF")) return std::nullopt;
  if (!l2 || !l2->starts_with("go object ")) return std::nullopt;
  constexpr std::string_view kPrefix = "build id ";
  if (!l3 || !l3->starts_with(kPrefix)) return "";
  std::optional<std::string> id = golang::Unquote(l3->substr(kPrefix.size()));
  return id ? *id : "";
}

}  // namespace

std::optional<std::string> ReadArchiveBuildID(const std::string& path) {
  std::optional<std::string> head = ReadHead(path);
  if (!head) return std::nullopt;
  return ParseHead(*head);
}

}  // namespace load
