// The reports against the Go toolchain, on real projects among Debian's Go
// library packages: --to-install lists exactly the directories and files that
// `go list` names for the same packages (Dir, and Dir joined with each file
// of the source, object and test file lists); --provided, --imported and
// --json give the packages and imports that `go list`'s records give (and, for
// the source files of commands, Go's own parser).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "tests/testutil/testutil.h"

namespace {

const char* const kGopath = testutil::OracleGopath();

// The lists that --to-install joins with Dir, in its order.
const char* const kFileLists[] = {"GoFiles",   "CgoFiles",     "CFiles",    "CXXFiles",
                                  "MFiles",    "HFiles",       "FFiles",    "SFiles",
                                  "SwigFiles", "SwigCXXFiles", "SysoFiles", "TestGoFiles",
                                  "XTestGoFiles"};

// A go list template printing, for every package with Go or cgo files (the
// packages that the walk stores), its directory and each of its files joined
// to it, one per line.
//
// For every platform (--all-platforms), the packages with Go files that the
// build constraints exclude count too, and those files are added (go list's
// IgnoredGoFiles leaves out the names beginning with "_" or ".", as lumbra
// does in this mode).
std::string InstallTemplate(bool allPlatforms = false) {
  std::string t = allPlatforms ? "{{if or .GoFiles .CgoFiles .IgnoredGoFiles}}"
                               : "{{if or .GoFiles .CgoFiles}}";
  t += "{{$d := .Dir}}{{$d}}\n";
  for (const char* list : kFileLists) t += std::string("{{range .") + list + "}}{{$d}}/{{.}}\n{{end}}";
  if (allPlatforms) t += "{{range .IgnoredGoFiles}}{{$d}}/{{.}}\n{{end}}";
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
    go_ = testutil::GoBinary();
    const std::string goroot = testutil::OracleGoroot();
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
                {"CGO_ENABLED", "1"}, {"PATH", testutil::OraclePath()}, {"GO111MODULE", "off"},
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

// Build tags (from --tags and from GOFLAGS) and every platform's files, on
// standard-library trees (walked with GOPATH set to GOROOT, so that every
// record is a standard package) and on projects with files for many
// platforms. go list gets every directory by its import path.
TEST_F(ReportOracle, ToInstallWithTagsAndEveryPlatform) {
  const std::string goroot = testutil::OracleGoroot();
  struct Tree {
    std::string gopath, path;
  };
  std::vector<Tree> trees = {{goroot, "net"}, {goroot, "os"}, {goroot, "math"},
                             {goroot, "syscall"}, {goroot, "hash"}};
  for (const char* path : {"golang.org/x/sys", "github.com/spf13/afero", "golang.org/x/tools"}) {
    if (access((std::string(kGopath) + "/src/" + path).c_str(), R_OK) == 0) {
      trees.push_back({kGopath, path});
    }
  }
  // Tags that standard packages and these projects test for.
  const std::string tags = "netgo,osusergo,purego,math_big_pure_go,appengine,go1.99";
  struct Setting {
    std::string tags_arg, goflags;  // lumbra's --tags (when not "-") and GOFLAGS
    std::string go_tags;            // what go list gets
  };
  const Setting settings[] = {
      {"-", "", ""},
      {tags, "", tags},
      {"-", "-tags=" + tags, tags},
      {"netgo osusergo", "-tags=purego", "netgo,osusergo"},
  };
  const testutil::RunOptions base = env_;
  const RE2 skipped(kSkippedByGoList);
  for (const Tree& tree : trees) {
    // Every directory the walk lists, by import path: a pattern such as
    // P/... would leave out those whose Go files the constraints all
    // exclude.
    std::vector<std::string> dirs = {tree.path};
    const std::string src = tree.gopath + "/src/";
    for (auto it = std::filesystem::recursive_directory_iterator(src + tree.path);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (!it->is_directory() || it->is_symlink()) continue;
      std::string rel = it->path().string().substr(src.size());
      if (rel.ends_with("/vendor") || RE2::PartialMatch(rel, skipped)) {
        it.disable_recursion_pending();
        continue;
      }
      dirs.push_back(rel);
    }
    for (const Setting& setting : settings) {
      for (bool all : {false, true}) {
        env_ = base;
        env_.env["GOPATH"] = tree.gopath;
        env_.env["GOFLAGS"] = setting.goflags;
        Project p{tree.path.c_str(), {"-r", kSkippedByGoList}};
        std::vector<std::string> args = {"--to-install"};
        if (all) args.push_back("--all-platforms");
        if (setting.tags_arg != "-") args.insert(args.end(), {"--tags", setting.tags_arg});
        std::string what = tree.path;
        for (const auto& a : args) what += " " + a;
        what += " GOFLAGS=" + setting.goflags;
        const std::vector<std::string> got = Lumbra(p, args);
        env_.env["GOFLAGS"] = "";
        std::vector<std::string> go_args = {"-tags", setting.go_tags};
        go_args.insert(go_args.end(), dirs.begin(), dirs.end());
        Compare(what, GoList(InstallTemplate(all), go_args), got);
      }
    }
  }
  env_ = base;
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

// Prints, for each Go file named, a line with the file and the import paths
// of its import specs as written (the literal without its delimiters).
const char kImportsProgram[] = R"go(package main

import (
	"fmt"
	"go/parser"
	"go/token"
	"os"
	"strings"
)

func main() {
	for _, path := range os.Args[1:] {
		f, err := parser.ParseFile(token.NewFileSet(), path, nil, parser.ImportsOnly)
		if err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		parts := []string{path}
		for _, s := range f.Imports {
			v := s.Path.Value
			parts = append(parts, v[1:len(v)-1])
		}
		fmt.Println(strings.Join(parts, "\t"))
	}
}
)go";

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

using ListMap = std::map<std::string, std::vector<std::string>>;

// The artifact's text, for paths that need no escaping.
std::string ArtifactText(const std::vector<std::string>& packages, const ListMap& deps,
                         const ListMap& tests, const ListMap& mains) {
  auto strings = [](const std::vector<std::string>& v) {
    std::string t = "[";
    for (size_t i = 0; i < v.size(); ++i) t += (i ? ",\"" : "\"") + v[i] + "\"";
    return t + "]";
  };
  auto object = [&](const ListMap& m) {
    std::string t = "{";
    for (const auto& [k, v] : m) t += (t.size() > 1 ? ",\"" : "\"") + k + "\":" + strings(v);
    return t + "}";
  };
  return "{\"packages\":" + (packages.empty() ? std::string("null") : strings(packages)) +
         ",\"dependencies\":" + object(deps) + ",\"tests\":" + object(tests) +
         ",\"main\":" + object(mains) + "}";
}

TEST_F(ReportOracle, Json) {
  testutil::TempDir tool;
  testutil::WriteFile(tool.Sub("imports.go"), kImportsProgram);
  {
    testutil::RunResult built =
        testutil::Run({go_, "build", "-o", tool.Sub("imports"), tool.Sub("imports.go")}, env_);
    ASSERT_EQ(built.status, 0) << built.err;
  }
  for (const Project* p : projects_) {
    const std::string pattern = std::string(p->path) + "/...";
    // One line per stored package: import path, name, directory, then the
    // file, import and test-import lists, each joined by spaces.
    const std::vector<std::string> records = GoList(
        "{{if or .GoFiles .CgoFiles}}{{.ImportPath}}\t{{.Name}}\t{{.Dir}}\t"
        "{{join .GoFiles \" \"}} {{join .CgoFiles \" \"}}\t{{join .Imports \" \"}}\t"
        "{{if .TestGoFiles}}T{{end}}\t{{join .TestImports \" \"}}{{end}}",
        {pattern});
    std::vector<std::string> packages;
    ListMap imports, test_imports;
    std::vector<std::pair<std::string, std::string>> main_files;  // key, file path
    std::set<std::string> asked;
    for (const std::string& rec : records) {
      std::vector<std::string> f = Split(rec, '\t');
      f.resize(7);
      const std::string& path = f[0];
      if (f[1] != "main") packages.push_back(path);
      imports[path];
      for (std::string imp : Split(f[4], ' ')) {
        if (imp.empty()) continue;
        if (size_t at = imp.rfind("/vendor/"); at != std::string::npos) imp = imp.substr(at + 8);
        imports[path].push_back(imp);
        asked.insert(imp);
      }
      if (f[5] == "T") {
        test_imports[path];
        for (const std::string& imp : Split(f[6], ' ')) {
          if (imp.empty()) continue;
          test_imports[path].push_back(imp);
          asked.insert(imp);
        }
      }
      if (f[1] == "main") {
        for (const std::string& file : Split(f[3], ' ')) {
          if (!file.empty() && file != "doc.go") main_files.push_back({path + "/" + file, f[2] + "/" + file});
        }
      }
    }
    ListMap mains;
    if (!main_files.empty()) {
      std::vector<std::string> args = {tool.Sub("imports")};
      std::map<std::string, std::string> key_of;
      for (const auto& [key, file] : main_files) {
        args.push_back(file);
        key_of[file] = key;
      }
      testutil::RunResult r = testutil::Run(args, env_);
      ASSERT_EQ(r.status, 0) << r.err;
      for (const std::string& line : Lines(r.out)) {
        std::vector<std::string> f = Split(line, '\t');
        std::vector<std::string>& list = mains[key_of[f[0]]];
        list.assign(f.begin() + 1, f.end());
        asked.insert(list.begin(), list.end());
      }
    }
    // A path is standard when it lists without error as a standard package.
    std::set<std::string> standard;
    if (!asked.empty()) {
      for (const std::string& line :
           GoList("{{.ImportPath}} {{.Standard}} {{if .Error}}E{{end}}",
                  std::vector<std::string>(asked.begin(), asked.end()))) {
        std::vector<std::string> f = Split(line, ' ');
        if (f.size() >= 2 && f[1] == "true" && (f.size() < 3 || f[2].empty())) standard.insert(f[0]);
      }
    }
    for (ListMap* m : {&imports, &test_imports, &mains}) {
      for (auto& [key, list] : *m) {
        std::erase_if(list, [&](const std::string& x) { return standard.count(x) > 0; });
      }
    }
    std::sort(packages.begin(), packages.end());
    const std::vector<std::string> got = Lumbra(*p, {"--json"});
    ASSERT_EQ(got.size(), 1u) << p->path;
    const std::string want = ArtifactText(packages, imports, test_imports, mains);
    EXPECT_EQ(got[0], want) << p->path;
    std::printf("oracle: %s --json: %zu packages, %zu with tests, %zu command files: %s\n",
                p->path, imports.size(), test_imports.size(), mains.size(),
                got[0] == want ? "same text" : "DIFFERENT");
    ++total_;
    agreeing_ += got[0] == want;
  }
}

}  // namespace
