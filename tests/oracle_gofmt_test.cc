// Compares the parser's verdict and error text with gofmt's on every Go file
// of the installed Go tree (its src and test folders, deliberately broken
// test files included) and of Debian's Go library packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/golang/parser.h"
#include "tests/testutil/testutil.h"

namespace {

namespace fs = std::filesystem;

// Both tests gather .go files with FindGoFiles and compare two readings of each. The first runs
// gofmt twice, over all files and then over the rejected ones, and sets its verdict and error text
// against golang::ParseFile. The second builds a small Go program that prints every header parse
// as tagged lines, and HeaderSummary has to produce the same bytes from our parser. File paths are
// the keys that join the two sides, so they must come back exactly as they were passed in.
bool HaveGofmt() {
  testutil::RunOptions opts;
  opts.clear_env = false;
  return testutil::Run({"/bin/sh", "-c", "command -v gofmt >/dev/null"}, opts).status == 0;
}

// Every .go file below `root`, links followed, in sorted order.
void FindGoFiles(const fs::path& root, std::vector<std::string>* out) {
  // Errors go into `ec` instead of being thrown. A root that cannot be opened yields the end
  // iterator, so nothing is added to `out`.
  std::error_code ec;
  auto opts = fs::directory_options::follow_directory_symlink |
              fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(root, opts, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.extension() == ".go" && fs::is_regular_file(p, ec)) out->push_back(p.string());
  }
}

// Runs gofmt with `flags` over `files` in parallel batches and returns each
// file's error lines in gofmt's order. An error whose message spans lines is
// kept as one entry.
std::map<std::string, std::vector<std::string>> RunGofmt(const std::vector<std::string>& files,
                                                          const std::string& flags) {
  testutil::TempDir tmp;
  std::string list;
  for (const std::string& f : files) list += f + "\n";
  tmp.Write("files", list);
  // Each batch writes a file of its own: a name from the batch's process id
  // could be taken again by a later batch, which would truncate the first.
  std::string script = "mkdir -p '" + tmp.Sub("err") + "' && xargs -d '\\n' -P 8 -n 200 sh -c " +
                       "'gofmt " + flags + " \"$@\" >/dev/null 2>\"$(mktemp \"" + tmp.Sub("err") +
                       "/e.XXXXXXXX\")\"' sh < '" + tmp.Sub("files") + "'; cat '" + tmp.Sub("err") +
                       "'/* > '" + tmp.Sub("all") + "'";
  testutil::RunOptions opts;
  opts.clear_env = false;
  testutil::Run({"/bin/sh", "-c", script}, opts);
  std::set<std::string> known(files.begin(), files.end());
  std::map<std::string, std::vector<std::string>> errors;
  std::string text = testutil::ReadFile(tmp.Sub("all"));
  std::vector<std::string>* last = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    start = nl + 1;
    size_t go = line.find(".go:");
    std::string file = go == std::string::npos ? "" : line.substr(0, go + 3);
    if (known.count(file)) {
      last = &errors[file];
      last->push_back(line);
    } else if (last != nullptr && !last->empty()) {
      last->back() += "\n" + line;
    }
  }
  return errors;
}

// Files whose error text cannot agree, with the reason.
const std::map<std::string, std::string>& KnownMessageDifferences() {
  // While this map is empty, a differing error text fails the test for whichever file it occurs
  // in.
  static const std::map<std::string, std::string> known = {};
  return known;
}

TEST(OracleGofmt, SameVerdictAndErrorsOnTheGoTree) {
  if (!HaveGofmt()) GTEST_SKIP() << "gofmt is not installed";
  std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT";
  std::vector<std::string> files;
  FindGoFiles(fs::path(goroot) / "src", &files);
  FindGoFiles(fs::path(goroot) / "test", &files);
  // Debian's Go library packages, when installed.
  std::error_code ec;
  if (fs::is_directory("/usr/share/gocode/src", ec)) FindGoFiles("/usr/share/gocode/src", &files);
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1000u);

  auto all_errors = RunGofmt(files, "-l -e");
  std::vector<std::string> rejected;
  for (const auto& [file, errs] : all_errors) rejected.push_back(file);
  auto default_errors = RunGofmt(rejected, "-l");

  int verdicts_agree = 0;
  int messages_agree = 0;
  for (const std::string& file : files) {
    lumbra::Result<golang::File> r = golang::ParseFile(file);
    bool gofmt_rejects = all_errors.count(file) != 0;
    if (r.ok() != !gofmt_rejects) {
      ADD_FAILURE() << file << ": gofmt " << (gofmt_rejects ? "rejects" : "accepts")
                    << ", ours " << (r.ok() ? "accepts" : "rejects: " + r.error->Message());
      continue;
    }
    ++verdicts_agree;
    if (r.ok()) continue;
    const std::vector<std::string>& want_list = default_errors[file];
    std::string want = want_list.empty() ? "" : want_list[0];
    if (want_list.size() > 1) {
      want += " (and " + std::to_string(want_list.size() - 1) + " more errors)";
    }
    std::string got = r.error->Message();
    if (got == want) {
      ++messages_agree;
    } else if (KnownMessageDifferences().count(file) == 0) {
      ADD_FAILURE() << file << "\n  gofmt: " << want << "\n  ours:  " << got;
    }
  }
  std::printf("verdicts agree on %d of %zu files (gofmt rejects %zu)\n", verdicts_agree,
              files.size(), rejected.size());
  std::printf("error texts agree on %d of %zu rejected files\n", messages_agree, rejected.size());
}

// A Go program that prints, for each file named on its standard input, what
// a header parse (imports only, comments kept) yields: the package clause,
// every comment group with its text, and the imports with their docs (for
// an unparenthesised import, its declaration's). Texts are hex-encoded.
constexpr const char* kHeaderDumper = R"go(package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"go/ast"
	"go/parser"
	"go/token"
	"os"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		name := in.Text()
		fset := token.NewFileSet()
		f, err := parser.ParseFile(fset, name, nil, parser.ParseComments|parser.ImportsOnly)
		if err != nil {
			fmt.Fprintf(out, "F %s\nE\n", name)
			continue
		}
		idx := func(g *ast.CommentGroup) int {
			for i, c := range f.Comments {
				if c == g {
					return i
				}
			}
			return -1
		}
		fmt.Fprintf(out, "F %s\nP %s %s %s %d\n", name, f.Name.Name, fset.Position(f.Package),
			fset.Position(f.Name.Pos()), idx(f.Doc))
		for _, g := range f.Comments {
			fmt.Fprintf(out, "G %x\n", g.Text())
			for _, c := range g.List {
				fmt.Fprintf(out, "C %s %d %s\n", fset.Position(c.Pos()), fset.Position(c.End()).Offset,
					hex.EncodeToString([]byte(c.Text)))
			}
		}
		for _, d := range f.Decls {
			gd, ok := d.(*ast.GenDecl)
			if !ok || gd.Tok != token.IMPORT {
				continue
			}
			for _, s := range gd.Specs {
				is := s.(*ast.ImportSpec)
				doc := is.Doc
				if !gd.Lparen.IsValid() {
					doc = gd.Doc
				}
				n := ""
				if is.Name != nil {
					n = is.Name.Name
				}
				fmt.Fprintf(out, "I [%s] %x %s %d\n", n, is.Path.Value, fset.Position(is.Path.Pos()), idx(doc))
			}
		}
	}
}
)go";

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Our header parse of `path`, in the dumper's form.
std::string HeaderSummary(const std::string& path) {
  std::string out = "F " + path + "\n";
  std::string src;
  {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return out + "E\n";
    src = testutil::ReadFile(path);
  }
  lumbra::Result<golang::File> r =
      golang::ParseSource(path, src, golang::kImportsOnly | golang::kParseComments);
  if (!r.ok()) return out + "E\n";
  const golang::File& f = r.value;
  // `doc` is compared as a number with what the dumper's idx returns, so it has to be an index
  // into f.comments, or -1 when there is no doc comment.
  out += "P " + f.package_name + " " + f.package_pos.String() + " " + f.name_pos.String() + " " +
         std::to_string(f.doc) + "\n";
  for (const golang::CommentGroup& g : f.comments) {
    out += "G " + Hex(g.Text()) + "\n";
    for (const golang::Comment& c : g.list) {
      out += "C " + c.pos.String() + " " + std::to_string(c.end_offset) + " " + Hex(c.text) + "\n";
    }
  }
  for (const golang::ImportSpec& spec : f.imports) {
    // Path.Value in Go's syntax tree is the literal as written, quotes included, so spec.path must
    // keep its quotes to match.
    out += "I [" + spec.name + "] " + Hex(spec.path) + " " + spec.path_pos.String() + " " +
           std::to_string(spec.doc) + "\n";
  }
  return out;
}

// The header parse (what the directory scan reads) agrees with go/parser's
// on the package clause, the comments, their texts and the imports.
TEST(OracleGofmt, HeaderParsesAgreeWithGoParser) {
  if (!HaveGofmt()) GTEST_SKIP() << "the Go toolchain is not installed";
  std::string goroot = testutil::OracleGoroot();
  if (goroot.empty()) GTEST_SKIP() << "no GOROOT";
  std::vector<std::string> files;
  FindGoFiles(fs::path(goroot) / "src", &files);
  FindGoFiles(fs::path(goroot) / "test", &files);
  std::sort(files.begin(), files.end());

  testutil::TempDir tmp;
  tmp.Write("dumper/main.go", kHeaderDumper);
  testutil::RunOptions o;
  o.cwd = tmp.Sub("dumper");
  o.env = {{"GOROOT", goroot}, {"GO111MODULE", "off"}, {"GOFLAGS", testutil::OracleGoflags()},
           {"HOME", tmp.path()}, {"GOCACHE", tmp.Sub("cache")}, {"PATH", testutil::OraclePath()}};
  testutil::RunResult built = testutil::Run({"/bin/sh", "-c", "go build -o dumper main.go"}, o);
  ASSERT_EQ(built.status, 0) << built.err;
  for (const std::string& f : files) o.stdin_data += f + "\n";
  testutil::RunResult r = testutil::Run({tmp.Sub("dumper/dumper")}, o);
  ASSERT_EQ(r.status, 0) << r.err;

  // Split the dump at each file.
  std::map<std::string, std::string> want;
  std::istringstream in(r.out);
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("F ")) current = line.substr(2);
    want[current] += line + "\n";
  }
  int agree = 0, rejected = 0;
  for (const std::string& f : files) {
    std::string got = HeaderSummary(f);
    if (got.ends_with("\nE\n")) ++rejected;
    if (got == want[f]) {
      ++agree;
    } else {
      ADD_FAILURE() << f << "\n  go/parser:\n" << want[f] << "  ours:\n" << got;
    }
  }
  std::printf("header parses agree on %d of %zu files (%d rejected)\n", agree, files.size(),
              rejected);
}

}  // namespace
