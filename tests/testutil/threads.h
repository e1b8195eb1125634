// Running every report with different thread counts (GOMAXPROCS) and
// requiring the same output from each: for the end-to-end and oracle tests
// of the read-ahead workers.
#ifndef LUMBRA_TESTS_TESTUTIL_THREADS_H_
#define LUMBRA_TESTS_TESTUTIL_THREADS_H_

#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace testutil {

// The report switches, each report with the switches it takes.
inline const std::vector<std::vector<std::string>>& AllReports() {
  static const auto* reports = new std::vector<std::vector<std::string>>{
      {"--provided"},
      {"--provided", "--show-main"},
      {"--provided", "--tests"},
      {"--imported"},
      {"--imported", "--all-deps"},
      {"--imported", "--skip-self"},
      {"--imported", "--tests"},
      {"--imported", "--all-deps", "--skip-self", "--tests"},
      {"--to-install"},
      {"--to-install", "--include-extension", ".md", "--include-extension", ".proto"},
      {"--json"},
      {"--json", "--ignore-tree", "sub"},
  };
  return *reports;
}

// Error records show their addresses in record dumps; those differ from
// run to run whatever the thread count.
inline std::string MaskAddresses(const std::string& text) {
  static const std::regex* address = new std::regex("\\(0x[0-9a-f]+\\)");
  return std::regex_replace(text, *address, "(0xADDR)");
}

// Limits a run starts under: `ulimit` arguments that the shell applies
// before it starts lumbra ("-n 16", "-v 1048576"; "" for none), and, for a
// run as root, whether to run as the user "nobody" (for limits root is not
// held to, such as that on the number of threads).
struct Limits {
  std::string ulimit;
  bool as_nobody = false;
};

// The built binary where the user "nobody" can run it: the build may lie
// below a folder only its owner may enter (a checkout in a mktemp folder),
// so it is copied, once per test program, into a folder everyone may enter.
inline const std::string& BinaryForNobody() {
  static const TempDir dir;  // removed at the end of the program
  static const std::string path = [] {
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::copy_file(LumbraBinary(), dir.Sub("lumbra"));
    ::chmod(dir.Sub("lumbra").c_str(), 0755);
    return dir.Sub("lumbra");
  }();
  return path;
}

// The command line that runs `argv` under `limits`.
inline std::vector<std::string> UnderLimits(const std::vector<std::string>& argv,
                                            const Limits& limits) {
  if (limits.ulimit.empty() && !limits.as_nobody) return argv;
  std::vector<std::string> out;
  std::vector<std::string> run = argv;
  if (limits.as_nobody && ::geteuid() == 0) {
    out = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (!run.empty() && run[0] == LumbraBinary()) run[0] = BinaryForNobody();
  }
  out.insert(out.end(), {"/bin/bash", "-c", "ulimit " + limits.ulimit + " && exec \"$0\" \"$@\""});
  out.insert(out.end(), run.begin(), run.end());
  return out;
}

// Runs lumbra with `args` under `options` with GOMAXPROCS=1 and no limits
// (the reference), then under `limits` with GOMAXPROCS=1 and with each of
// `threads` (null: unset), and expects the reference's exit status,
// standard output (addresses masked) and standard error from every run.
// Returns the reference, for the caller to check what it says.
inline RunResult ExpectSameWithThreads(const std::vector<std::string>& args, RunOptions options,
                                       const std::vector<const char*>& threads = {"8", nullptr},
                                       const Limits& limits = {}) {
  std::vector<std::string> argv = {LumbraBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string shown;
  for (const std::string& a : args) shown += " " + a;
  if (!limits.ulimit.empty()) shown += " under ulimit " + limits.ulimit;
  if (limits.as_nobody) shown += " as nobody";
  options.env["GOMAXPROCS"] = "1";
  RunResult one = Run(argv, options);
  std::vector<const char*> counts = threads;
  if (!limits.ulimit.empty() || limits.as_nobody) counts.insert(counts.begin(), "1");
  for (const char* n : counts) {
    if (n != nullptr) {
      options.env["GOMAXPROCS"] = n;
    } else {
      options.env.erase("GOMAXPROCS");
      options.unset.push_back("GOMAXPROCS");
    }
    RunResult many = Run(UnderLimits(argv, limits), options);
    SCOPED_TRACE(shown + " with GOMAXPROCS=" + (n ? n : "(unset)"));
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(MaskAddresses(many.out), MaskAddresses(one.out));
    EXPECT_EQ(many.err, one.err);
  }
  return one;
}

}  // namespace testutil

#endif  // LUMBRA_TESTS_TESTUTIL_THREADS_H_
