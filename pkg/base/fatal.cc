#include "pkg/base/fatal.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <iostream>

#include "pkg/base/workpool.h"

namespace lumbra {

namespace {

// Flushes standard output, writes `line` (given a line end when it has none)
// to standard error, and ends the process with `status`.
[[noreturn]] void EndWithLine(std::string line, int status) {
  StopWorkPools();
  std::cout.flush();
  fflush(stdout);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(2, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::exit(status);
}

}  // namespace

void Fatal(const std::string& message, int status) {
  time_t now = ::time(nullptr);
  struct tm tm;
  char stamp[64] = "";
  if (::localtime_r(&now, &tm) != nullptr) ::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
  EndWithLine(stamp + message, status);
}

void FatalPlain(const std::string& message, int status) { EndWithLine(message, status); }

}  // namespace lumbra
