// Build constraints against the Go toolchain: for every package of GOROOT and
// of Debian's Go library packages, the Go files that `go list` builds or
// ignores are those that the file-name and header rules build or ignore, with
// the release, experiments and feature tags of the toolchain's own tree.
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/constraint.h"
#include "pkg/golang/parser.h"
#include "pkg/util/internal/load/buildcontext.h"
#include "pkg/util/internal/load/settings.h"
#include "tests/testutil/testutil.h"

namespace {

const char* const kGopath = testutil::OracleGopath();

// Empty pieces are dropped, so runs of separators count as one and an empty string gives an empty
// list. GoList needs this: its template puts a space between file lists that may be empty, as in
// "a.go   b_test.go", which yields two names.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last piece has no separator after it to push it.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// One package as go list reports it.
struct Listed {
  std::string dir;
  // `built` holds test files too, since the constraint rules apply to them alike.
  std::vector<std::string> built, ignored;
};

std::vector<Listed> GoList(const std::string& cwd,
                           const std::vector<std::string>& patterns,
                           const testutil::TempDir& home) {
  // Prints one line per package with three columns: directory, built files, ignored files. Each
  // column ends in a tab, the last one included, because the loop below takes only text that a tab
  // follows.
  std::vector<std::string> argv = {
      testutil::GoBinary(), "list", "-e", "-f",
      "{{.Dir}}\t{{join .GoFiles \" \"}} {{join .CgoFiles \" \"}} "
      "{{join .TestGoFiles \" \"}} {{join .XTestGoFiles \" \"}}\t"
      "{{join .IgnoredGoFiles \" \"}}\t"};
  argv.insert(argv.end(), patterns.begin(), patterns.end());
  testutil::RunOptions o;
  o.cwd = cwd;
  // Platform and cgo are pinned because the expected results are worked out for linux/amd64.
  o.env = {{"GOROOT", testutil::OracleGoroot()}, {"GOPATH", kGopath},
           {"GO111MODULE", "off"}, {"GOFLAGS", testutil::OracleGoflags()}, {"CGO_ENABLED", "1"},
           {"GOOS", "linux"}, {"GOARCH", "amd64"}, {"HOME", home.path()},
           {"PATH", testutil::OraclePath()}};
  testutil::RunResult r = testutil::Run(argv, o);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Listed> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cols;
    size_t start = 0;
    // For "/d\ta.go \tb.go\t" the columns are "/d", "a.go " and "b.go"; Split then removes the
    // stray space.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos;) {
      cols.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (cols.size() < 3) continue;
    out.push_back({cols[0], Split(cols[1], ' '), Split(cols[2], ' ')});
  }
  return out;
}

// The file name is judged first, and a header that gives an error counts as not building.
bool Builds(const golang::BuildContext& ctx, const std::string& name,
            const std::string& text) {
  if (!golang::MatchFileName(ctx, name)) return false;
  golang::HeaderConstraints h = golang::EvalHeader(ctx, text);
  return h.should_build && h.error.empty();
}

// Whether the package clause of a Go file names the package "documentation",
// whose files are ignored whatever their constraints say.
bool DocumentationFile(const std::string& name, const std::string& text) {
  // A file that fails to parse is not excused, so it stays a mismatch.
  auto parsed = golang::ParseSource(name, text, golang::kImportsOnly);
  return parsed.ok() && parsed.value.package_name == "documentation";
}

void CompareTree(const std::string& cwd,
                 const std::vector<std::string>& patterns) {
  testutil::TempDir home;
  // The toolchain's release, and its default experiments and feature tags
  // for the platform (linux/amd64).
  load::Settings s;
  s.goroot = testutil::OracleGoroot();
  lumbra::ErrorPtr err = load::ReadTreeSettings(load::SettingsSource{}, &s);
  ASSERT_FALSE(err) << err->Message();
  const golang::BuildContext ctx = load::MakeBuildContext(s);
  std::vector<Listed> listed = GoList(cwd, patterns, home);
  // Without a lower bound, an empty or truncated listing would pass with no mismatches.
  ASSERT_GT(listed.size(), 100u);
  int files = 0, documentation = 0;
  std::vector<std::string> mismatches;
  for (const Listed& p : listed) {
    for (bool want : {true, false}) {
      for (const std::string& name : want ? p.built : p.ignored) {
        // The go command ignores such names whatever their constraints, and Builds does not test
        // for the prefix itself. Split yields no empty names, so name[0] exists.
        if (name[0] == '_' || name[0] == '.') continue;
        std::string text = testutil::ReadFile(p.dir + "/" + name);
        files++;
        const bool builds = Builds(ctx, name, text);
        // The package clause is parsed only when the toolchain ignores a file that our rules would
        // build; no other disagreement is excused.
        if (!want && builds && DocumentationFile(name, text)) {
          ++documentation;
          continue;
        }
        if (builds != want) {
          mismatches.push_back(p.dir + "/" + name +
                               (want ? " is built" : " is ignored"));
        }
      }
    }
  }
  std::cout << cwd << ": " << files - documentation - mismatches.size() << " of " << files
            << " Go files agree, " << documentation
            << " built by their constraints but ignored as package documentation\n";
  // The streamed text is evaluated only on failure, so front() is never called on an empty list.
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " disagree, e.g. "
                                  << mismatches.front();
}

TEST(OracleConstraintTest, Goroot) {
  if (testutil::GoBinary().empty() || testutil::OracleGoroot().empty()) {
    GTEST_SKIP() << "the Go toolchain is not installed";
  }
  CompareTree(testutil::OracleGoroot() + "/src", {"std", "cmd"});
}

TEST(OracleConstraintTest, DebianGoLibraries) {
  if (testutil::GoBinary().empty() || access(kGopath, R_OK) != 0) {
    GTEST_SKIP() << "the Go toolchain or " << kGopath << " is not installed";
  }
  // The pattern is relative, so it covers the tree only because the command runs in its src
  // directory.
  CompareTree(std::string(kGopath) + "/src", {"./..."});
}

}  // namespace
