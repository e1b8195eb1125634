// Quotes the lines of files as Go's %q does and writes them as JSON
// strings, the two text encoders the reports spend their time in, and
// reports the bytes encoded and the speed of each in MB (10^6 bytes) per CPU
// second.
//
//   quoting_bench [-r ROUNDS] FILE...   (default 20 rounds over the lines)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/golang/quote.h"
#include "pkg/json/json.h"

namespace {

double CpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Runs `encode` over every line `rounds` times; prints its speed.
template <typename Encode>
void Measure(const char* name, const std::vector<std::string>& lines, long long bytes, int rounds,
             Encode encode) {
  size_t sink = 0;
  double start = CpuSeconds();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& line : lines) sink += encode(line);
  }
  double cpu = CpuSeconds() - start;
  double mb = static_cast<double>(bytes) * rounds / 1e6;
  std::printf("%s_cpu_seconds %.3f\n%s_mb_per_second %.1f\n%s_output_bytes %zu\n", name, cpu, name,
              cpu > 0 ? mb / cpu : 0.0, name, sink);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "-r") {
    rounds = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc || rounds < 1) {
    std::fprintf(stderr, "usage: %s [-r ROUNDS] FILE...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> lines;
  long long bytes = 0;
  for (int i = first; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      bytes += static_cast<long long>(line.size());
      lines.push_back(std::move(line));
    }
  }
  std::printf("lines %zu\nbytes %lld\nrounds %d\n", lines.size(), bytes, rounds);
  Measure("quote", lines, bytes, rounds, [](const std::string& s) { return golang::Quote(s).size(); });
  std::string out;
  Measure("json", lines, bytes, rounds, [&out](const std::string& s) {
    out.clear();
    json::AppendString(&out, s);
    return out.size();
  });
  return 0;
}
