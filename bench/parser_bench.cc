// Parses Go files whole, one after another, and reports how many files and
// bytes it parsed, how many were rejected, the CPU time, the speed in MB
// (10^6 bytes) per CPU second and the peak memory.
//
//   parser_bench DIR|FILE|-...   (directories are searched for .go files;
//                                 "-" reads file names from standard input)
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <string>
#include <vector>

#include "pkg/golang/parser.h"

namespace {

namespace fs = std::filesystem;

void Collect(const std::string& arg, std::vector<std::string>* files) {
  std::error_code ec;
  if (arg == "-") {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty()) files->push_back(line);
    }
    return;
  }
  if (!fs::is_directory(arg, ec)) {
    files->push_back(arg);
    return;
  }
  auto opts = fs::directory_options::follow_directory_symlink |
              fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(arg, opts, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == ".go" && fs::is_regular_file(it->path(), ec)) {
      files->push_back(it->path().string());
    }
  }
}

double CpuSeconds(const rusage& ru) {
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR|FILE|-...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) Collect(argv[i], &files);
  std::sort(files.begin(), files.end());

  rusage before;
  getrusage(RUSAGE_SELF, &before);
  long long bytes = 0;
  int rejected = 0;
  for (const std::string& f : files) {
    std::error_code ec;
    bytes += static_cast<long long>(fs::file_size(f, ec));
    lumbra::Result<golang::File> r = golang::ParseFile(f);
    if (!r.ok()) ++rejected;
  }
  rusage after;
  getrusage(RUSAGE_SELF, &after);
  double cpu = CpuSeconds(after) - CpuSeconds(before);
  std::printf("files %zu\nbytes %lld\nrejected %d\ncpu_seconds %.3f\nmb_per_second %.1f\n"
              "peak_rss_kb %ld\n",
              files.size(), bytes, rejected, cpu, cpu > 0 ? static_cast<double>(bytes) / 1e6 / cpu : 0.0,
              after.ru_maxrss);
  return 0;
}
