// The reports against the Go toolchain, on real projects among Debian's Go
// library packages: --to-install lists exactly the directories and files that
// `go list` names for the same packages (Dir, and Dir joined with each file
// of the source, object and test file lists); --provided and --imported list
// the packages and dependencies that `go list`'s records give.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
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

// A go list template printing, for every package with Go or cgo files (the
// packages that the walk stores), its directory and each of its files joined
// to it, one per line.
std::string InstallTemplate() {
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

std::vector<std::string> Sorted(std::vector<std::string> lines) {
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

const Project kProjects[] = {
    {"github.com/spf13/cobra", {}},
    {"github.com/spf13/pflag", {}},
    {"github.com/spf13/afero", {}},
    {"github.com/spf13/viper", {}},
    {"github.com/BurntSushi/toml", {"-r", kSkippedByGoList}},
    // Its testdata folders hold deliberately broken packages.
    {"golang.org/x/tools", {"-r", kSkippedByGoList}},
};

// Runs go list and lumbra with the same settings, and keeps the agreement
// figures of one test.
class ReportOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    go_ = GoBinary();
    const std::string goroot = testutil::SystemGoroot();
    if (go_.empty() || goroot.empty()) GTEST_SKIP() << "the Go toolchain is not installed";
    for (const Project& p : kProjects) {
      if (access((std::string(kGopath) + "/src/" + p.path).c_str(), R_OK) == 0) {
        projects_.push_back(&p);
      } else {
        std::printf("oracle: %s is not installed, skipped\n", p.path);
      }
    }
    if (projects_.empty()) GTEST_SKIP() << "none of the Debian Go library packages is installed";
    env_.env = {{"GOROOT", goroot},   {"GOPATH", kGopath},        {"HOME", home_.path()},
                {"CGO_ENABLED", "1"}, {"PATH", "/usr/bin:/bin"}, {"GO111MODULE", "off"},
                {"GOFLAGS", ""}};
    env_.cwd = home_.path();
  }

  void TearDown() override {
    if (total_ > 0) std::printf("oracle: agreement %zu of %zu lines\n", agreeing_, total_);
  }

  std::vector<std::string> GoList(const std::string& format, std::vector<std::string> args) {
    args.insert(args.begin(), {go_, "list", "-e", "-f", format});
    testutil::RunResult r = testutil::Run(args, env_);
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out);
  }

  // lumbra's output lines for the project with the report arguments given;
  // checks that the run succeeds and prints its list sorted.
  std::vector<std::string> Lumbra(const Project& p, const std::vector<std::string>& report) {
    std::vector<std::string> args = {testutil::LumbraBinary(), "--package-path", p.path};
    args.insert(args.end(), report.begin(), report.end());
    args.insert(args.end(), p.extra_args.begin(), p.extra_args.end());
    testutil::RunResult r = testutil::Run(args, env_);
    EXPECT_EQ(r.status, 0) << p.path << ": " << r.err;
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << p.path;
    return Lines(r.out);
  }

  // Compares two line sets, reporting up to 20 differences each way.
  void Compare(const std::string& what, const std::vector<std::string>& want_lines,
               const std::vector<std::string>& got_lines) {
    const std::vector<std::string> want = Sorted(want_lines), got = Sorted(got_lines);
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                        std::back_inserter(extra));
    total_ += want.size() + extra.size();
    agreeing_ += want.size() - missing.size();
    std::printf("oracle: %s: %zu lines from go list, %zu missing, %zu extra\n", what.c_str(),
                want.size(), missing.size(), extra.size());
    for (size_t i = 0; i < missing.size() && i < 20; ++i) ADD_FAILURE() << what << ": missing " << missing[i];
    for (size_t i = 0; i < extra.size() && i < 20; ++i) ADD_FAILURE() << what << ": extra " << extra[i];
  }

  std::string go_;
  testutil::TempDir home_;
  testutil::RunOptions env_;
  std::vector<const Project*> projects_;
  size_t total_ = 0, agreeing_ = 0;
};

TEST_F(ReportOracle, ToInstall) {
  for (const Project* p : projects_) {
    const std::vector<std::string> got = Lumbra(*p, {"--to-install"});
    EXPECT_EQ(got, Sorted(got)) << p->path;
    Compare(std::string(p->path) + " --to-install",
            GoList(InstallTemplate(), {std::string(p->path) + "/..."}), got);
  }
}

TEST_F(ReportOracle, Provided) {
  // The stored packages; a package's files all share its name, so it counts
  // exactly when its name is not main.
  const std::string stored = "{{if or .GoFiles .CgoFiles}}";
  const std::pair<std::vector<std::string>, std::string> modes[] = {
      {{"--provided"}, stored + "{{if ne .Name \"main\"}}{{.ImportPath}}{{end}}{{end}}"},
      {{"--provided", "--show-main"}, stored + "{{.ImportPath}}{{end}}"},
      {{"--provided", "--tests"}, stored + "{{if .TestGoFiles}}{{.ImportPath}}{{end}}{{end}}"},
  };
  for (const Project* p : projects_) {
    for (const auto& [args, format] : modes) {
      std::string what = p->path;
      for (const auto& a : args) what += " " + a;
      const std::vector<std::string> got = Lumbra(*p, args);
      EXPECT_EQ(got, Sorted(got)) << what;
      Compare(what, GoList(format, {std::string(p->path) + "/..."}), got);
    }
  }
}

// Each dependency line of --imported is followed by an info line exactly when
// the path can be listed; returns the dependency lines.
std::vector<std::string> DependencyLines(const std::vector<std::string>& lines,
                                         std::set<std::string>* with_info) {
  std::vector<std::string> deps;
  for (const std::string& line : lines) {
    if (line.starts_with("info(")) {
      if (!deps.empty() && line.starts_with("info(" + deps.back() + "): &load.PackagePublic{")) {
        with_info->insert(deps.back());
      } else {
        ADD_FAILURE() << "stray info line " << line.substr(0, 200);
      }
    } else {
      deps.push_back(line);
    }
  }
  return deps;
}

TEST_F(ReportOracle, Imported) {
  for (const Project* p : projects_) {
    // The candidates: every stored package's imports, "C" left out and
    // vendored paths reduced to their own.
    std::set<std::string> candidates;
    for (std::string path :
         GoList("{{if or .GoFiles .CgoFiles}}{{range .Imports}}{{.}}\n{{end}}{{end}}",
                {std::string(p->path) + "/..."})) {
      if (path == "C") continue;
      if (size_t at = path.rfind("/vendor/"); at != std::string::npos) path = path.substr(at + 8);
      candidates.insert(path);
    }
    // How each lists on its own, from a directory outside every tree.
    std::vector<std::string> args(candidates.begin(), candidates.end());
    std::set<std::string> listable;
    std::vector<std::string> non_standard;
    for (const std::string& line : GoList("{{.ImportPath}} {{.Standard}} {{if .Error}}E{{end}}", args)) {
      std::istringstream in(line);
      std::string path, standard, error;
      in >> path >> standard >> error;
      if (error.empty()) listable.insert(path);
      if (standard != "true" || !error.empty()) non_standard.push_back(path);
    }
    const std::pair<std::vector<std::string>, std::vector<std::string>> modes[] = {
        {{"--imported", "--all-deps"}, args},
        {{"--imported"}, non_standard},
    };
    for (const auto& [report, want] : modes) {
      std::string what = p->path;
      for (const auto& a : report) what += " " + a;
      std::set<std::string> with_info;
      const std::vector<std::string> got = DependencyLines(Lumbra(*p, report), &with_info);
      EXPECT_EQ(got, Sorted(got)) << what;
      Compare(what, want, got);
      for (const std::string& dep : got) {
        EXPECT_EQ(with_info.count(dep), listable.count(dep)) << what << ": info line of " << dep;
      }
    }
  }
}

}  // namespace
