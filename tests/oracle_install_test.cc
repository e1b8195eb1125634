// --to-install against the Go toolchain: for real projects among Debian's Go
// library packages, the directories and files that lumbra lists are exactly
// those that `go list` names for the same packages (Dir, and Dir joined with
// each file of the source, object and test file lists).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

const char kGopath[] = "/usr/share/gocode";

// The lists that --to-install joins with Dir, in its order.
const char* const kFileLists[] = {"GoFiles",   "CgoFiles",     "CFiles",    "CXXFiles",
                                  "MFiles",    "HFiles",       "FFiles",    "SFiles",
                                  "SwigFiles", "SwigCXXFiles", "SysoFiles", "TestGoFiles",
                                  "XTestGoFiles"};

// A go list template printing, for every package with Go or cgo files, its
// directory and each of its files joined to it, one per line.
std::string ListTemplate() {
  std::string t = "{{if or .GoFiles .CgoFiles}}{{$d := .Dir}}{{$d}}\n";
  for (const char* list : kFileLists) t += std::string("{{range .") + list + "}}{{$d}}/{{.}}\n{{end}}";
  return t + "{{end}}";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string GoBinary() {
  for (const char* go : {"/usr/bin/go", "/usr/lib/go/bin/go"}) {
    if (access(go, X_OK) == 0) return go;
  }
  return "";
}

struct Project {
  const char* path;
  std::vector<std::string> extra_args;  // for lumbra
};

// `go list P/...` leaves out testdata directories and those whose names begin
// with "." or "_"; the walk visits them, so they are ignored explicitly.
const char kSkippedByGoList[] = "(^|/)(testdata|[._][^/]*)(/|$)";

TEST(OracleToInstall, MatchesGoListOnDebianGoLibraries) {
  const std::string go = GoBinary();
  const std::string goroot = testutil::SystemGoroot();
  if (go.empty() || goroot.empty()) GTEST_SKIP() << "the Go toolchain is not installed";

  const Project projects[] = {
      {"github.com/spf13/cobra", {}},
      {"github.com/spf13/pflag", {}},
      {"github.com/spf13/afero", {}},
      {"github.com/spf13/viper", {}},
      {"github.com/BurntSushi/toml", {"-r", kSkippedByGoList}},
      // Its testdata folders hold deliberately broken packages.
      {"golang.org/x/tools", {"-r", kSkippedByGoList}},
  };
  testutil::TempDir home;
  testutil::RunOptions env;
  env.env = {{"GOROOT", goroot},   {"GOPATH", kGopath},        {"HOME", home.path()},
             {"CGO_ENABLED", "1"}, {"PATH", "/usr/bin:/bin"}, {"GO111MODULE", "off"},
             {"GOFLAGS", ""}};
  env.cwd = home.path();

  size_t total = 0, agreeing = 0, checked = 0;
  for (const Project& p : projects) {
    if (access((std::string(kGopath) + "/src/" + p.path).c_str(), R_OK) != 0) {
      std::printf("oracle_install: %s is not installed, skipped\n", p.path);
      continue;
    }
    ++checked;
    testutil::RunResult want_run =
        testutil::Run({go, "list", "-e", "-f", ListTemplate(), std::string(p.path) + "/..."}, env);
    ASSERT_EQ(want_run.status, 0) << p.path << ": " << want_run.err;
    std::vector<std::string> args = {testutil::LumbraBinary(), "--package-path", p.path,
                                     "--to-install"};
    args.insert(args.end(), p.extra_args.begin(), p.extra_args.end());
    testutil::RunResult got_run = testutil::Run(args, env);
    ASSERT_EQ(got_run.status, 0) << p.path << ": " << got_run.err;

    const std::vector<std::string> want = SortedLines(want_run.out);
    const std::vector<std::string> got = SortedLines(got_run.out);
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                        std::back_inserter(extra));
    total += want.size() + extra.size();
    agreeing += want.size() - missing.size();
    std::printf("oracle_install: %s: %zu paths from go list, %zu missing, %zu extra\n", p.path,
                want.size(), missing.size(), extra.size());
    for (size_t i = 0; i < missing.size() && i < 20; ++i) {
      ADD_FAILURE() << p.path << ": missing " << missing[i];
    }
    for (size_t i = 0; i < extra.size() && i < 20; ++i) {
      ADD_FAILURE() << p.path << ": extra " << extra[i];
    }
    // The report prints its list already sorted, one path per line.
    EXPECT_EQ(Lines(got_run.out), got) << p.path;
    EXPECT_TRUE(got_run.out.empty() || got_run.out.back() == '\n') << p.path;
  }
  if (checked == 0) GTEST_SKIP() << "none of the Debian Go library packages is installed";
  std::printf("oracle_install: agreement %zu of %zu paths\n", agreeing, total);
}

}  // namespace
