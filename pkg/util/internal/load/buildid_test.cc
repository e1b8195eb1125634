#include "pkg/util/internal/load/buildid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/testutil/testutil.h"

namespace load {
namespace {

using List = std::vector<std::string>;

// The expected digests were computed with sha1sum over the lines spelled
// out beside each case.
TEST(BuildIDTest, DigestOfFilesSettingsAndDependencies) {
  BuildIdInputs in;
  Package b, fmt;
  b.ImportPath = "ex/b";
  b.build_id = "1111";
  fmt.ImportPath = "fmt";  // a dependency without an identifier

  Package all;
  all.ImportPath = "ex/a";
  all.GoFiles = List{"a.go", "b.go"};
  all.CgoFiles = List{"c.go"};
  all.CFiles = List{"x.c"};
  all.CXXFiles = List{"y.cc"};
  all.FFiles = List{"z.f"};
  all.MFiles = List{"m.m"};
  all.HFiles = List{"h.h"};
  all.SFiles = List{"s.s"};
  all.SysoFiles = List{"o.syso"};
  all.SwigFiles = List{"w.swig"};
  all.SwigCXXFiles = List{"v.swigcxx"};
  // Neither these nor the settings below matter on amd64.
  all.IgnoredGoFiles = List{"i.go"};
  all.TestGoFiles = List{"a_test.go"};
  all.XTestGoFiles = List{"x_test.go"};
  all.Deps = DepList({&b, &fmt});

  Package one;
  one.ImportPath = "ex/one";
  one.GoFiles = List{"a.go"};

  struct Case {
    const char* name;
    std::string goarch;
    const Package* p;
    const char* want;
  };
  const Case cases[] = {
      // "file a.go" ... "file v.swigcxx", "dep ex/b 1111", "dep fmt "
      {"every list in order, then deps", "amd64", &all, "583b107f796554d26f5931a2e12eb9d583fff3c8"},
      // "file a.go"
      {"amd64", "amd64", &one, "d99c339e2f0830f3d77470dedcb496019099f03f"},
      // The same: GOARM and GO386 enter only runtime/internal/sys's digest.
      {"arm", "arm", &one, "d99c339e2f0830f3d77470dedcb496019099f03f"},
      {"386", "386", &one, "d99c339e2f0830f3d77470dedcb496019099f03f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.goarch = c.goarch;
    s.goarm = "7";
    s.go386 = "387";
    EXPECT_EQ(ComputeBuildID(s, in, *c.p), c.want);
  }
}

// Thousands of dependencies and a line longer than any buffer: the digest
// is that of the whole text all the same.
TEST(BuildIDTest, DigestOfALongText) {
  BuildIdInputs in;
  std::vector<Package> deps(1001);
  Package p;
  p.ImportPath = "ex/many";
  p.GoFiles = List{"a.go"};
  for (size_t i = 0; i < deps.size(); i++) {
    char name[32];
    std::snprintf(name, sizeof name, "ex/d%04zu", i);
    deps[i].ImportPath = i < 1000 ? name : "ex/" + std::string(20000, 'x');
    deps[i].build_id = "b";
    p.Deps.push_back(&deps[i]);
  }
  // sha1sum of "file a.go\n", "dep ex/d0000 b\n" ... "dep ex/d0999 b\n" and
  // "dep ex/xx...x b\n" with 20000 x's, 35020 bytes in all.
  EXPECT_EQ(ComputeBuildID(Settings{}, in, p), "b11d0347c06c237938923af12633c34a5dfc9736");
}

// Made on demand, an identifier is the one made at the end of the
// package's loading: dependencies whose loading ended earlier (a lower
// place) enter with theirs, made first; one that ended later, or never,
// enters with "". Asking again gives the identifier kept.
TEST(BuildIDTest, MadeOnDemandAsAtTheEndOfLoading) {
  BuildIdInputs in;
  Settings s;
  Package early, late, never, p;
  early.ImportPath = "ex/early";
  early.GoFiles = List{"e.go"};
  early.id_place = 1;
  late.ImportPath = "ex/late";
  late.GoFiles = List{"l.go"};
  late.id_place = 3;
  never.ImportPath = "ex/never";
  p.ImportPath = "ex/p";
  p.GoFiles = List{"p.go"};
  p.Deps = DepList({&early, &late, &never});
  p.id_place = 2;

  Package unfinished = p;
  unfinished.id_place = 0;
  EXPECT_EQ(BuildIDOf(s, in, unfinished), "");

  // "file p.go", "dep ex/early " + early's, "dep ex/late ", "dep ex/never "
  Package by_hand = p;
  Package early_made = early;
  early_made.build_id = ComputeBuildID(s, in, early);
  by_hand.Deps = DepList({&early_made, &late, &never});
  const std::string want = ComputeBuildID(s, in, by_hand);

  EXPECT_EQ(BuildIDOf(s, in, late), ComputeBuildID(s, in, late));  // made before p's
  EXPECT_EQ(BuildIDOf(s, in, p), want);
  EXPECT_EQ(early.build_id, early_made.build_id);
  EXPECT_EQ(never.build_id, "");
  p.GoFiles = List{"changed.go"};
  EXPECT_EQ(BuildIDOf(s, in, p), want);
}

TEST(BuildIDTest, ZversionCountsOnlyForTheStandardPackage) {
  BuildIdInputs in;
  in.zversion = "package sys\n\nconst TheVersion = `go1.9`\n";
  Package sys;
  sys.ImportPath = "runtime/internal/sys";
  sys.Standard = sys.Goroot = true;
  sys.GoFiles = List{"zversion.go"};
  // "file zversion.go", "zversion \"package sys\\n\\nconst TheVersion = `go1.9`\\n\""
  EXPECT_EQ(ComputeBuildID(Settings{}, in, sys), "be4b75e05287be7d6124a93793e2ac99950075b7");

  Package other = sys;  // the same path outside the standard library
  other.Standard = other.Goroot = false;
  Package plain;
  plain.GoFiles = List{"zversion.go"};
  EXPECT_EQ(ComputeBuildID(Settings{}, in, other), ComputeBuildID(Settings{}, in, plain));

  in.zversion = "";
  // "file zversion.go", "zversion \"\""
  EXPECT_EQ(ComputeBuildID(Settings{}, in, sys), "03b3847b9906aceca62788dd52d84f215c2ecf20");

  // The code-generation settings follow the zversion line.
  Settings arm;
  arm.goarch = "arm";
  arm.goarm = "7";
  // "file zversion.go", "zversion \"\"", "GOARM=7"
  EXPECT_EQ(ComputeBuildID(arm, in, sys), "14c0890de06c8c727185d2f03d3948df17e6ba5a");
  Settings x86;
  x86.goarch = "386";
  x86.go386 = "387";
  // "file zversion.go", "zversion \"\"", "GO386=387"
  EXPECT_EQ(ComputeBuildID(x86, in, sys), "0baf7cdbcbff6013186f73b3b691b836e16b9908");
  EXPECT_EQ(ComputeBuildID(arm, in, other), ComputeBuildID(Settings{}, in, plain));
}

TEST(BuildIDTest, BinaryOnlyPackageTakesTheRecordedIdentifier) {
  BuildIdInputs in;
  testutil::TempDir dir;
  testutil::WriteFile(dir.Sub("a.a"),
                      "!<arch>\n__.PKGDEF 0 0 0 644 10 `\ngo object linux amd64 go1.9\nbuild id \"cafe\"\n");
  Package p;
  p.BinaryOnly = true;
  p.GoFiles = List{"a.go"};
  p.target = dir.Sub("a.a");
  EXPECT_EQ(ComputeBuildID(Settings{}, in, p), "cafe");
  p.target = dir.Sub("missing.a");
  EXPECT_EQ(ComputeBuildID(Settings{}, in, p), "");
}

// The cache reads each target once: a later change to the file is not seen
// in the same run (nor a file that appears later), but a fresh run sees it.
TEST(RecordedIdCacheTest, AnswersAreKeptForTheRun) {
  testutil::TempDir dir;
  const std::string archive = dir.Sub("x.a");
  auto write = [&](const char* id) {
    testutil::WriteFile(archive, std::string("!<arch>\n__.PKGDEF 0 0 0 644 10 `\n"
                                             "go object linux amd64 go1.9\nbuild id \"") +
                                     id + "\"\n");
  };
  write("one");
  RecordedIdCache ids;
  EXPECT_EQ(ids.Archive(archive), "one");
  write("two");
  EXPECT_EQ(ids.Archive(archive), "one");
  EXPECT_EQ(RecordedIdCache().Archive(archive), "two");

  const std::string later = dir.Sub("later.a");
  EXPECT_EQ(ids.Archive(later), std::nullopt);
  testutil::WriteFile(later, "!<arch>\n__.PKGDEF 0 0 0 644 10 `\ngo object linux amd64 go1.9\n"
                             "build id \"three\"\n");
  EXPECT_EQ(ids.Archive(later), std::nullopt);
  EXPECT_EQ(RecordedIdCache().Archive(later), "three");
  // An installed command is read as an executable: no ELF note, no answer.
  EXPECT_EQ(ids.Executable(later), std::nullopt);
}

}  // namespace
}  // namespace load
