#include "pkg/util/internal/load/listing.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "pkg/util/internal/load/loaded.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

using Strings = std::vector<std::string>;

// A Go file of package `name` importing `imports`, one import declaration
// per line from line 3 on (so the import of the i-th path is at line 3+i,
// column 8).
std::string GoFile(const std::string& name, const Strings& imports = {}) {
  std::string out = "package " + name + "\n\n";
  for (const std::string& imp : imports) out += "import \"" + imp + "\"\n";
  return out;
}

// A fake GOROOT and two GOPATH trees, written once per test:
//   runtime imports internal/abi and unsafe; runtime/internal/atomic imports
//   nothing; fmt imports errors; net imports golang.org/x/text (GOROOT's vendor
//   tree); badstd imports a GOPATH package; cmd/gofmt is a command and
//   cmd/notcmd is not.
//   ex/app imports ex/lib, fmt and vlib (its own vendor tree).
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("goroot/pkg/tool/linux_amd64/compile", "");
    Write("goroot/pkg/tool/linux_amd64/link", "");
    Write("goroot/src/runtime/runtime.go", GoFile("runtime", {"internal/abi", "unsafe"}));
    Write("goroot/src/runtime/internal/sys/sys.go", GoFile("sys"));
    Write("goroot/src/runtime/internal/atomic/atomic.go", GoFile("atomic"));
    Write("goroot/src/internal/abi/abi.go", GoFile("abi"));
    Write("goroot/src/unsafe/unsafe.go", GoFile("unsafe"));
    Write("goroot/src/errors/errors.go", GoFile("errors"));
    Write("goroot/src/fmt/fmt.go", GoFile("fmt", {"errors"}));
    Write("goroot/src/vendor/golang.org/x/text/text.go", GoFile("text"));
    Write("goroot/src/net/net.go", GoFile("net", {"golang.org/x/text"}));
    Write("goroot/src/badstd/bad.go", GoFile("badstd", {"ex/lib"}));
    Write("goroot/src/cmd/gofmt/main.go", GoFile("main", {"fmt"}));
    Write("goroot/src/cmd/notcmd/x.go", GoFile("notcmd"));
    Write("gopath/src/fmt/fmt.go", GoFile("shadowed"));
    Write("gopath/src/ex/app/app.go", GoFile("app", {"fmt", "ex/lib", "vlib"}));
    Write("gopath/src/ex/app/vendor/vlib/vlib.go", GoFile("vlib"));
    Write("gopath/src/ex/lib/lib.go", GoFile("lib"));
    Write("gopath2/src/ex/lib/lib.go", GoFile("lib"));
    Write("gopath2/src/ex/only2/only2.go", GoFile("only2"));
    Reinit(tmp_.path());
  }

  void Write(const std::string& rel, const std::string& content) { tmp_.Write(rel, content); }
  std::string Sub(const std::string& rel) const { return tmp_.Sub(rel); }

  // Starts a run for the fake trees with working directory `cwd`.
  void Reinit(const std::string& cwd) {
    Settings s;
    s.goroot = Sub("goroot");
    s.gopath = {Sub("gopath"), Sub("gopath2")};
    s.cwd = cwd;
    Start(s);
  }

  // Starts a run with `s`. Records of earlier runs stay valid.
  void Start(const Settings& s) { runs_.push_back(std::make_unique<RunContext>(s)); }
  RunContext& Run() { return *runs_.back(); }

  Package* List(const std::string& arg) {
    std::vector<PackagePublic*> pkgs = PackagesAndErrors(Run(), {arg});
    return pkgs.empty() ? nullptr : static_cast<Package*>(pkgs.front());
  }

  testutil::TempDir tmp_;
  std::vector<std::unique_ptr<RunContext>> runs_;
};

TEST_F(LoadTest, ImportPathsSearchGorootThenEachTree) {
  Package* app = List("ex/app");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Error, nullptr);
  EXPECT_EQ(app->Dir, Sub("gopath/src/ex/app"));
  EXPECT_EQ(app->Root, Sub("gopath"));
  EXPECT_FALSE(app->Goroot);
  EXPECT_FALSE(app->Standard);
  EXPECT_FALSE(app->Incomplete);
  // Entries replaced in place: the vendored one is out of byte order.
  EXPECT_EQ(*app->Imports, (Strings{"ex/lib", "fmt", "ex/app/vendor/vlib"}));
  EXPECT_EQ(*app->Deps.Paths(), (Strings{"errors", "ex/app/vendor/vlib", "ex/lib", "fmt", "internal/abi",
                                 "runtime", "runtime/internal/sys", "unsafe"}));
  EXPECT_FALSE(app->DepsErrors.has_value());

  Package* fmt = List("fmt");
  EXPECT_EQ(fmt->Dir, Sub("goroot/src/fmt"));
  EXPECT_EQ(fmt->Name, "fmt");
  EXPECT_TRUE(fmt->Goroot);
  EXPECT_TRUE(fmt->Standard);
  EXPECT_EQ(fmt->Root, Sub("goroot"));

  Package* lib = List("ex/lib");
  EXPECT_EQ(lib->Dir, Sub("gopath/src/ex/lib"));  // the first tree wins
  EXPECT_EQ(List("ex/only2")->Root, Sub("gopath2"));

  Package* net = List("net");
  EXPECT_EQ(*net->Imports, Strings{"vendor/golang.org/x/text"});
  EXPECT_TRUE(net->Error == nullptr);
}

TEST_F(LoadTest, ImplicitDependenciesMakeNoCycleWithRuntime) {
  struct Case { const char* path; Strings deps; } cases[] = {
      // runtime's own closure has no implicit runtime dependency.
      {"runtime", {"internal/abi", "runtime/internal/sys", "unsafe"}},
      {"internal/abi", {}},
      {"unsafe", {}},
      {"runtime/internal/atomic", {"runtime/internal/sys"}},
      {"runtime/internal/sys", {}},
      {"errors", {"internal/abi", "runtime", "runtime/internal/sys", "unsafe"}},
      {"cmd/gofmt", {"errors", "fmt", "internal/abi", "runtime", "runtime/internal/sys", "unsafe"}},
  };
  for (const auto& c : cases) {
    Package* p = List(c.path);
    ASSERT_NE(p, nullptr) << c.path;
    EXPECT_EQ(p->Error, nullptr) << c.path << ": " << p->Error->Message();
    EXPECT_FALSE(p->Incomplete) << c.path;
    ASSERT_TRUE(p->Deps.has_value()) << c.path;
    EXPECT_EQ(*p->Deps.Paths(), c.deps) << c.path;
  }
  // Implicit dependencies never show in Imports.
  EXPECT_EQ(*List("errors")->Imports, Strings{});
}

TEST_F(LoadTest, ImplicitDependenciesOfCgoPackagesAndArmCommands) {
  Write("goroot/src/runtime/cgo/cgo.go", "package cgo\n\nimport \"C\"\n");
  Write("goroot/src/runtime/race/race.go", "package race\n\nimport \"C\"\n");
  Write("goroot/src/syscall/syscall.go", GoFile("syscall"));
  Write("goroot/src/math/math.go", GoFile("math"));
  Write("gopath/src/ex/usecgo/c.go", "package usecgo\n\nimport \"C\"\n");
  const Strings runtime = {"internal/abi", "runtime", "runtime/internal/sys", "unsafe"};
  auto with = [&runtime](Strings extra) {
    extra.insert(extra.end(), runtime.begin(), runtime.end());
    std::sort(extra.begin(), extra.end());
    return extra;
  };
  Package* usecgo = List("ex/usecgo");
  EXPECT_EQ(*usecgo->Imports, Strings{"C"});  // "C" stays, implicit ones never show
  EXPECT_EQ(*usecgo->Deps.Paths(), with({"runtime/cgo", "syscall"}));
  EXPECT_EQ(*List("runtime/cgo")->Deps.Paths(), with({}));
  EXPECT_EQ(*List("runtime/race")->Deps.Paths(), with({"runtime/cgo"}));
  // On arm a command also depends on math.
  Settings arm;
  arm.goroot = Sub("goroot");
  arm.gopath = {Sub("gopath")};
  arm.cwd = tmp_.path();
  arm.goarch = "arm";
  Start(arm);
  EXPECT_EQ(*List("cmd/gofmt")->Deps.Paths(), with({"errors", "fmt", "math"}));
  EXPECT_EQ(*List("fmt")->Deps.Paths(), with({"errors"}));
}

TEST_F(LoadTest, RecordsAreCachedAndShared) {
  Package* app = List("ex/app");
  EXPECT_EQ(List("ex/app"), app);
  Package* lib = List("ex/lib");
  ASSERT_EQ(app->Deps.size(), 8u);
  EXPECT_EQ(app->Deps.records()[2], lib);  // Deps order: ex/lib is third
  EXPECT_EQ(app->imports[0], lib);
  // A command listed twice comes from the command cache.
  EXPECT_EQ(List("cmd/gofmt"), List("cmd/gofmt"));
}

TEST_F(LoadTest, ListedPackageErrors) {
  const std::string goroot = Sub("goroot"), gopath = Sub("gopath"), gopath2 = Sub("gopath2");
  Write("gopath/src/code.google.com/p/go.tools/cmd/vet/main.go", GoFile("main"));
  Write("gopath/src/ex/empty/_x.go", GoFile("x"));
  struct Case { const char* arg; std::string text; bool incomplete; } cases[] = {
      {"no/such",
       "package no/such: cannot find package \"no/such\" in any of:\n\t" + goroot +
           "/src/no/such (from $GOROOT)\n\t" + gopath + "/src/no/such (from $GOPATH)\n\t" + gopath2 +
           "/src/no/such",
       true},
      {"C",
       "package C: cannot find package \"C\" in any of:\n\t" + goroot + "/src/C (from $GOROOT)\n\t" +
           gopath + "/src/C (from $GOPATH)\n\t" + gopath2 + "/src/C",
       true},
      {"./nothere",
       "package ./nothere: cannot find package \"./nothere\" in:\n\t" + tmp_.path() + "/nothere",
       true},
      {"/abs/x", "package /abs/x: import \"/abs/x\": cannot import absolute path", true},
      // The listed path is not searched in vendor trees.
      {"vlib",
       "package vlib: cannot find package \"vlib\" in any of:\n\t" + goroot +
           "/src/vlib (from $GOROOT)\n\t" + gopath + "/src/vlib (from $GOPATH)\n\t" + gopath2 +
           "/src/vlib",
       true},
      {"ex/empty", "package ex/empty: no Go files in " + gopath + "/src/ex/empty", true},
      {"badstd",
       "goroot/src/badstd/bad.go:3:8: non-standard import \"ex/lib\" in standard package \"badstd\"",
       false},
      {"code.google.com/p/go.tools/cmd/vet",
       "package code.google.com/p/go.tools/cmd/vet: the code.google.com/p/go.tools/cmd/vet command "
       "has moved; use golang.org/x/tools/cmd/vet instead.",
       false},
      {"cmd/notcmd",
       "package cmd/notcmd: expected package main but found package notcmd in " + goroot +
           "/src/cmd/notcmd",
       false},
      {"cmd/nocmd",
       "package cmd/nocmd: cannot find package \".\" in:\n\t" + goroot + "/src/cmd/nocmd", true},
  };
  for (const auto& c : cases) {
    Package* p = List(c.arg);
    ASSERT_NE(p, nullptr) << c.arg;
    ASSERT_NE(p->Error, nullptr) << c.arg;
    EXPECT_EQ(p->Error->Message(), c.text) << c.arg;
    EXPECT_EQ(p->Error->ImportStack, Strings{c.arg}) << c.arg;
    EXPECT_EQ(p->Incomplete, c.incomplete) << c.arg;
  }
}

TEST_F(LoadTest, ErrorsOfImportsStayWithTheImporter) {
  Write("gopath/src/ex/user/vendor/other/o.go", GoFile("other"));
  Write("gopath/src/ex/user/user.go", GoFile("user", {"gone"}));
  Package* user = List("ex/user");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->Error, nullptr);
  EXPECT_TRUE(user->Incomplete);
  EXPECT_EQ(*user->Deps.Paths(), (Strings{"gone", "internal/abi", "runtime", "runtime/internal/sys", "unsafe"}));
  ASSERT_TRUE(user->DepsErrors.has_value());
  ASSERT_EQ(user->DepsErrors->size(), 1u);
  const PackageError& e = *user->DepsErrors->front();
  EXPECT_EQ(e.ImportStack, (Strings{"ex/user", "gone"}));
  EXPECT_EQ(e.Pos, "gopath/src/ex/user/user.go:3:8");
  EXPECT_EQ(e.Message(), "gopath/src/ex/user/user.go:3:8: cannot find package \"gone\" in any of:\n\t" +
                             Sub("gopath/src/ex/user/vendor/gone") + " (vendor tree)\n\t" +
                             Sub("goroot/src/gone") + " (from $GOROOT)\n\t" +
                             Sub("gopath/src/gone") + " (from $GOPATH)\n\t" +
                             Sub("gopath2/src/gone"));
  // Listed later, the cached record keeps its position and takes the
  // shorter chain.
  Package* gone = List("gone");
  EXPECT_EQ(gone->Error.get(), &e);
  EXPECT_EQ(e.ImportStack, Strings{"gone"});
  EXPECT_EQ(e.Message().rfind("gopath/src/ex/user/user.go:3:8: cannot find package", 0), 0u);
}

TEST_F(LoadTest, CachedErrorsTakeTheShorterOrSmallerChain) {
  Write("gopath/src/ex/t/t.go", GoFile("t", {"ex/t/a", "ex/t/z"}));
  Write("gopath/src/ex/t/a/a.go", GoFile("a", {"ex/t/a/q"}));
  Write("gopath/src/ex/t/a/q/q.go", GoFile("q", {"gone"}));
  Write("gopath/src/ex/t/z/z.go", GoFile("z", {"gone"}));
  Write("gopath/src/ex/u/a/a.go", GoFile("a", {"gone"}));
  Write("gopath/src/ex/u/z/z.go", GoFile("z", {"gone"}));
  Package* z = List("ex/u/z");
  const PackageErrorPtr e = z->DepsErrors->front();
  EXPECT_EQ(e->ImportStack, (Strings{"ex/u/z", "gone"}));
  // As long and smaller element by element: replaced.
  List("ex/u/a");
  EXPECT_EQ(e->ImportStack, (Strings{"ex/u/a", "gone"}));
  // Longer, or as long and larger: kept.
  List("ex/t");
  EXPECT_EQ(e->ImportStack, (Strings{"ex/u/a", "gone"}));
  // The position stays that of the first import.
  EXPECT_EQ(e->Pos, "gopath/src/ex/u/z/z.go:3:8");
}

TEST_F(LoadTest, ImportCycles) {
  Write("gopath/src/ex/cyca/a.go", GoFile("cyca", {"ex/cycb"}));
  Write("gopath/src/ex/cycb/b.go", GoFile("cycb", {"ex/cyca"}));
  Package* a = List("ex/cyca");
  ASSERT_NE(a->Error, nullptr);
  EXPECT_TRUE(a->Error->IsImportCycle);
  EXPECT_EQ(a->Error->Message(),
            "import cycle not allowed\npackage ex/cyca\n\timports ex/cycb\n\timports ex/cyca\n");
  EXPECT_TRUE(a->Incomplete);
  // Each member depends on the other and, through it, on itself.
  EXPECT_EQ(*a->Deps.Paths(), (Strings{"ex/cyca", "ex/cycb", "internal/abi", "runtime",
                               "runtime/internal/sys", "unsafe"}));
  Package* b = List("ex/cycb");
  EXPECT_EQ(b->Error, nullptr);
  EXPECT_TRUE(b->Incomplete);
  // A cycle error keeps the chain that shows the cycle.
  EXPECT_EQ(a->Error->ImportStack, (Strings{"ex/cyca", "ex/cycb", "ex/cyca"}));
}

TEST_F(LoadTest, ErrorsThatDependOnTheImporter) {
  Write("gopath/src/ex/lib/internal/priv/p.go", GoFile("priv"));
  Write("gopath/src/ex/lib/sub/s.go", GoFile("sub", {"ex/lib/internal/priv"}));
  Write("gopath/src/ex/tool/main.go", GoFile("main"));
  Write("gopath/src/ex/user/rel/r.go", GoFile("rel"));
  Write("gopath/src/ex/app/inner/i.go", GoFile("inner", {"ex/app/vendor/vlib"}));
  Write("gopath/src/ex/user/user.go",
        GoFile("user", {"ex/lib/internal/priv", "ex/app/vendor/vlib", "ex/tool", "./rel", "ex/lib/"}));
  Package* user = List("ex/user");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->Error, nullptr);
  EXPECT_TRUE(user->Incomplete);
  const std::string file = "gopath/src/ex/user/user.go";
  const std::string rel = "_" + Sub("gopath/src/ex/user/rel");
  struct Want { std::string path; std::string err; int line; };
  std::vector<Want> want = {
      {"ex/app/vendor/vlib", "use of vendored package not allowed", 4},
      {"ex/lib/", "non-canonical import path: \"ex/lib/\" should be \"ex/lib\"", 7},
      {"ex/lib/internal/priv", "use of internal package not allowed", 3},
      {"ex/tool", "import \"ex/tool\" is a program, not an importable package", 5},
  };
  ASSERT_TRUE(user->DepsErrors.has_value());
  std::vector<Want> got;
  for (const auto& e : *user->DepsErrors) {
    got.push_back({e->ImportStack.back(), e->Err, 0});
    EXPECT_EQ(e->ImportStack.front(), "ex/user");
  }
  // "./rel" is local: its error comes first in Deps order ("_/...").
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].path, "./rel");
  EXPECT_EQ(got[0].err, "local import \"./rel\" in non-local package");
  EXPECT_EQ(user->Deps.path(0), rel);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i + 1].path, want[i].path);
    EXPECT_EQ(got[i + 1].err, want[i].err);
    EXPECT_EQ((*user->DepsErrors)[i + 1]->Pos, file + ":" + std::to_string(want[i].line) + ":8");
  }
  // The errors belong to this importer alone: the packages list cleanly and
  // allowed importers see no error.
  for (const char* path : {"ex/tool", "ex/lib/internal/priv", "ex/app/vendor/vlib"}) {
    Package* p = List(path);
    EXPECT_EQ(p->Error, nullptr) << path;
  }
  EXPECT_FALSE(List("ex/lib/sub")->DepsErrors.has_value());
  Package* inner = List("ex/app/inner");
  ASSERT_TRUE(inner->DepsErrors.has_value());
  EXPECT_EQ(inner->DepsErrors->front()->Err, "must be imported as vlib");
}

// From release 21 an import that breaks a rule of the importer's makes the
// importer's own error (the first such import, at its position; the chain
// ends at the importer), and the imported record stays clean among the
// dependencies.
TEST_F(LoadTest, ImportErrorsAreTheImportersOwnFromRelease21) {
  Write("gopath/src/ex/lib/internal/priv/p.go", GoFile("priv"));
  Write("gopath/src/ex/tool/main.go", GoFile("main"));
  Write("gopath/src/ex/loc/rel/r.go", GoFile("rel"));
  Write("gopath/src/ex/internal/i.go", GoFile("i", {"fmt", "ex/lib/internal/priv"}));
  Write("gopath/src/ex/vendored/v.go", GoFile("vendored", {"ex/app/vendor/vlib"}));
  Write("gopath/src/ex/app/inner/i.go", GoFile("inner", {"ex/app/vendor/vlib"}));
  Write("gopath/src/ex/program/p.go", GoFile("program", {"ex/tool"}));
  Write("gopath/src/ex/loc/l.go", GoFile("loc", {"./rel"}));
  // Imports are taken in sorted order: the internal one (line 4) is first.
  Write("gopath/src/ex/two/t.go", GoFile("two", {"ex/tool", "ex/lib/internal/priv"}));
  Write("gopath/src/ex/top/t.go", GoFile("top", {"ex/internal"}));
  Settings s = Run().settings;
  s.release = 21;
  Start(s);
  struct Case {
    const char* path;
    const char* dep;  // the import concerned, as Deps holds it
    std::string err;
    const char* pos;
  } cases[] = {
      {"ex/internal", "ex/lib/internal/priv",
       "use of internal package ex/lib/internal/priv not allowed", "ex/internal/i.go:4:8"},
      {"ex/vendored", "ex/app/vendor/vlib", "use of vendored package not allowed",
       "ex/vendored/v.go:3:8"},
      {"ex/app/inner", "ex/app/vendor/vlib", "ex/app/vendor/vlib must be imported as vlib",
       "ex/app/inner/i.go:3:8"},
      {"ex/program", "ex/tool", "import \"ex/tool\" is a program, not an importable package",
       "ex/program/p.go:3:8"},
      {"ex/loc", "", "local import \"./rel\" in non-local package", "ex/loc/l.go:3:8"},
      {"ex/two", "ex/lib/internal/priv", "use of internal package ex/lib/internal/priv not allowed",
       "ex/two/t.go:4:8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Package* p = List(c.path);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Error, nullptr);
    EXPECT_EQ(p->Error->Err, c.err);
    EXPECT_EQ(p->Error->ImportStack, Strings{c.path});
    EXPECT_EQ(p->Error->Pos, "gopath/src/" + std::string(c.pos));
    EXPECT_TRUE(p->Incomplete);
    EXPECT_FALSE(p->DepsErrors.has_value());
    const std::string dep = *c.dep ? c.dep : "_" + Sub("gopath/src/ex/loc/rel");
    const Strings deps = *p->Deps.Paths();
    EXPECT_NE(std::find(deps.begin(), deps.end(), dep), deps.end());
  }
  // An importer of such a package sees the error among its dependencies'
  // (in a new run: listed itself already, the error keeps its shorter chain).
  Start(s);
  Package* top = List("ex/top");
  EXPECT_EQ(top->Error, nullptr);
  EXPECT_TRUE(top->Incomplete);
  ASSERT_TRUE(top->DepsErrors.has_value());
  ASSERT_EQ(top->DepsErrors->size(), 1u);
  EXPECT_EQ(top->DepsErrors->front()->ImportStack, (Strings{"ex/top", "ex/internal"}));
  EXPECT_EQ(top->DepsErrors->front()->Pos, "gopath/src/ex/internal/i.go:4:8");
}

// From release 21 an invalid import path is no syntax error: the package's
// error is "FILE:LINE:COL: invalid import path: PATH", whose chain ends at
// the importer; a file with other syntax errors keeps the parser's texts.
TEST_F(LoadTest, InvalidImportPathFromRelease21) {
  Write("gopath/src/ex/bad/a.go", GoFile("bad", {"fmt", "bad path", "p q"}));
  Write("gopath/src/ex/syntax/a.go", GoFile("syntax", {"bad path"}) + "import (\n");
  Write("gopath/src/ex/top/t.go", GoFile("top", {"ex/bad"}));
  Settings s = Run().settings;
  s.release = 21;
  Start(s);
  Package* bad = List("ex/bad");
  ASSERT_NE(bad->Error, nullptr);
  const std::string want = Sub("gopath/src/ex/bad/a.go") + ":4:8: invalid import path: bad path";
  EXPECT_EQ(bad->Error->Err, want);
  EXPECT_EQ(bad->Error->Message(), want);  // no chain, no position of its own
  EXPECT_TRUE(bad->Error->ImportStack.empty());
  EXPECT_TRUE(bad->Incomplete);
  Package* syntax = List("ex/syntax");
  ASSERT_NE(syntax->Error, nullptr);
  EXPECT_EQ(syntax->Error->Err.find("\ngopath/src/ex/syntax/a.go:3:8: invalid import path: \"bad path\""),
            0u);
  // In a new run, reached first as an import: the chain is the importer's.
  Start(s);
  Package* top = List("ex/top");
  ASSERT_TRUE(top->DepsErrors.has_value());
  const PackageError& e = *top->DepsErrors->front();
  EXPECT_EQ(e.ImportStack, Strings{"ex/top"});
  EXPECT_EQ(e.Pos, "gopath/src/ex/top/t.go:3:8");
  EXPECT_EQ(e.Err, want);
  // Listed itself later, the shorter chain replaces it.
  EXPECT_TRUE(List("ex/bad")->Error->ImportStack.empty());
}

// A dependency reached both as the shared record (through an import that
// may use it) and as a copy carrying this importer's error: whichever comes
// first in import order, the copy with the error is the one among the
// dependencies.
TEST_F(LoadTest, DependencyReachedTwiceKeepsTheRecordWithTheError) {
  Write("gopath/src/ex/lib/internal/priv/p.go", GoFile("priv"));
  Write("gopath/src/ex/lib/a/a.go", GoFile("a", {"ex/lib/internal/priv"}));
  Write("gopath/src/ex/lib/z/z.go", GoFile("z", {"ex/lib/internal/priv"}));
  Write("gopath/src/ex/m1/m.go", GoFile("m1", {"ex/lib/a", "ex/lib/internal/priv"}));
  Write("gopath/src/ex/m2/m.go", GoFile("m2", {"ex/lib/internal/priv", "ex/lib/z"}));
  struct Case { const char* path; Strings deps; } cases[] = {
      {"ex/m1", {"ex/lib/a", "ex/lib/internal/priv"}},
      {"ex/m2", {"ex/lib/internal/priv", "ex/lib/z"}},
  };
  for (Case& c : cases) {
    Package* m = List(c.path);
    ASSERT_NE(m, nullptr);
    for (const char* implicit : {"internal/abi", "runtime", "runtime/internal/sys", "unsafe"}) {
      c.deps.push_back(implicit);
    }
    EXPECT_EQ(*m->Deps.Paths(), c.deps) << c.path;
    ASSERT_TRUE(m->DepsErrors.has_value()) << c.path;
    ASSERT_EQ(m->DepsErrors->size(), 1u) << c.path;
    EXPECT_EQ(m->DepsErrors->front()->Err, "use of internal package not allowed") << c.path;
  }
  EXPECT_FALSE(List("ex/lib/a")->DepsErrors.has_value());
}

TEST_F(LoadTest, StandardInternalPackagesAreClosedToOtherTrees) {
  Write("gopath/src/ex/user/user.go", GoFile("user", {"internal/abi"}));
  Package* user = List("ex/user");
  ASSERT_TRUE(user->DepsErrors.has_value());
  ASSERT_EQ(user->DepsErrors->size(), 1u);
  const PackageError& e = *user->DepsErrors->front();
  EXPECT_EQ(e.Message(), "gopath/src/ex/user/user.go:3:8: use of internal package not allowed");
  EXPECT_EQ(e.ImportStack, (Strings{"ex/user", "internal/abi"}));
  // runtime, in GOROOT, imports it freely.
  EXPECT_FALSE(List("runtime")->DepsErrors.has_value());
}

TEST_F(LoadTest, ChecksAfterLoadingKeepTheDependencies) {
  Write("gopath/src/ex/csrc/a.go", GoFile("csrc", {"ex/lib"}));
  Write("gopath/src/ex/csrc/x.c", "");
  Write("gopath/src/ex/csrc/y.c", "");
  Write("gopath/src/ex/files/a.go", GoFile("files", {"ex/lib"}));
  Write("gopath/src/ex/files/A.go", GoFile("files"));
  struct Case { const char* path; const char* err; } cases[] = {
      {"ex/csrc", "C source files not allowed when not using cgo or SWIG: x.c y.c"},
      {"ex/files", "case-insensitive file name collision: \"A.go\" and \"a.go\""},
  };
  for (const auto& c : cases) {
    Package* p = List(c.path);
    ASSERT_NE(p->Error, nullptr) << c.path;
    EXPECT_EQ(p->Error->Err, c.err) << c.path;
    EXPECT_EQ(p->Error->ImportStack, Strings{c.path});
    EXPECT_FALSE(p->Incomplete) << c.path;
    ASSERT_TRUE(p->Deps.has_value()) << c.path;
    EXPECT_EQ(p->Deps.path(0), "ex/lib") << c.path;
    // Its imports were loaded: a later listing is no cycle.
    EXPECT_FALSE(List(c.path)->Incomplete) << c.path;
  }
}

TEST_F(LoadTest, CaseInsensitiveImportCollision) {
  Write("gopath/src/ex/Fold/f.go", GoFile("fold"));
  Write("gopath/src/ex/fold/f.go", GoFile("fold"));
  Write("gopath/src/ex/both/b.go", GoFile("both", {"ex/Fold", "ex/fold"}));
  Package* both = List("ex/both");
  ASSERT_TRUE(both->DepsErrors.has_value());
  ASSERT_EQ(both->DepsErrors->size(), 1u);
  EXPECT_EQ(both->DepsErrors->front()->Err,
            "case-insensitive import collision: \"ex/fold\" and \"ex/Fold\"");
  EXPECT_EQ(List("ex/Fold")->Error, nullptr);
}

TEST_F(LoadTest, LocalDirectories) {
  Write("outside/p/p.go", GoFile("p"));
  Reinit(Sub("gopath/src/ex"));
  // In a tree: listed under its import path, the same record.
  Package* lib = List("ex/lib");
  EXPECT_EQ(List("./lib"), lib);
  EXPECT_EQ(List("../ex/lib/"), lib);
  EXPECT_FALSE(lib->local);
  // Outside every tree.
  Package* out = List("../../../outside/p");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->ImportPath, "_" + Sub("outside/p"));
  EXPECT_EQ(out->Dir, Sub("outside/p"));
  EXPECT_EQ(out->Root, "");
  EXPECT_TRUE(out->local);
  EXPECT_EQ(out->Error, nullptr);
  // In a later tree, shadowed by an earlier one.
  Reinit(Sub("gopath2/src/ex"));
  Package* shadowed = List("./lib");
  EXPECT_EQ(shadowed->ImportPath, "_" + Sub("gopath2/src/ex/lib"));
  EXPECT_EQ(shadowed->ConflictDir, Sub("gopath/src/ex/lib"));
  EXPECT_EQ(shadowed->Root, "");
  EXPECT_EQ(List("./only2")->ImportPath, "ex/only2");
  // The empty path is the working directory.
  Reinit(Sub("gopath/src/ex/lib"));
  EXPECT_EQ(List("")->ImportPath, "ex/lib");
}

TEST_F(LoadTest, NamedGoFiles) {
  Write("gopath/src/ex/app/extra.go", GoFile("app", {"vlib", "fmt"}));
  Reinit(Sub("gopath/src/ex/app"));
  Package* p = List("extra.go");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ImportPath, "command-line-arguments");
  EXPECT_TRUE(p->cmdline);
  EXPECT_EQ(p->Error, nullptr);
  EXPECT_TRUE(p->Stale);
  EXPECT_EQ(p->StaleReason, "files named on command line");
  EXPECT_EQ(p->Target, "");
  EXPECT_EQ(*p->GoFiles, Strings{"extra.go"});
  // Vendor resolution still applies to its imports.
  EXPECT_EQ(*p->Imports, (Strings{"fmt", "ex/app/vendor/vlib"}));
  EXPECT_NE(List("extra.go"), p);  // never cached
  EXPECT_EXIT(List("nofile.go"), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} stat nofile.go: no such file or directory\n$");
  tmp_.Mkdir("gopath/src/ex/app/dir.go");
  EXPECT_EXIT(List("dir.go"), ::testing::ExitedWithCode(1), "dir.go is a directory, should be a Go file");
}

// From release 14 on, a name ending in ".go" is a Go file only when it is an
// existing file that is no directory; anything else is a package path.
TEST_F(LoadTest, NamesEndingInGoAreFilesOnlyWhenTheyAre) {
  Write("gopath/src/ex/nats.go/nats.go", GoFile("nats"));
  Write("gopath/src/ex/user/user.go", GoFile("user", {"ex/nats.go"}));
  Write("work/file.go", GoFile("main"));
  Write("work/ex/nats.go", GoFile("shadow"));  // a file under the package's path
  Settings s = Run().settings;
  s.release = 14;
  s.cwd = Sub("work");
  Start(s);
  Package* none = List("ex/none.go");  // no such file: a path, and no package
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->ImportPath, "ex/none.go");
  ASSERT_NE(none->Error, nullptr);
  EXPECT_NE(none->Error->Message().find("cannot find package \"ex/none.go\""), std::string::npos);
  Package* user = List("ex/user");
  EXPECT_EQ(user->Error, nullptr);
  EXPECT_EQ(*user->Deps.Paths(),
            (Strings{"ex/nats.go", "internal/abi", "runtime", "runtime/internal/sys", "unsafe"}));
  EXPECT_FALSE(user->Incomplete);
  // The directory's own listing, from a working directory without the name.
  s.cwd = Sub("goroot");
  Start(s);
  Package* dir = List("ex/nats.go");
  EXPECT_EQ(dir->Error, nullptr);
  EXPECT_EQ(dir->Name, "nats");
  EXPECT_EQ(dir->Dir, Sub("gopath/src/ex/nats.go"));
  // An existing file still names a file, relative or absolute.
  s.cwd = Sub("work");
  Start(s);
  EXPECT_EQ(List("ex/nats.go")->ImportPath, "command-line-arguments");
  EXPECT_EQ(List(Sub("work/file.go"))->ImportPath, "command-line-arguments");
}

TEST_F(LoadTest, Patterns) {
  Write("gopath/src/ex/app/sub/s.go", GoFile("sub"));
  std::vector<PackagePublic*> pkgs = PackagesAndErrors(Run(), {"ex/app/..."});
  ASSERT_EQ(pkgs.size(), 2u);  // the vendored package is left out
  EXPECT_EQ(pkgs[0]->ImportPath, "ex/app");
  EXPECT_EQ(pkgs[1]->ImportPath, "ex/app/sub");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PackagesAndErrors(Run(), {"zz/..."}).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: \"zz/...\" matched no packages\n");
  std::vector<PackagePublic*> std_pkgs = PackagesAndErrors(Run(), {"std"});
  ASSERT_FALSE(std_pkgs.empty());
  EXPECT_EQ(std_pkgs[0]->ImportPath, "badstd");
}

// The same with many imports met before the two ways to the record (imports
// are taken in sorted order), so that the dependencies gathered so far far
// outnumber each import's own.
TEST_F(LoadTest, ManyImportsKeepTheRecordWithTheError) {
  Write("gopath/src/ex/lib/internal/priv/p.go", GoFile("priv"));
  Write("gopath/src/ex/lib/a/a.go", GoFile("a", {"ex/lib/internal/priv"}));
  Strings imports, want;
  for (int i = 0; i < 300; ++i) {
    std::string path = "aa/p" + std::to_string(i);
    Write("gopath/src/" + path + "/p.go", GoFile("p"));
    imports.push_back(path);
  }
  want = imports;
  for (const char* path : {"ex/lib/a", "ex/lib/internal/priv"}) {
    imports.push_back(path);
    want.push_back(path);
  }
  for (const char* implicit : {"internal/abi", "runtime", "runtime/internal/sys", "unsafe"}) {
    want.push_back(implicit);
  }
  std::sort(want.begin(), want.end());
  Write("gopath/src/ex/m/m.go", GoFile("m", imports));
  Package* m = List("ex/m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(*m->Deps.Paths(), want);
  ASSERT_TRUE(m->DepsErrors.has_value());
  ASSERT_EQ(m->DepsErrors->size(), 1u);
  EXPECT_EQ(m->DepsErrors->front()->Err, "use of internal package not allowed");
}

TEST_F(LoadTest, LongImportChainsDoNotExhaustTheStack) {
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    Strings imports;
    if (i + 1 < n) imports.push_back("chain/p" + std::to_string(i + 1));
    Write("gopath/src/chain/p" + std::to_string(i) + "/p.go", GoFile("p", imports));
  }
  Package* head = List("chain/p0");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Error, nullptr);
  EXPECT_FALSE(head->Incomplete);
  EXPECT_EQ(head->Deps.size(), static_cast<size_t>(n - 1 + 4));  // + runtime and its closure
}

// Callers act on the kind of a listing error, never on its text.
TEST_F(LoadTest, DirectoriesWithoutGoFilesHaveTheirErrorKind) {
  Write("gopath/src/ex/nogo/doc.txt", "");
  Write("gopath/src/ex/tagged/x.go", "// +build ignore\n\npackage x\n");
  Write("gopath/src/ex/two/a.go", GoFile("a"));
  Write("gopath/src/ex/two/b.go", GoFile("b"));
  struct Case {
    const char* path;
    const char* text;
    PackageError::Kind kind;
  } cases[] = {
      {"ex/nogo", "no Go files in ", PackageError::Kind::kNoGoFiles},
      {"ex/tagged", "build constraints exclude all Go files in ", PackageError::Kind::kNoGoFiles},
      {"ex/two", "found packages a (a.go) and b (b.go) in ", PackageError::Kind::kOther},
      {"ex/missing", "cannot find package \"ex/missing\" in any of:", PackageError::Kind::kOther},
  };
  for (const Case& c : cases) {
    Package* p = List(c.path);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Error, nullptr) << c.path;
    EXPECT_EQ(p->Error->Err.rfind(c.text, 0), 0u) << p->Error->Err;
    EXPECT_EQ(p->Error->kind, c.kind) << c.path;
  }
}

using LoadDeathTest = LoadTest;

// The staleness evaluation only reports the missing tool; the listing ends
// the run with its message alone and status 2, also with output pending.
TEST_F(LoadDeathTest, MissingCompilerEndsTheRunWithStatusTwo) {
  ASSERT_EQ(std::remove(Sub("goroot/pkg/tool/linux_amd64/compile").c_str()), 0);
  // An installed ex/lib without stale dependencies (the implicit runtime and
  // its closure installed too) needs the compiler's date.
  Write("goroot/src/runtime/internal/sys/zversion.go", GoFile("sys"));
  for (const char* target : {"goroot/pkg/linux_amd64/runtime.a", "goroot/pkg/linux_amd64/internal/abi.a",
                             "goroot/pkg/linux_amd64/runtime/internal/sys.a",
                             "gopath/pkg/linux_amd64/ex/lib.a"}) {
    Write(target, "not an archive");
  }
  EXPECT_EXIT(
      {
        fputs("pending", stdout);
        List("ex/lib");
      },
      testing::ExitedWithCode(2), "^go tool: no such tool \"compile\"\n$");
}

}  // namespace
}  // namespace load
