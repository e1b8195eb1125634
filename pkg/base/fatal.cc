#include "pkg/base/fatal.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <iostream>

#include "pkg/base/workpool.h"

namespace lumbra {

void Fatal(const std::string& message, int status) {
  StopWorkPools();
  std::cout.flush();
  fflush(stdout);
  time_t now = ::time(nullptr);
  struct tm tm;
  char stamp[64] = "";
  if (::localtime_r(&now, &tm) != nullptr) ::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
  std::string line = stamp + message;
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

}  // namespace lumbra
