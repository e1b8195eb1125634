// Package synopses against the Go toolchain: for the packages of GOROOT and of
// Debian's Go library packages, the Doc that `go list` reports is the
// synopsis of the package comment text that go/ast gives, wherever the
// toolchain's newer doc-comment syntax (paragraph ends, code blocks, headings,
// links) cannot change the first sentence.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"
#include "pkg/golang/synopsis.h"
#include "tests/testutil/quoted_fields.h"
#include "tests/testutil/residuals.h"
#include "tests/testutil/testutil.h"

namespace {

const char* const kGopath = testutil::OracleGopath();

// Prints, for each package that `go list` names, one line of quoted texts:
// the import path, go list's Doc, and the package comment of each non-test
// Go file in name order (empty where there is none).
const char kDumper[] = R"(package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"go/parser"
	"go/token"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
)

type pkg struct {
	ImportPath, Dir, Doc string
	GoFiles, CgoFiles    []string
}

func main() {
	out, err := exec.Command("go", append([]string{"list", "-e", "-json"}, os.Args[1:]...)...).Output()
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	dec := json.NewDecoder(bytes.NewReader(out))
	for dec.More() {
		var p pkg
		if err := dec.Decode(&p); err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		files := append(append([]string{}, p.GoFiles...), p.CgoFiles...)
		sort.Strings(files)
		fmt.Printf("%q %q", p.ImportPath, p.Doc)
		for _, f := range files {
			text := ""
			af, err := parser.ParseFile(token.NewFileSet(), filepath.Join(p.Dir, f), nil, parser.ParseComments|parser.PackageClauseOnly)
			if err == nil && af.Doc != nil {
				text = af.Doc.Text()
			}
			fmt.Printf(" %q", text)
		}
		fmt.Println()
	}
}
)";

void CompareTree(const std::string& cwd, const std::vector<std::string>& patterns) {
  testutil::TempDir tmp;
  tmp.Write("dumper/main.go", kDumper);
  std::vector<std::string> argv = {testutil::GoBinary(), "run", tmp.Sub("dumper/main.go")};
  argv.insert(argv.end(), patterns.begin(), patterns.end());
  testutil::RunOptions o;
  o.cwd = cwd;
  o.env = {{"GOROOT", testutil::OracleGoroot()}, {"GOPATH", kGopath},
           {"GO111MODULE", "off"}, {"GOFLAGS", testutil::OracleGoflags()}, {"HOME", tmp.path()},
           {"GOCACHE", tmp.Sub("cache")}, {"PATH", testutil::OraclePath()}};
  testutil::RunResult r = testutil::Run(argv, o);
  ASSERT_EQ(r.status, 0) << r.err;

  int compared = 0, skipped = 0;
  std::vector<std::string> mismatches;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = testutil::QuotedFields(line);
    ASSERT_GE(f.size(), 2u) << line;
    // The package's synopsis comes from the first file whose comment has one.
    std::string text, ours;
    for (size_t i = 2; i < f.size() && ours.empty(); i++) {
      text = f[i];
      ours = golang::Synopsis(text);
    }
    if (residuals::NewerSyntaxMatters(text)) {
      skipped++;
      continue;
    }
    compared++;
    if (ours != f[1]) mismatches.push_back(f[0] + ": go \"" + f[1] + "\", ours \"" + ours + "\"");
  }
  std::cout << cwd << ": " << compared - mismatches.size() << " of " << compared
            << " synopses agree (" << skipped << " left out)\n";
  for (size_t i = 0; i < mismatches.size() && i < 10; i++) std::cout << "  " << mismatches[i] << "\n";
  EXPECT_GT(compared, 100);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " disagree";
}

TEST(OracleSynopsisTest, Goroot) {
  if (testutil::GoBinary().empty() || testutil::OracleGoroot().empty()) {
    GTEST_SKIP() << "the Go toolchain is not installed";
  }
  CompareTree(testutil::OracleGoroot() + "/src", {"std", "cmd"});
}

TEST(OracleSynopsisTest, DebianGoLibraries) {
  if (testutil::GoBinary().empty() || access(kGopath, R_OK) != 0) {
    GTEST_SKIP() << "the Go toolchain or " << kGopath << " is not installed";
  }
  CompareTree(std::string(kGopath) + "/src", {"./..."});
}

}  // namespace
