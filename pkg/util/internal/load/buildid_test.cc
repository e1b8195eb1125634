#include "pkg/util/internal/load/buildid.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/testutil/testutil.h"

namespace load {
namespace {

using List = std::vector<std::string>;

// The expected digests were computed with sha1sum over the lines spelled
// out beside each case.
TEST(BuildIDTest, DigestOfFilesSettingsAndDependencies) {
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
  all.deps = {&b, &fmt};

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
      // "file a.go", "GOARM=7"
      {"arm", "arm", &one, "c425326d536bc7e30c7b2dddc1e17caef86f9a97"},
      // "file a.go", "GO386=387"
      {"386", "386", &one, "812be2eba184d94539972dd262430c646bd21685"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.goarch = c.goarch;
    s.goarm = "7";
    s.go386 = "387";
    EXPECT_EQ(ComputeBuildID(s, *c.p), c.want);
  }
}

TEST(BuildIDTest, ZversionCountsOnlyForTheStandardPackage) {
  SetZversionContent("package sys\n\nconst TheVersion = `go1.9`\n");
  Package sys;
  sys.ImportPath = "runtime/internal/sys";
  sys.Standard = sys.Goroot = true;
  sys.GoFiles = List{"zversion.go"};
  // "file zversion.go", "zversion \"package sys\\n\\nconst TheVersion = `go1.9`\\n\""
  EXPECT_EQ(ComputeBuildID(Settings{}, sys), "be4b75e05287be7d6124a93793e2ac99950075b7");

  Package other = sys;  // the same path outside the standard library
  other.Standard = other.Goroot = false;
  Package plain;
  plain.GoFiles = List{"zversion.go"};
  EXPECT_EQ(ComputeBuildID(Settings{}, other), ComputeBuildID(Settings{}, plain));

  SetZversionContent("");
  // "file zversion.go", "zversion \"\""
  EXPECT_EQ(ComputeBuildID(Settings{}, sys), "03b3847b9906aceca62788dd52d84f215c2ecf20");
}

TEST(BuildIDTest, BinaryOnlyPackageTakesTheRecordedIdentifier) {
  testutil::TempDir dir;
  testutil::WriteFile(dir.Sub("a.a"),
                      "!<arch>\n__.PKGDEF 0 0 0 644 10 `\ngo object linux amd64 go1.9\nbuild id \"cafe\"\n");
  Package p;
  p.BinaryOnly = true;
  p.GoFiles = List{"a.go"};
  p.target = dir.Sub("a.a");
  EXPECT_EQ(ComputeBuildID(Settings{}, p), "cafe");
  p.target = dir.Sub("missing.a");
  EXPECT_EQ(ComputeBuildID(Settings{}, p), "");
}

}  // namespace
}  // namespace load
