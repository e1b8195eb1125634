// Reading ahead on worker threads changes no output on real trees: every
// report on projects of the installed Go library sources and of GOROOT gives
// the same output, errors and status with one thread and with many, and
// under limits on descriptors and address space.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"
#include "tests/testutil/threads.h"

namespace {

const char* const kGopath = testutil::OracleGopath();

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

testutil::RunOptions Options(const std::string& gopath) {
  testutil::RunOptions o;
  o.env = {{"GOROOT", testutil::OracleGoroot()}, {"GOPATH", gopath}, {"HOME", "/nonexistent"},
           {"PATH", testutil::OraclePath()}};
  return o;
}

// Large projects of the installed library sources, those that are there.
TEST(ThreadsOracle, InstalledProjects) {
  if (testutil::OracleGoroot().empty()) GTEST_SKIP() << "no Go toolchain";
  int tried = 0;
  for (const char* project : {"github.com/docker/docker", "google.golang.org/grpc",
                              "github.com/aws/aws-sdk-go", "golang.org/x/net"}) {
    if (!IsDir(std::string(kGopath) + "/src/" + project)) continue;
    ++tried;
    for (const std::vector<std::string>& report : testutil::AllReports()) {
      std::vector<std::string> args = {"--package-path", project};
      args.insert(args.end(), report.begin(), report.end());
      testutil::RunResult r = testutil::ExpectSameWithThreads(args, Options(kGopath), {"8"});
      SCOPED_TRACE(std::string(project) + " " + report[0]);
      // These projects list without an error in every report.
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out, "");
      EXPECT_EQ(r.err, "");
    }
  }
  if (tried == 0) GTEST_SKIP() << "none of the projects is installed under " << kGopath;
}

// GOROOT's own tree as the workspace: its standard packages are walked as a
// project.
TEST(ThreadsOracle, GorootAsWorkspace) {
  if (testutil::OracleGoroot().empty()) GTEST_SKIP() << "no Go toolchain";
  for (const char* project : {"net", "go"}) {
    for (const std::vector<std::string>& report : testutil::AllReports()) {
      std::vector<std::string> args = {"--package-path", project};
      args.insert(args.end(), report.begin(), report.end());
      testutil::RunResult r =
          testutil::ExpectSameWithThreads(args, Options(testutil::OracleGoroot()), {"8"});
      SCOPED_TRACE(std::string(project) + " " + report[0]);
      // A failed run prints nothing of its report and says why; "go" holds
      // test data that some releases fail on.
      if (std::string(project) == "net") {
        EXPECT_EQ(r.status, 0);
      }
      EXPECT_EQ(r.status == 0, r.err.empty()) << r.err;
      if (r.status != 0) {
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

// A large project under a limit on file descriptors and on address space,
// at thread counts from two to far more than the processors: the report is
// the one of a run with one thread and no limit.
TEST(ThreadsOracle, UnderLimits) {
  if (testutil::OracleGoroot().empty()) GTEST_SKIP() << "no Go toolchain";
  const std::string project = "github.com/docker/docker";
  if (!IsDir(std::string(kGopath) + "/src/" + project)) GTEST_SKIP() << project << " is not installed";
  std::vector<testutil::Limits> limits = {{"-n 16"}};
  if (!testutil::kSanitizer) limits.push_back({"-v 1048576"});
  for (const testutil::Limits& l : limits) {
    for (const std::vector<std::string>& report : testutil::AllReports()) {
      std::vector<std::string> args = {"--package-path", project};
      args.insert(args.end(), report.begin(), report.end());
      testutil::RunResult r =
          testutil::ExpectSameWithThreads(args, Options(kGopath), {"2", "8", "64", nullptr}, l);
      EXPECT_EQ(r.status, 0);
    }
  }
}

}  // namespace
