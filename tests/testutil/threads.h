// Running every report with different thread counts (GOMAXPROCS) and
// requiring the same output from each: for the end-to-end and oracle tests
// of the read-ahead workers.
#ifndef LUMBRA_TESTS_TESTUTIL_THREADS_H_
#define LUMBRA_TESTS_TESTUTIL_THREADS_H_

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

// Runs lumbra with `args` under `options`, with GOMAXPROCS=1 and then with
// each of `threads` (null: unset), and expects the same exit status, standard
// output (addresses masked) and standard error from every run.
inline void ExpectSameWithThreads(const std::vector<std::string>& args, RunOptions options,
                                  const std::vector<const char*>& threads = {"8", nullptr}) {
  std::vector<std::string> argv = {LumbraBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string shown;
  for (const std::string& a : args) shown += " " + a;
  options.env["GOMAXPROCS"] = "1";
  RunResult one = Run(argv, options);
  for (const char* n : threads) {
    if (n != nullptr) {
      options.env["GOMAXPROCS"] = n;
    } else {
      options.env.erase("GOMAXPROCS");
      options.unset.push_back("GOMAXPROCS");
    }
    RunResult many = Run(argv, options);
    SCOPED_TRACE(shown + " with GOMAXPROCS=" + (n ? n : "(unset)"));
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(MaskAddresses(many.out), MaskAddresses(one.out));
    EXPECT_EQ(many.err, one.err);
  }
}

}  // namespace testutil

#endif  // LUMBRA_TESTS_TESTUTIL_THREADS_H_
