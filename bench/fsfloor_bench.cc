// The floor under a listing: only the file-system work that the loader does
// for a set of package directories, with none of its bookkeeping. For each
// directory it reads the entries, takes the status of each, and reads every
// .go file that the build context does not rule out by its name up to the
// end of its imports (as the loader's head reader does). The build context
// comes from the environment, as the loader's does.
// Runs on one thread and then on N, and prints the wall time of each.
//
//   fsfloor_bench [-j N] [-n RUNS] DIR... | -   ("-" reads directories from
//                                               standard input, one a line)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "pkg/golang/constraint.h"
#include "pkg/util/internal/load/buildcontext.h"
#include "pkg/util/internal/load/header.h"
#include "pkg/util/internal/load/settings.h"

namespace {

golang::BuildContext context;

// Replays one directory; returns the bytes of heads read.
long long ReplayDir(const std::string& dir) {
  long long bytes = 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = dir + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!name.ends_with(".go") || name[0] == '_' || name[0] == '.' ||
        !golang::MatchFileName(context, name)) {
      continue;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    load::FdSource src(fd);
    bytes += static_cast<long long>(load::ReadGoHeader(&src, path).data.size());
    ::close(fd);
  }
  return bytes;
}

// Replays every directory on `threads` threads, which take the next
// directory in turn; returns the wall time in milliseconds.
double Replay(const std::vector<std::string>& dirs, int threads, long long* bytes) {
  std::atomic<size_t> next{0};
  std::atomic<long long> total{0};
  auto work = [&] {
    long long mine = 0;
    for (size_t i; (i = next.fetch_add(1)) < dirs.size();) mine += ReplayDir(dirs[i]);
    total += mine;
  };
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  auto end = std::chrono::steady_clock::now();
  *bytes = total;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  int runs = 5;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "-j" || arg == "-n") && i + 1 < argc) {
      int v = std::atoi(argv[++i]);
      (arg == "-j" ? threads : runs) = std::max(v, 1);
    } else if (arg == "-") {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (!line.empty()) dirs.push_back(line);
      }
    } else {
      dirs.push_back(arg);
    }
  }
  if (dirs.empty()) {
    std::fprintf(stderr, "usage: %s [-j N] [-n RUNS] DIR...|-\n", argv[0]);
    return 2;
  }
  threads = std::max(threads, 1);
  lumbra::Result<load::Settings> settings = load::ReadSettings(load::ProcessSettingsSource());
  if (!settings.ok()) {
    std::fprintf(stderr, "%s\n", settings.error->Message().c_str());
    return 1;
  }
  context = load::MakeBuildContext(settings.value);
  long long bytes = 0;
  Replay(dirs, 1, &bytes);  // warms the caches
  for (int t : {1, threads}) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) times.push_back(Replay(dirs, t, &bytes));
    std::printf("threads %d dirs %zu head_bytes %lld median_ms %.1f\n", t, dirs.size(), bytes,
                Median(times));
  }
  return 0;
}
