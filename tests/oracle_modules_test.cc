// Major-version import paths against the Go toolchain on a workspace of
// edge cases: go.mod files with and without a module line, quoted, with
// carriage returns, links, directories named go.mod, paths that exist as
// written, vendor directories, importers in and out of modules, and a go.mod
// at a tree's "src" directory. Every importer's resolved imports, test
// imports, non-standard dependencies, dependency errors and completeness
// must be those that `go list` reports.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/listing.h"
#include "pkg/util/internal/load/settings.h"
#include "tests/testutil/quoted_fields.h"
#include "tests/testutil/testutil.h"

namespace {

using Strings = std::vector<std::string>;

// Empty pieces are dropped, so leading, doubled and trailing separators add nothing: "a  b" cut at
// ' ' gives {a, b}, and an empty string gives an empty list. That suits the joined lists of go
// list, but not its tab-separated fields, where an empty one must keep its place.
Strings Split(const std::string& s, char sep) {
  Strings out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) {
    if (!cur.empty()) out.push_back(cur);
  }
  return out;
}

// Works on its own copy, so the caller's list keeps its order. std::unique removes only
// neighbouring repeats, which is why the sort has to come first.
Strings Sorted(Strings l) {
  std::sort(l.begin(), l.end());
  l.erase(std::unique(l.begin(), l.end()), l.end());
  return l;
}

// Puts a list on one line for failure messages. The separator is left out while the result is
// still empty, so an empty list shows as "[]".
std::string Show(const Strings& l) {
  std::string s;
  for (const std::string& x : l) s += (s.empty() ? "" : " ") + x;
  return "[" + s + "]";
}

// The libraries, in tree gp unless said otherwise. M/vN/... resolves to
// M/... where M's go.mod declares M/vN.
const char* const kFiles[][2] = {
    {"gp/src/ex/a/go.mod", "module ex/a/v2\n"},
    {"gp/src/ex/a/a.go", "package a\n"},
    {"gp/src/ex/a/sub/s.go", "package sub\n"},
    {"gp/src/ex/other/go.mod", "module ex/other\n"},
    {"gp/src/ex/other/o.go", "package other\n"},
    {"gp/src/ex/nomod/go.mod", "// no module line\n"},
    {"gp/src/ex/nomod/x.go", "package nomod\n"},
    {"gp/src/ex/raw/go.mod", "module `ex/raw/v2`\n"},
    {"gp/src/ex/raw/x.go", "package raw\n"},
    {"gp/src/ex/q/go.mod", "go 1.13\r\nmodule \"ex/q/v3\"\r\n"},
    {"gp/src/ex/q/x.go", "package q\n"},
    {"gp/src/ex/cm/go.mod", "module ex/cm/v2 // comment\n"},
    {"gp/src/ex/cm/x.go", "package cm\n"},
    {"gp/src/ex/sp/go.mod", "\nmodule   ex/sp/v2 \t\n"},
    {"gp/src/ex/sp/x.go", "package sp\n"},
    {"gp/src/ex/deep/go.mod", "module ex/deep/v2\n"},
    {"gp/src/ex/deep/x.go", "package deep\n"},
    {"gp/src/ex/deep/v3/go.mod", "module ex/deep/v2/v3\n"},
    {"gp/src/ex/deep/v3/x.go", "package v3\n"},
    {"gp/src/v2/go.mod", "module v2/v2\n"},
    {"gp/src/v2/x.go", "package v2\n"},
    // Inner M without a module line, or with a bad literal: the search goes
    // on to the left; with another module: it stops.
    {"gp/src/ex/n2/go.mod", "module ex/n2/v2\n"},
    {"gp/src/ex/n2/x/v3/y/y.go", "package y\n"},
    {"gp/src/ex/n2/v2/x/go.mod", "go 1.13\n"},
    {"gp/src/ex/n2/v2/x/x.go", "package x\n"},
    {"gp/src/ex/n3/go.mod", "module ex/n3/v2\n"},
    {"gp/src/ex/n3/x/v3/y/y.go", "package y\n"},
    {"gp/src/ex/n3/v2/x/go.mod", "module \"ex/n3/v2/x/v3\n"},
    {"gp/src/ex/n3/v2/x/x.go", "package x\n"},
    {"gp/src/ex/n5/go.mod", "module ex/n5/v2\n"},
    {"gp/src/ex/n5/x/v3/y/y.go", "package y\n"},
    {"gp/src/ex/n5/v2/x/go.mod", "module ex/n5/v2/x\n"},
    {"gp/src/ex/n5/v2/x/x.go", "package x\n"},
    // The path exists as written (without Go files).
    {"gp/src/ex/e/go.mod", "module ex/e/v2\n"},
    {"gp/src/ex/e/e.go", "package e\n"},
    {"gp/src/ex/e/v2/README", ""},
    // M without Go files, and M/sub missing.
    {"gp/src/ex/nd/go.mod", "module ex/nd/v2\n"},
    {"gp/src/ex/nd/README", ""},
    {"gp/src/ex/l/real.mod", "module ex/l/v2\n"},
    {"gp/src/ex/l/l.go", "package l\n"},
    {"gp2/src/ex/t/go.mod", "module ex/t/v5\n"},
    {"gp2/src/ex/t/z/z.go", "package z\n"},
    // Importers.
    {"gp/src/user/go.mod", "module user\n"},
    {"gp/src/user/u.go",
     "package user\n\nimport (\n"
     "\t_ \"ex/a/v2\"\n\t_ \"ex/a/v2/sub\"\n\t_ \"ex/a/v0\"\n\t_ \"ex/a/v1\"\n\t_ \"ex/a/v02\"\n"
     "\t_ \"ex/a/v10\"\n\t_ \"ex/other/v2\"\n\t_ \"ex/nomod/v2\"\n\t_ \"ex/raw/v2\"\n"
     "\t_ \"ex/q/v3\"\n\t_ \"ex/cm/v2\"\n\t_ \"ex/sp/v2\"\n\t_ \"ex/deep/v2/v3\"\n\t_ \"v2/v2\"\n"
     "\t_ \"ex/n2/v2/x/v3/y\"\n\t_ \"ex/n3/v2/x/v3/y\"\n\t_ \"ex/n4/v2/x/v3/y\"\n"
     "\t_ \"ex/n5/v2/x/v3/y\"\n\t_ \"ex/e/v2\"\n\t_ \"ex/nd/v2\"\n\t_ \"ex/nd/v2/q\"\n"
     "\t_ \"ex/l/v2\"\n\t_ \"ex/t/v5/z\"\n\t_ \"ex/vend/v2\"\n\t_ \"ex/vv/v2\"\n)\n"},
    {"gp/src/user/u_test.go", "package user\n\nimport _ \"ex/a/v2/sub\"\n"},
    {"gp/src/user/x_test.go", "package user_test\n\nimport (\n\t_ \"ex/q/v3\"\n\t_ \"ex/vv/v2\"\n)\n"},
    {"gp/src/user/vendor/ex/vend/go.mod", "module ex/vend/v2\n"},
    {"gp/src/user/vendor/ex/vend/x.go", "package vend\n"},
    {"gp/src/user/vendor/ex/vv/v2/x.go", "package vv\n"},
    {"gp/src/user/deep/er/d.go", "package er\n\nimport _ \"ex/a/v2/sub\"\n"},
    {"gp/src/plain/p.go", "package plain\n\nimport _ \"ex/a/v2\"\n"},
    {"gp/src/d1/go.mod/README", ""},
    {"gp/src/d1/u.go", "package d1\n\nimport _ \"ex/a/v2\"\n"},
    {"gp/src/d2/u.go", "package d2\n\nimport _ \"ex/a/v2\"\n"},
    {"gp2/src/go.mod", "module top\n"},
    {"gp2/src/in/top/t.go", "package top\n\nimport _ \"ex/a/v2/sub\"\n"},
};

TEST(OracleModulesTest, ImportersAgreeWithGoList) {
  const std::string go = testutil::GoBinary();
  const std::string goroot = testutil::OracleGoroot();
  if (go.empty() || goroot.empty()) GTEST_SKIP() << "the Go toolchain is not installed";
  testutil::TempDir t;
  // The table holds what plain file writes can make, including a go.mod that is a directory
  // because d1 has a file below it. The empty directory and the links follow by hand.
  for (const auto& [rel, text] : kFiles) t.Write(rel, text);
  // The n4 counterpart of n2, n3 and n5: the inner go.mod is an empty directory rather than a
  // file, and user imports ex/n4/v2/x/v3/y through it.
  t.Mkdir("gp/src/ex/n4/v2/x/go.mod");
  t.Write("gp/src/ex/n4/go.mod", "module ex/n4/v2\n");
  t.Write("gp/src/ex/n4/x/v3/y/y.go", "package y\n");
  t.Write("gp/src/ex/n4/v2/x/x.go", "package x\n");
  // A link's target is relative to the link's own directory, so this go.mod leads to the real.mod
  // written beside it, which declares ex/l/v2.
  ASSERT_EQ(::symlink("real.mod", t.Sub("gp/src/ex/l/go.mod").c_str()), 0);
  // symlink() does not need its target to exist. This one points to gp/src/nowhere, which the test
  // never creates, so d2 has a go.mod entry that cannot be opened.
  ASSERT_EQ(::symlink("../nowhere", t.Sub("gp/src/d2/go.mod").c_str()), 0);
  // In turn: a module root, a directory deep below that root, a package with no go.mod above it,
  // one whose go.mod is a directory, one whose go.mod is a dangling link, and one in gp2 below the
  // go.mod at "src".
  const Strings importers = {"user", "user/deep/er", "plain", "d1", "d2", "in/top"};

  testutil::RunOptions opts;
  opts.cwd = t.path();
  // These values and the Settings below must describe the same world: the same two trees in the
  // same order, the same GOROOT and cgo off. Otherwise a difference would come from the setup and
  // not from the import rules.
  opts.env = {{"GO111MODULE", "off"}, {"GOPATH", t.Sub("gp") + ":" + t.Sub("gp2")},
              {"GOROOT", goroot},     {"HOME", t.path()},
              {"GOCACHE", t.Sub("c")}, {"GOFLAGS", testutil::OracleGoflags()},
              {"CGO_ENABLED", "0"},   {"PATH", testutil::OraclePath()}};
  // One record per package: seven fields parted by tabs and closed by \x1e. Error texts can hold
  // blanks, tabs and line breaks, so %q quotes them to keep the record splittable. With -e,
  // packages with errors are still reported.
  Strings argv = {go, "list", "-e", "-f",
                  "{{.ImportPath}}\t{{join .Imports \" \"}}\t{{join .TestImports \" \"}}\t"
                  "{{join .XTestImports \" \"}}\t{{join .Deps \" \"}}\t{{.Incomplete}}\t"
                  "{{range .DepsErrors}}{{printf \"%q \" .Err}}{{end}}\x1e"};
  argv.insert(argv.end(), importers.begin(), importers.end());
  testutil::RunResult r = testutil::Run(argv, opts);
  ASSERT_EQ(r.status, 0) << r.err;

  load::Settings s;
  s.goroot = goroot;
  s.gopath = {t.Sub("gp"), t.Sub("gp2")};
  s.cgo_enabled = false;
  s.cwd = t.path();
  s.release = load::GorootRelease(goroot);
  // Release tags are cumulative, as in the toolchain: release 19 gives go1.1 up to go1.19, so a
  // constraint on an older release still holds.
  for (int i = 1; i <= s.release; ++i) s.release_tags.push_back("go1." + std::to_string(i));
  ASSERT_GE(s.release, 11);
  load::RunContext run(s);

  // Dependencies outside GOROOT: the implicit runtime dependencies differ
  // between the loader we build and go 1.19.
  auto non_standard = [&](const Strings& deps) {
    Strings out;
    for (const std::string& d : deps) {
      // A path counts as standard when GOROOT/src has a directory of that name. The same filter
      // runs over both sides and keeps their order, so it cannot itself cause a difference.
      if (!run.fs.IsDir(goroot + "/src/" + d)) out.push_back(d);
    }
    return out;
  };
  size_t compared = 0;
  // go list ends each record's output with a newline, which lands after the \x1e. "A\x1e\nB\x1e\n"
  // therefore splits into "A", "\nB" and "\n": the leading newline is cut off, and the last piece
  // becomes empty and is skipped.
  for (std::string line : Split(r.out, '\x1e')) {
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    if (line.empty()) continue;
    std::vector<std::string> f;
    size_t start = 0;
    // Split would drop empty fields and shift the ones after them. An importer without tests has
    // two empty fields in a row, so the tabs are walked by hand.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      f.push_back(line.substr(start, tab - start));
    }
    // The loop stores a field at each tab, six in all; the text after the last tab is the seventh,
    // the quoted errors.
    f.push_back(line.substr(start));
    ASSERT_EQ(f.size(), 7u) << line;
    const std::string& path = f[0];
    std::vector<load::PackagePublic*> got = load::PackagesAndErrors(run, {path});
    ASSERT_EQ(got.size(), 1u) << path;
    load::PackagePublic* p = got[0];
    // The streamed message is evaluated only when the assertion fails, so a null Error is never
    // dereferenced here.
    ASSERT_EQ(p->Error, nullptr) << path << ": " << p->Error->Message();
    ++compared;
    // Neither side is sorted, so the order of the imports must agree too. An absent list counts as
    // an empty one.
    EXPECT_EQ(Show(p->Imports.value_or(Strings{})), Show(Split(f[1], ' '))) << path;
    // Only the go list side is sorted and freed of repeats here, so the loader's resolved list
    // must already come in that form to match.
    EXPECT_EQ(Show(load::VendoredImportPaths(run, p, p->TestImports).value_or(Strings{})),
              Show(Sorted(Split(f[2], ' '))))
        << path;
    EXPECT_EQ(Show(load::VendoredImportPaths(run, p, p->XTestImports).value_or(Strings{})),
              Show(Sorted(Split(f[3], ' '))))
        << path;
    EXPECT_EQ(Show(non_standard(p->Deps.Paths().value_or(Strings{}))), Show(non_standard(Split(f[4], ' '))))
        << path;
    EXPECT_EQ(p->Incomplete, f[5] == "true") << path;
    Strings errors;
    // Only the error texts are compared. Both sides are sorted below, so their order does not
    // matter, but the number of repeats does.
    for (const auto& e : p->DepsErrors.value_or(std::vector<load::PackageErrorPtr>{})) {
      errors.push_back(e->Err);
    }
    Strings want_errors = testutil::QuotedFields(f[6]);
    std::sort(errors.begin(), errors.end());
    std::sort(want_errors.begin(), want_errors.end());
    EXPECT_EQ(errors, want_errors) << path;
  }
  // Without this count, output that held too few records would pass with little or nothing
  // compared.
  EXPECT_EQ(compared, importers.size());
  std::cout << compared << " importers compared\n";
}

}  // namespace
