// #cgo directives against the Go toolchain: for packages whose cgo
// preambles exercise conditions, quoting, the argument check, ${SRCDIR} and
// relative paths, in a workspace with a plain directory name and in one with a
// character that the check refuses, the cgo flag lists and the error that
// `go list` reports are those that ParseCgoLines gives for the same preamble
// texts, file by file.
#include <unistd.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/golang/constraint.h"
#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/buildcontext.h"
#include "pkg/util/internal/load/cgo.h"
#include "pkg/util/internal/load/settings.h"
#include "tests/testutil/quoted_fields.h"
#include "tests/testutil/testutil.h"

namespace {

// Prints, for each package that `go list` names, tagged lines of quoted
// texts: "D" the directory, "E" the error text, "L" a cgo flag list and its
// elements, "F" each Go file importing "C" (in name order) with the text of
// the comment that go/build reads directives from; "." ends the package.
const char kDumper[] = R"(package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"go/ast"
	"go/parser"
	"go/token"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"
)

type pkg struct {
	Dir                                                                 string
	Error                                                               *struct{ Err string }
	GoFiles, CgoFiles, IgnoredGoFiles, InvalidGoFiles                   []string
	CgoCFLAGS, CgoCPPFLAGS, CgoCXXFLAGS, CgoFFLAGS, CgoLDFLAGS, CgoPkgConfig []string
}

func list(name string, l []string) {
	fmt.Printf("L %s", name)
	for _, s := range l {
		fmt.Printf(" %q", s)
	}
	fmt.Println()
}

func main() {
	out, _ := exec.Command("go", append([]string{"list", "-e", "-json"}, os.Args[1:]...)...).Output()
	dec := json.NewDecoder(bytes.NewReader(out))
	for dec.More() {
		var p pkg
		if err := dec.Decode(&p); err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		fmt.Printf("D %q\n", p.Dir)
		if p.Error != nil {
			fmt.Printf("E %q\n", p.Error.Err)
		}
		list("CFLAGS", p.CgoCFLAGS)
		list("CPPFLAGS", p.CgoCPPFLAGS)
		list("CXXFLAGS", p.CgoCXXFLAGS)
		list("FFLAGS", p.CgoFFLAGS)
		list("LDFLAGS", p.CgoLDFLAGS)
		list("pkg-config", p.CgoPkgConfig)
		files := append(append(append([]string{}, p.GoFiles...), p.CgoFiles...), p.InvalidGoFiles...)
		sort.Strings(files)
		for _, f := range files {
			af, err := parser.ParseFile(token.NewFileSet(), filepath.Join(p.Dir, f), nil, parser.ParseComments|parser.ImportsOnly)
			if err != nil {
				continue
			}
			for _, decl := range af.Decls {
				d, ok := decl.(*ast.GenDecl)
				if !ok {
					continue
				}
				for _, s := range d.Specs {
					spec, ok := s.(*ast.ImportSpec)
					if !ok {
						continue
					}
					if path, _ := strconv.Unquote(spec.Path.Value); path != "C" {
						continue
					}
					cg := spec.Doc
					if cg == nil && len(d.Specs) == 1 {
						cg = d.Doc
					}
					text := ""
					if cg != nil {
						text = cg.Text()
					}
					fmt.Printf("F %q %q\n", f, text)
				}
			}
		}
		fmt.Println(".")
	}
}
)";

// Preambles, one package each; "\n" separates comment lines.
const char* const kPreambles[] = {
    "#cgo CFLAGS: -DA=1 -I${SRCDIR}/inc\n#cgo LDFLAGS: -L${SRCDIR}/lib -lm",
    "#cgo linux CFLAGS: -DL\n#cgo windows CFLAGS: -DW\n#cgo !windows,amd64 LDFLAGS: -lm",
    "#cgo !!linux CFLAGS: -DA\n#cgo a-b CFLAGS: -DB\n#cgo !a-b CFLAGS: -DC\n#cgo linux,cgo LDFLAGS: -lz",
    "#cgo CPPFLAGS: -DP\n#cgo CXXFLAGS: -DX\n#cgo FFLAGS: -Iinc\n#cgo pkg-config: gtk+-3.0 -lib",
    "#cgo CFLAGS: \"-DA B\" 'c d' -DE\\ F a\"b c\"d -Da\\b",
    "#cgo CFLAGS: a\tb -Da%b -Da!b -Da^b -Da~b -D$x@y -Da:b: c",
    "#cgo CFLAGS: ${SRCDIR}${SRCDIR}x $SRCDIR",
    "#cgo LDFLAGS: -Iinc -I inc -L./lib -I../x -Ia/../b -I. -I/abs -I -L",
    "#cgo LDFLAGS: -isystem x -F x -iquote x -Wl,-rpath,x x -I",
    "  #cgo\tCFLAGS:\t-DTAB\n#cgo: CFLAGS: -DNO\n#cgox CFLAGS: -DNO\n#cgo CFLAGS:",
    "#cgo CFLAGS -DA",
    "#cgo : -DA",
    "#cgo CFLAGS: \"-DA",
    "#cgo CFLAGS: -DA\\",
    "#cgo FOO: -DA",
    "#cgo FOO: -D&",
    "#cgo windows FOO: \"x\n#cgo CFLAGS: -DOK",
    "#cgo CFLAGS: -DA\n#cgo CFLAGS: -DB -D&\n#cgo LDFLAGS: -lx",
    "#cgo CFLAGS: -Da\\\"b",
    "#cgo CFLAGS: x ''",
    "#cgo CFLAGS: ${srcdir}",
    "#cgo CFLAGS: -D(x)",
    "#cgo CFLAGS: -D`x`",
    "#cgo CFLAGS: -D*",
    "#cgo CFLAGS: -D;",
    "#cgo CFLAGS: -D{x}",
    "#cgo CFLAGS: -D#",
    "#cgo CFLAGS: -D<x>",
    "#cgo CFLAGS: -D?",
    "#cgo CFLAGS: -D[x]",
    "#cgo CFLAGS: -D|",
};

std::string GoFile(const std::string& preamble) {
  std::string out = "package x\n\n";
  std::istringstream in(preamble);
  for (std::string line; std::getline(in, line);) out += "// " + line + "\n";
  return out + "import \"C\"\n";
}

// One package as the dumper reports it.
struct Dumped {
  std::string dir, error;
  std::map<std::string, std::vector<std::string>> lists;
  std::vector<std::pair<std::string, std::string>> files;  // name, preamble
};

std::vector<Dumped> Dump(const testutil::TempDir& tmp, const std::string& gopath,
                         const std::vector<std::string>& patterns) {
  std::vector<std::string> argv = {testutil::GoBinary(), "run", tmp.Sub("dumper/main.go")};
  argv.insert(argv.end(), patterns.begin(), patterns.end());
  testutil::RunOptions o;
  o.cwd = tmp.path();
  o.env = {{"GOROOT", testutil::OracleGoroot()}, {"GOPATH", gopath},
           {"GO111MODULE", "off"}, {"GOFLAGS", testutil::OracleGoflags()}, {"CGO_ENABLED", "1"},
           {"HOME", tmp.path()}, {"GOCACHE", tmp.Sub("cache")}, {"PATH", testutil::OraclePath()}};
  testutil::RunResult r = testutil::Run(argv, o);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Dumped> out;
  Dumped cur;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line == ".") {
      out.push_back(std::move(cur));
      cur = Dumped{};
      continue;
    }
    std::vector<std::string> f = testutil::QuotedFields(line);
    if (line[0] == 'D' && f.size() == 1) cur.dir = f[0];
    if (line[0] == 'E' && f.size() == 1) cur.error = f[0];
    if (line[0] == 'F' && f.size() == 2) cur.files.emplace_back(f[0], f[1]);
    if (line[0] == 'L') {
      std::string name = line.substr(2, line.find(' ', 2) - 2);
      cur.lists[name] = f;
    }
  }
  return out;
}

// Checks every dumped package against ParseCgoLines; returns how many.
int Compare(const std::vector<Dumped>& dumped) {
  // The toolchain's release, experiments and feature tags (linux/amd64).
  load::Settings s;
  s.goroot = testutil::OracleGoroot();
  lumbra::ErrorPtr tree_err = load::ReadTreeSettings(load::SettingsSource{}, &s);
  EXPECT_FALSE(tree_err) << tree_err->Message();
  const golang::BuildContext ctx = load::MakeBuildContext(s);
  int compared = 0;
  for (const Dumped& d : dumped) {
    if (d.files.empty()) continue;
    compared++;
    load::CgoDirectives ours;
    std::string error;
    for (const auto& [name, preamble] : d.files) {
      lumbra::ErrorPtr err = load::ParseCgoLines(ctx, d.dir + "/" + name, preamble, d.dir, &ours);
      if (err) {
        error = err->Message();
        break;
      }
    }
    // go list reports a cgo error as the package's error.
    if (!error.empty() || d.error.find("#cgo") != std::string::npos) {
      EXPECT_EQ(error, d.error) << d.dir;
      continue;
    }
    EXPECT_EQ(ours.cflags, d.lists.at("CFLAGS")) << d.dir;
    EXPECT_EQ(ours.cppflags, d.lists.at("CPPFLAGS")) << d.dir;
    EXPECT_EQ(ours.cxxflags, d.lists.at("CXXFLAGS")) << d.dir;
    EXPECT_EQ(ours.fflags, d.lists.at("FFLAGS")) << d.dir;
    EXPECT_EQ(ours.ldflags, d.lists.at("LDFLAGS")) << d.dir;
    EXPECT_EQ(ours.pkgconfig, d.lists.at("pkg-config")) << d.dir;
  }
  return compared;
}

class OracleCgoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testutil::GoBinary().empty() || testutil::OracleGoroot().empty()) {
      GTEST_SKIP() << "the Go toolchain is not installed";
    }
    tmp_.Write("dumper/main.go", kDumper);
  }
  testutil::TempDir tmp_;
};

TEST_F(OracleCgoTest, FixturePreambles) {
  for (const char* workspace : {"ws", "w s", "w&s"}) {
    const std::string gopath = tmp_.Sub(workspace);
    int n = 0;
    for (const char* preamble : kPreambles) {
      tmp_.Write(std::string(workspace) + "/src/t/c" + std::to_string(n++) + "/a.go",
                 GoFile(preamble));
    }
    // Directives add up over the cgo files of a package, in name order.
    tmp_.Write(std::string(workspace) + "/src/t/two/a.go", GoFile("#cgo CFLAGS: -DA"));
    tmp_.Write(std::string(workspace) + "/src/t/two/b.go",
               "package x\n\n/*\n#cgo CFLAGS: -DB\n#cgo LDFLAGS: -lb\n*/\nimport \"C\"\n");
    tmp_.Write(std::string(workspace) + "/src/t/two/c.go",
               "package x\n\nimport (\n\t\"os\"\n\t// #cgo CFLAGS: -DC\n\t\"C\"\n)\n\nvar _ = os.Args\n");
    EXPECT_EQ(Compare(Dump(tmp_, gopath, {"t/..."})), n + 1) << workspace;
  }
}

TEST_F(OracleCgoTest, RealPackages) {
  int n = Compare(Dump(tmp_, "/usr/share/gocode", {"std", "cmd", "all"}));
  std::cout << n << " cgo packages compared\n";
  EXPECT_GT(n, 0);
}

}  // namespace
