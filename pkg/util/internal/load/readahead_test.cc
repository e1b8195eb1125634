#include "pkg/util/internal/load/readahead.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

// A workspace: a GOROOT with two standard packages, and a GOPATH tree with
// a project that imports them, a vendored package, a sibling and a local
// directory, and holds a directory with a FIFO, one with an import comment,
// one with a syntax error and one without Go files.
struct Workspace {
  Workspace() {
    t.Write("goroot/src/fmt/fmt.go", "package fmt\nimport \"io\"\n");
    t.Write("goroot/src/io/io.go", "package io\n");
    t.Write("gopath/src/ex/app/main.go",
            "package main\nimport (\n\t\"fmt\"\n\t\"ex/app/lib\"\n\t\"v/dep\"\n\t\"./local\"\n\t\"C\"\n)\n");
    t.Write("gopath/src/ex/app/lib/lib.go", "package lib // import \"ex/other\"\nimport \"io\"\n");
    t.Write("gopath/src/ex/app/lib/lib_test.go", "package lib\nimport \"testing\"\n");
    t.Write("gopath/src/ex/app/vendor/v/dep/dep.go", "package dep\nimport \"fmt\"\n");
    t.Write("gopath/src/ex/app/local/l.go", "package local\n");
    t.Write("gopath/src/ex/app/bad/bad.go", "package bad\nimport (\n");
    t.Write("gopath/src/ex/app/docs/README.md", "text");
    t.Write("gopath/src/ex/app/.git/x.go", "package git\n");
    t.Write("gopath/src/ex/app/fifo/a.go", "package fifo\n");
    EXPECT_EQ(::mkfifo(t.Sub("gopath/src/ex/app/fifo/b.go").c_str(), 0644), 0);
    settings.goroot = t.Sub("goroot");
    settings.gopath = {t.Sub("gopath")};
    settings.cwd = "/";
  }
  std::string App(const std::string& rel = "") const {
    return t.Sub("gopath/src/ex/app") + (rel.empty() ? "" : "/" + rel);
  }
  testutil::TempDir t;
  Settings settings;
};

// What a scan says, for comparing two of them.
std::string Show(const DirScan& s) {
  std::string out = s.pkg.Dir + "|" + s.pkg.Name + "|" + s.pkg.ImportComment + "|";
  for (const StringList* l : {&s.pkg.GoFiles, &s.pkg.CgoFiles, &s.pkg.IgnoredGoFiles,
                              &s.pkg.TestGoFiles, &s.pkg.Imports, &s.pkg.TestImports}) {
    out += *l ? testing::PrintToString(**l) : "absent";
    out += "|";
  }
  for (const auto& [path, pos] : s.import_pos) out += path + "@" + pos.front().String() + " ";
  out += "|" + (s.error ? s.error->Message() : "ok") + (s.no_go_files ? " (no go)" : "");
  return out;
}

// With any number of threads, every scan taken is the one ScanDir makes on
// its own, and the import comment is checked afterwards as ScanDir checks it.
TEST(ReadAheadTest, TakenScansAreThoseOfOneThread) {
  Workspace w;
  const std::vector<std::string> dirs = {
      w.App(), w.App("lib"), w.App("vendor/v/dep"), w.App("local"), w.App("bad"),
      w.App("docs"), w.App("fifo"), w.t.Sub("goroot/src/fmt"), w.t.Sub("goroot/src/io"),
      w.App("missing")};
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    Settings s = w.settings;
    s.threads = threads;
    lumbra::FsCache fs;
    ReadAhead ahead(s, fs);
    EXPECT_EQ(ahead.pool() != nullptr, threads > 1);
    ahead.SeedTree(w.App());
    ahead.SeedImports(w.App(), {"fmt", "v/dep", "./local", "C", "", "/abs", "nowhere"});
    for (const std::string& dir : dirs) {
      lumbra::FsCache fresh;
      EXPECT_EQ(Show(ahead.TakeScan(dir)), Show(ScanDir(s, fresh, dir, ScanOptions{}))) << dir;
    }
    // Taken again: scanned anew, to the same result.
    lumbra::FsCache fresh;
    EXPECT_EQ(Show(ahead.TakeScan(w.App())), Show(ScanDir(s, fresh, w.App(), ScanOptions{})));

    for (const char* path : {"ex/app/lib", "ex/other", "ex/app/vendor/x"}) {
      ScanOptions check;
      check.import_path = path;
      check.check_import_comment = true;
      DirScan taken = ahead.TakeScan(w.App("lib"));
      CheckImportComment(&taken, check);
      EXPECT_EQ(Show(taken), Show(ScanDir(s, fresh, w.App("lib"), check))) << path;
    }
    ahead.Stop();
    ahead.SeedTree(w.App());  // after the stop: nothing happens
  }
}

}  // namespace
}  // namespace load
