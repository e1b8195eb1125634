#include "pkg/util/internal/load/stale.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "pkg/util/internal/load/buildid.h"
#include "pkg/util/internal/load/context.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

using List = std::vector<std::string>;

// Modification times used by the fixtures: sources and tools are older
// than targets unless a case says otherwise.
constexpr time_t kOld = 1000000000, kTargetTime = kOld + 100, kNew = kOld + 200;

// ASSERT_EQ needs a function returning void and leaves only this helper when it fails; the calling
// test goes on. Call this after the last write to a file, since writing moves the time to the
// present.
void SetMtime(const std::string& path, time_t sec, long nsec = 0) {
  struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The header and the "build id" line are what the reader of recorded identifiers looks for; an
// archive made with the package's own build_id passes rule 9, one made with another id fails it.
std::string Archive(const std::string& id) {
  return "!<arch>\n__.PKGDEF 0 0 0 644 10 `\ngo object linux amd64 go1.9\nbuild id \"" + id + "\"\n";
}

// A minimal ELF64 executable whose only content is a Go build-identifier
// note in a PT_NOTE segment.
std::string ElfWithNote(const std::string& id) {
  // Writes v in little-endian order at off, growing the buffer with zeros when the field lies past
  // its end. Passing b.size() as the offset therefore appends: width 4 and v 5 add the bytes 05 00
  // 00 00.
  auto put = [](std::string* b, size_t off, size_t width, uint64_t v) {
    if (b->size() < off + width) b->resize(off + width, '\0');
    for (size_t i = 0; i < width; i++) (*b)[off + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be taken
  // into the escape.
  std::string b("\x7f" "ELF\x02\x01\x01", 7);
  put(&b, 32, 8, 64);  // e_phoff
  put(&b, 54, 2, 56);  // e_phentsize
  put(&b, 56, 2, 1);   // e_phnum
  // The last field written ends at byte 58; padding to 64 completes the ELF header, so the program
  // header starts where e_phoff says.
  b.resize(64, '\0');
  std::string desc = id;
  // Note descriptors are padded to four bytes, while the size field below keeps the unpadded
  // length. For "other", 5 bytes become 8, and note_size is 12 + 4 + 8 = 24.
  desc.resize((desc.size() + 3) / 4 * 4, '\0');
  const size_t note_size = 12 + 4 + desc.size();
  put(&b, 64, 4, 4);             // PT_NOTE
  // The note follows the 64-byte file header and the single 56-byte program header, so it starts
  // at byte 120.
  put(&b, 64 + 8, 8, 64 + 56);   // p_offset
  put(&b, 64 + 32, 8, note_size);
  put(&b, 64 + 48, 8, 4);
  b.resize(64 + 56, '\0');
  // The three words of the note header come in fixed order: name size, descriptor size, type. The
  // name "Go" with its two zero bytes fills the 4 bytes announced here.
  put(&b, b.size(), 4, 4);
  put(&b, b.size(), 4, id.size());
  put(&b, b.size(), 4, 4);
  return b + std::string("Go\0\0", 4) + desc;
}

// Package records live for the whole test program, like the loader's: the
// staleness memo is keyed by record, so an address must never be reused.
Package* NewPackage() {
  // Growing a deque at its end leaves existing elements in place, so the pointers handed out stay
  // valid. The deque itself is never deleted, so no record is destroyed at exit.
  static auto* store = new std::deque<Package>;
  return &store->emplace_back();
}

// A fake GOROOT with the compiler and linker tools and a GOPATH tree, in a
// fresh directory, with a run context of its own (made at first use, so a
// case may change the settings before).
struct World {
  testutil::TempDir dir;
  Settings s;
  // Declared last so that it is destroyed first, before the settings and the directory it was made
  // for.
  std::unique_ptr<RunContext> run;

  RunContext& Run() {
    // Later calls return the same context, which is what lets a test observe the memo across
    // several listings.
    if (!run) run = std::make_unique<RunContext>(s);
    return *run;
  }

  // Without tools the directory still exists but is empty, so looking up a tool gives ENOENT, the
  // case that ends in a NoSuchToolError.
  explicit World(bool tools = true) {
    s.goroot = dir.Sub("goroot");
    s.gopath = {dir.Sub("gp")};
    testutil::MakeDirs(s.goroot + "/pkg/tool/linux_amd64");
    if (tools) {
      for (const char* tool : {"compile", "link"}) {
        std::string path = Tool(tool);
        testutil::WriteFile(path, "tool");
        SetMtime(path, kOld);
      }
    }
  }

  std::string Tool(const std::string& name) const { return s.goroot + "/pkg/tool/linux_amd64/" + name; }

  // An up-to-date package of `root` (GOPATH's tree by default) with one Go
  // file and an installed archive recording its build identifier.
  Package* Pkg(const std::string& import_path, std::string root = "") {
    if (root.empty()) root = s.gopath[0];
    Package* p = NewPackage();
    p->ImportPath = import_path;
    p->Name = import_path.substr(import_path.rfind('/') + 1);
    p->Root = root;
    p->Dir = root + "/src/" + import_path;
    p->Goroot = p->Standard = root == s.goroot;
    p->GoFiles = List{"a.go"};
    p->Imports = List{};
    p->build_id = "ID-" + import_path;
    testutil::WriteFile(p->Dir + "/a.go", "package " + p->Name + "\n");
    SetMtime(p->Dir + "/a.go", kOld);
    p->target = p->Target = root + "/pkg/linux_amd64/" + import_path + ".a";
    testutil::WriteFile(p->target, Archive(p->build_id));
    SetMtime(p->target, kTargetTime);
    return p;
  }

  // Makes `dep` an import (and dependency) of `p`.
  static void Import(Package* p, Package* dep) {
    p->imports.push_back(dep);
    p->Deps.push_back(dep);
    p->Imports->push_back(dep->ImportPath);
  }
};

// The rules test only whether an error is set, so its text does not matter here.
PackageErrorPtr SomeError() {
  auto e = std::make_shared<PackageError>();
  e->Err = "no Go files in somewhere";
  return e;
}

// One case per rule: a fixture, its changes, and the answer.
struct RuleCase {
  const char* name;
  // Runs before the world's context is made, so nothing the context remembers can predate the
  // changes to files, times or settings.
  std::function<void(World&, Package*)> setup;
  bool stale;
  std::string reason;  // "$T" stands for the package's target
};

TEST(StaleTest, TheSixteenRules) {
  const RuleCase cases[] = {
      {"1 unsafe, even with an error",
       [](World& w, Package* p) {
         p->ImportPath = "unsafe";
         p->Goroot = p->Standard = true;
         p->Error = SomeError();
       },
       false, "builtin package"},
      {"2 own error", [](World&, Package* p) { p->Error = SomeError(); }, true, "errors loading package"},
      {"2 error before a reason set at loading",
       [](World&, Package* p) {
         p->Stale = true;
         p->StaleReason = "files named on command line";
         // Rule 2 is tried before the check for an already stale package, so this error replaces
         // the reason set above.
         p->Error = SomeError();
       },
       true, "errors loading package"},
      {"3 marked stale at loading",
       [](World&, Package* p) {
         p->Stale = true;
         p->StaleReason = "missing zversion.go";
       },
       true, "missing zversion.go"},
      {"4 binary-only without target",
       [](World&, Package* p) {
         p->BinaryOnly = true;
         p->target.clear();
       },
       true, "no source code for package, but no install target"},
      {"5 binary-only, target missing",
       [](World&, Package* p) {
         p->BinaryOnly = true;
         p->target += ".missing";
       },
       true, "no source code for package, but cannot access install target: stat $T: no such file or directory"},
      {"5 binary-only, target below a file",
       [](World&, Package* p) {
         p->BinaryOnly = true;
         // The target is a regular file, so a path below it fails with ENOTDIR instead of the
         // ENOENT of the previous case.
         p->target += "/x.a";
       },
       true, "no source code for package, but cannot access install target: stat $T: not a directory"},
      {"6 binary-only with target, newer sources ignored",
       [](World&, Package* p) {
         p->BinaryOnly = true;
         SetMtime(p->Dir + "/a.go", kNew);
       },
       false, "no source code for package"},
      {"7 no install target", [](World&, Package* p) { p->target.clear(); }, true, "no install target"},
      {"7 the internal target decides", [](World&, Package* p) { p->Target.clear(); }, false, ""},
      {"8 target missing", [](World&, Package* p) { p->target += ".missing"; }, true,
       "cannot stat install target"},
      {"9 recorded identifier differs",
       [](World&, Package* p) { testutil::WriteFile(p->target, Archive("other")); }, true, "build ID mismatch"},
      {"9 archive without identifier line",
       [](World&, Package* p) { testutil::WriteFile(p->target, "!<arch>\n__.PKGDEF\ngo object x\n\n"); },
       true, "build ID mismatch"},
      {"9 a target that is no package archive is not compared",
       [](World&, Package* p) {
         testutil::WriteFile(p->target, "not an archive\n");
         // The write above set the current time; restoring the fixed one keeps the target's age
         // the same as in the other cases.
         SetMtime(p->target, kTargetTime);
       },
       false, ""},
      {"9 unreadable archive is not compared",
       [](World&, Package* p) {
         p->target = p->Dir + "/installed.a";
         // A directory can be examined but not read as a file, so rule 8 passes and no identifier
         // is available to compare.
         testutil::MakeDirs(p->target);
         SetMtime(p->target, kTargetTime);
       },
       false, ""},
      {"9 command whose executable records another identifier",
       [](World&, Package* p) {
         p->Name = "main";
         testutil::WriteFile(p->target, ElfWithNote("other"));
       },
       true, "build ID mismatch"},
      {"9 command whose executable records its identifier",
       [](World&, Package* p) {
         p->Name = "main";
         testutil::WriteFile(p->target, ElfWithNote(p->build_id));
         SetMtime(p->target, kTargetTime);
       },
       false, ""},
      {"10 stale dependency",
       [](World& w, Package* p) {
         Package* d = w.Pkg("ex/dep");
         d->target.clear();
         World::Import(p, d);
       },
       true, "stale dependency"},
      {"10 before 11 for a standard package",
       [](World& w, Package* p) {
         p->Standard = p->Goroot = true;
         Package* d = w.Pkg("ex/dep");
         d->Error = SomeError();
         World::Import(p, d);
       },
       true, "stale dependency"},
      {"11 standard package with newer sources",
       [](World&, Package* p) {
         p->Standard = true;
         SetMtime(p->Dir + "/a.go", kNew);
       },
       false, "standard package in Go release distribution"},
      {"12 dependency target newer",
       [](World& w, Package* p) {
         Package* d = w.Pkg("strings", w.s.goroot);
         // The dependency is standard, so rule 11 keeps it from being stale itself. Otherwise rule
         // 10 could answer before rule 12 is reached.
         SetMtime(d->target, kNew);
         World::Import(p, d);
       },
       true, "newer dependency"},
      {"12 dependency target by one nanosecond",
       [](World& w, Package* p) {
         Package* d = w.Pkg("strings", w.s.goroot);
         SetMtime(d->target, kTargetTime, 1);
         World::Import(p, d);
       },
       true, "newer dependency"},
      {"12 dependency target as old",
       [](World& w, Package* p) { World::Import(p, w.Pkg("strings", w.s.goroot)); }, false, ""},
      {"12 dependency target that cannot be examined",
       [](World& w, Package* p) {
         Package* d = w.Pkg("unsafe", w.s.goroot);
         d->target += ".missing";  // "unsafe" is never stale itself
         World::Import(p, d);
       },
       true, "newer dependency"},
      {"12 dependency without target is passed over",
       [](World& w, Package* p) {
         Package* d = w.Pkg("unsafe", w.s.goroot);
         d->target.clear();
         World::Import(p, d);
       },
       false, ""},
      {"13 newer compiler", [](World& w, Package*) { SetMtime(w.Tool("compile"), kNew); }, true, "newer compiler"},
      {"13 compiler not consulted for GOROOT",
       [](World& w, Package* p) {
         // Only Root changes; Standard stays false, so rule 11 does not apply and the comparison
         // of Root with GOROOT is what skips the compiler.
         p->Root = w.s.goroot;
         SetMtime(w.Tool("compile"), kNew);
       },
       false, ""},
      {"14 newer linker for a command",
       [](World& w, Package* p) {
         p->Name = "main";
         testutil::WriteFile(p->target, "#!/bin/sh\n");  // not ELF: no recorded identifier
         SetMtime(p->target, kTargetTime);
         // The compiler keeps its old time, so rule 13 passes and the linker is the first thing
         // found newer.
         SetMtime(w.Tool("link"), kNew);
       },
       true, "newer linker"},
      {"14 linker not consulted for an archive",
       [](World& w, Package*) { SetMtime(w.Tool("link"), kNew); }, false, ""},
      {"15 newer Go file by one nanosecond",
       [](World&, Package* p) { SetMtime(p->Dir + "/a.go", kTargetTime, 1); }, true, "newer source file"},
      {"15 Go file as old as the target",
       [](World&, Package* p) { SetMtime(p->Dir + "/a.go", kTargetTime); }, false, ""},
      {"15 missing header", [](World&, Package* p) { p->HFiles = List{"gone.h"}; }, true, "newer source file"},
      {"15 newer object file, last list",
       [](World&, Package* p) {
         p->SysoFiles = List{"x.syso"};
         testutil::WriteFile(p->Dir + "/x.syso", "");
         SetMtime(p->Dir + "/x.syso", kNew);
       },
       true, "newer source file"},
      {"15 test files do not count",
       [](World&, Package* p) {
         p->TestGoFiles = List{"a_test.go"};
         testutil::WriteFile(p->Dir + "/a_test.go", "");
         SetMtime(p->Dir + "/a_test.go", kNew);
       },
       false, ""},
      {"16 up to date", [](World&, Package*) {}, false, ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Package* p = w.Pkg("ex/a");
    c.setup(w, p);
    ComputeStale(w.Run(), p);
    std::string reason = c.reason;
    // Expanded only after the setup has run, because a setup may change the target that the
    // message names.
    if (size_t at = reason.find("$T"); at != std::string::npos) reason.replace(at, 2, p->target);
    EXPECT_EQ(p->Stale, c.stale);
    EXPECT_EQ(p->StaleReason, reason);
  }
}

TEST(StaleTest, StaleReasonIsKeptForTheRun) {
  World w;
  Package* p = w.Pkg("ex/a");
  const std::string target = p->target;
  p->target.clear();
  ComputeStale(w.Run(), p);
  EXPECT_EQ(p->StaleReason, "no install target");
  // The second listing stops at the check of the Stale flag and never looks at the restored
  // target.
  p->target = target;  // would be up to date now
  ComputeStale(w.Run(), p);
  EXPECT_TRUE(p->Stale);
  EXPECT_EQ(p->StaleReason, "no install target");
}

// A package found up to date is not evaluated at full cost again, yet a
// dependency that turns stale later (it gained an error) still shows.
TEST(StaleTest, LaterListingSeesADependencyTurnStale) {
  World w;
  Package* a = w.Pkg("ex/a");
  Package* b = w.Pkg("ex/b");
  Package* c = w.Pkg("ex/c");
  World::Import(a, b);
  World::Import(b, c);
  a->Deps.push_back(c);
  ComputeStale(w.Run(), a);
  EXPECT_FALSE(a->Stale);
  EXPECT_FALSE(b->Stale);

  c->Error = SomeError();
  ++w.Run().stale.errors;  // as the loader counts every error it makes
  ComputeStale(w.Run(), a);
  EXPECT_EQ(c->StaleReason, "errors loading package");
  EXPECT_EQ(b->StaleReason, "stale dependency");
  EXPECT_EQ(a->StaleReason, "stale dependency");

  // Unrelated packages evaluated earlier are unaffected.
  Package* d = w.Pkg("ex/d");
  ComputeStale(w.Run(), d);
  ComputeStale(w.Run(), d);
  EXPECT_FALSE(d->Stale);
}

TEST(StaleTest, ImportCycleEndsAndIsSeenOnTheNextListing) {
  World w;
  Package* a = w.Pkg("ex/a");
  Package* b = w.Pkg("ex/b");
  World::Import(a, b);
  World::Import(b, a);
  // The walk reaches b while a is still on the stack, notes that a's flag was seen early, and
  // settles b as not stale.
  a->Error = std::make_shared<PackageError>();
  a->Error->Err = "import cycle not allowed";
  a->Error->IsImportCycle = true;
  ComputeStale(w.Run(), a);
  EXPECT_EQ(a->StaleReason, "errors loading package");
  // b was evaluated first, while a was not yet marked.
  EXPECT_FALSE(b->Stale);
  // Marking a counted as a flip because its flag had been seen early. b had settled at the earlier
  // count, so this listing makes it check its dependencies again.
  ComputeStale(w.Run(), a);
  EXPECT_EQ(b->StaleReason, "stale dependency");
}

TEST(StaleTest, DeepImportChainDoesNotExhaustTheStack) {
  World w;
  std::vector<Package*> chain;
  for (int i = 0; i < 200000; i++) {
    Package* p = NewPackage();
    p->ImportPath = "ex/p" + std::to_string(i);
    if (!chain.empty()) {
      p->imports.push_back(chain.back());
      p->Deps.push_back(chain.back());
    }
    chain.push_back(p);
  }
  ComputeStale(w.Run(), chain.back());
  EXPECT_EQ(chain.front()->StaleReason, "no install target");
  EXPECT_EQ(chain.back()->StaleReason, "no install target");
}

// The error of a missing tool names it; the listing turns it into the end
// of the run (see listing_test).
void ExpectMissingTool(const lumbra::ErrorPtr& err, const std::string& tool) {
  // Casting a null pointer gives null, so a run that returned no error fails the next check with
  // "no error" instead of crashing.
  auto* missing = dynamic_cast<const NoSuchToolError*>(err.get());
  ASSERT_NE(missing, nullptr) << (err ? err->Message() : "no error");
  EXPECT_EQ(missing->tool(), tool);
  EXPECT_EQ(missing->Message(), "go tool: no such tool \"" + tool + "\"");
}

TEST(StaleTest, MissingToolIsReportedAsItsOwnError) {
  {
    World w(/*tools=*/false);
    Package* p = w.Pkg("ex/a");
    ExpectMissingTool(ComputeStale(w.Run(), p), "compile");
  }
  {
    World w(/*tools=*/false);
    // An empty file is enough, since only its status is examined. With the compiler present and
    // old, rule 13 passes and a command goes on to need the linker.
    testutil::WriteFile(w.Tool("compile"), "");
    SetMtime(w.Tool("compile"), kOld);
    Package* p = w.Pkg("ex/cmd");
    p->Name = "main";
    testutil::WriteFile(p->target, "not elf");
    SetMtime(p->target, kTargetTime);
    ExpectMissingTool(ComputeStale(w.Run(), p), "link");
  }
  {
    // Packages of GOROOT never need the tools.
    World w(/*tools=*/false);
    Package* p = w.Pkg("fmt", w.s.goroot);
    // Left standard, the package would stop at rule 11 and never reach the test of Root that this
    // case is about.
    p->Standard = false;
    EXPECT_EQ(ComputeStale(w.Run(), p), nullptr);
    EXPECT_EQ(p->StaleReason, "");
  }
}

TEST(StaleTest, ReasonsSetAtLoading) {
  World w;
  Package* cmd = NewPackage();
  cmd->ImportPath = "command-line-arguments";
  cmd->cmdline = true;
  InitStaleAtLoad(w.Run(), cmd);
  EXPECT_TRUE(cmd->Stale);
  EXPECT_EQ(cmd->StaleReason, "files named on command line");

  // The fixture writes only a.go, so zversion.go is absent.
  Package* sys = w.Pkg("runtime/internal/sys", w.s.goroot);
  InitStaleAtLoad(w.Run(), sys);
  EXPECT_TRUE(sys->Stale);
  EXPECT_EQ(sys->StaleReason, "missing zversion.go");
  // Taken after InitStaleAtLoad, which clears or fills the zversion content that the identifier
  // uses.
  const std::string without = ComputeBuildID(w.s, w.Run().build_ids, *sys);

  World w2;
  Package* sys2 = w2.Pkg("runtime/internal/sys", w2.s.goroot);
  testutil::WriteFile(sys2->Dir + "/zversion.go", "package sys\n");
  InitStaleAtLoad(w2.Run(), sys2);
  EXPECT_FALSE(sys2->Stale);
  EXPECT_NE(ComputeBuildID(w2.s, w2.Run().build_ids, *sys2), without);  // the content counts

  // Being in GOROOT is not enough: the import path must match exactly, so this package gets no
  // reason although it has no zversion.go either.
  Package* other = w2.Pkg("runtime/internal/atomic", w2.s.goroot);
  InitStaleAtLoad(w2.Run(), other);
  EXPECT_FALSE(other->Stale);
}

TEST(StaleDeathTest, UnreadableZversionEndsTheRun) {
  World w;
  Package* sys = w.Pkg("runtime/internal/sys", w.s.goroot);
  // A directory of that name passes the existence check but cannot be read, which leads to the
  // fatal error rather than to "missing zversion.go".
  testutil::MakeDirs(sys->Dir + "/zversion.go");
  // The call runs in a child process, so its exit does not end the test program. The pattern is
  // matched against the child's standard error, and the status is 1, unlike the 2 of a missing
  // tool.
  EXPECT_EXIT(InitStaleAtLoad(w.Run(), sys), testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} go: read " + sys->Dir + "/zversion.go: is a directory\n$");
}

}  // namespace
}  // namespace load

namespace load {
namespace {

// From release 20 the reasons follow the imports a build compiles against,
// are evaluated anew for each listing (a package with no Go files is not
// stale only while it is the one listed), and ignore the installed archives
// and tools, even an up-to-date archive or a missing compiler.
TEST(StaleTest, Release20FollowsTheBuildImportsAnewEachListing) {
  World w(/*tools=*/false);
  w.s.release = 20;
  Package* leaf = w.Pkg("ex/leaf");     // up to date by the older rules
  Package* tests = w.Pkg("ex/tests");   // only test files
  tests->GoFiles.reset();
  tests->TestGoFiles = List{"a_test.go"};
  Package* mid = w.Pkg("ex/mid");       // passes on the reason of its import
  Package* top = w.Pkg("ex/top");
  Package* other = w.Pkg("ex/other");  // in Deps, but no build import
  World::Import(mid, leaf);
  World::Import(top, tests);
  World::Import(top, mid);
  World::Import(top, other);
  for (Package* p : {leaf, tests, mid, top, other}) p->build_imports = p->imports;
  top->build_imports.pop_back();

  ASSERT_EQ(ComputeStale(w.Run(), tests), nullptr);
  EXPECT_FALSE(tests->Stale);
  EXPECT_EQ(tests->StaleReason, "");

  ASSERT_EQ(ComputeStale(w.Run(), top), nullptr);
  EXPECT_EQ(leaf->StaleReason, "build ID mismatch");
  EXPECT_TRUE(leaf->Stale);
  EXPECT_EQ(mid->StaleReason, "stale dependency: ex/leaf");
  EXPECT_TRUE(tests->Stale);
  EXPECT_EQ(tests->StaleReason, "build ID mismatch");
  // The first import that passes a reason on wins over an earlier one.
  EXPECT_EQ(top->StaleReason, "stale dependency: ex/leaf");
  EXPECT_FALSE(other->Stale);  // not reached through the build imports

  ASSERT_EQ(ComputeStale(w.Run(), tests), nullptr);
  EXPECT_FALSE(tests->Stale);
}

// From release 20 an answer found once is taken again by later listings
// only while no walk could give another: a package reaching an import cycle
// answers by where the walk entered the cycle, and one reaching a package
// without Go files by whether that package was the one listed last. Each
// step lists one package, then checks records as the walk must leave them.
TEST(StaleTest, Release20KeepsOnlyAnswersNoLaterListingChanges) {
  World w(/*tools=*/false);
  w.s.release = 20;
  Package* a = w.Pkg("ex/a");  // a and b import each other
  Package* b = w.Pkg("ex/b");
  Package* c = w.Pkg("ex/c");  // reaches the cycle through a
  Package* x = w.Pkg("ex/x");  // as c
  Package* r = w.Pkg("ex/r");  // reaches the cycle through b first, then x
  Package* tests = w.Pkg("ex/tests");  // only test files
  tests->GoFiles.reset();
  tests->TestGoFiles = List{"a_test.go"};
  Package* top = w.Pkg("ex/top");  // reaches tests
  Package* leaf = w.Pkg("ex/leaf");
  a->build_imports = {b};
  b->build_imports = {a};
  c->build_imports = {a};
  x->build_imports = {a};
  r->build_imports = {b, x};
  top->build_imports = {tests, leaf};

  struct Want {
    Package* p;
    bool stale;
    std::string reason;
  };
  struct Step {
    Package* listed;
    bool gain_error = false;  // the listed package gains an error first
    std::vector<Want> want;
  };
  const std::vector<Step> steps = {
      {c, false, {{b, true, "build ID mismatch"}, {a, true, "stale dependency: ex/b"},
                  {c, true, "stale dependency: ex/b"}}},
      {b, false, {{a, true, "build ID mismatch"}, {b, true, "stale dependency: ex/a"}}},
      {c, false, {{b, true, "build ID mismatch"}, {a, true, "stale dependency: ex/b"},
                  {c, true, "stale dependency: ex/b"}}},
      {x, false, {{x, true, "stale dependency: ex/b"}}},
      {r, false, {{a, true, "build ID mismatch"}, {b, true, "stale dependency: ex/a"},
                  {x, true, "stale dependency: ex/a"}, {r, true, "stale dependency: ex/a"}}},
      {x, false, {{a, true, "stale dependency: ex/b"}, {x, true, "stale dependency: ex/b"}}},
      {top, false, {{tests, true, "build ID mismatch"}, {leaf, true, "build ID mismatch"},
                    {top, true, "stale dependency: ex/tests"}}},
      {tests, false, {{tests, false, ""}}},
      {top, false, {{tests, true, "build ID mismatch"}, {top, true, "stale dependency: ex/tests"}}},
      {leaf, false, {{leaf, true, "build ID mismatch"}}},
      {tests, false, {{tests, false, ""}}},
      {tests, true, {{tests, true, "build ID mismatch"}}},
      {top, false, {{tests, true, "build ID mismatch"}, {top, true, "stale dependency: ex/tests"}}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ", listing " + step.listed->ImportPath);
    if (step.gain_error) {
      step.listed->Error = SomeError();
      ++w.Run().stale.errors;  // as the loader counts every error it makes
    }
    ASSERT_EQ(ComputeStale(w.Run(), step.listed), nullptr);
    for (const Want& want : step.want) {
      EXPECT_EQ(want.p->Stale, want.stale) << want.p->ImportPath;
      EXPECT_EQ(want.p->StaleReason, want.reason) << want.p->ImportPath;
    }
  }
}

}  // namespace
}  // namespace load
