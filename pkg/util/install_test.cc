/*
 * Fills a collector by hand and compares the list that CollectInstalledResources returns with
 * exact expectations. The cases cover empty input, package records together with gathered files,
 * and the order of files within one record. The collector is given the addresses of records on the
 * test's stack, so those records have to outlive the call.
 */
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "pkg/util/util.h"

namespace util {
namespace {

std::vector<std::string> Collect(PackageInfoCollector& c) {
  auto r = c.CollectInstalledResources();
  EXPECT_TRUE(r.ok());
  return r.value;
}

TEST(InstalledResources, NothingCollected) {
  PackageInfoCollector c;
  EXPECT_TRUE(Collect(c).empty());
  // A null otherResources ends the call right after the records; an empty one goes through its
  // three lists and must add nothing either.
  c.otherResources = std::make_unique<OtherResources>();
  EXPECT_TRUE(Collect(c).empty());
}

TEST(InstalledResources, DirectoryEveryNamedFileAndGatheredFiles) {
  load::PackagePublic p;
  p.Dir = "/w/src/ex/app";
  p.GoFiles = std::vector<std::string>{"a.go"};
  p.CgoFiles = std::vector<std::string>{"c.go"};
  p.IgnoredGoFiles = std::vector<std::string>{"skip_windows.go"};  // never listed
  p.CFiles = std::vector<std::string>{"c.c"};
  p.CXXFiles = std::vector<std::string>{"x.cc"};
  p.MFiles = std::vector<std::string>{"m.m"};
  p.HFiles = std::vector<std::string>{"h.h"};
  p.FFiles = std::vector<std::string>{"f.f90"};
  p.SFiles = std::vector<std::string>{"s.s"};
  p.SwigFiles = std::vector<std::string>{"w.swig"};
  p.SwigCXXFiles = std::vector<std::string>{"w.swigcxx"};
  p.SysoFiles = std::vector<std::string>{"o.syso"};
  p.TestGoFiles = std::vector<std::string>{"a_test.go"};
  p.XTestGoFiles = std::vector<std::string>{"x_test.go"};
  load::PackagePublic q;
  q.Dir = "/w/src/ex/app/sub/";  // joined and cleaned, but the directory itself as it is
  q.GoFiles = std::vector<std::string>{"b.go"};

  PackageInfoCollector c;
  c.packageInfos["ex/app"] = &p;
  c.packageInfos["ex/app/sub"] = &q;
  c.otherResources = std::make_unique<OtherResources>();
  // README.md is gathered twice and a.go is already named by p: without allPlatforms such repeats
  // are kept, so both paths show up twice below.
  c.otherResources->Other = {"/w/src/ex/app/a.go", "/w/src/ex/app/z.tmpl"};
  c.otherResources->MDFiles = {"/w/src/ex/app/README.md", "/w/src/ex/app/README.md"};
  c.otherResources->ProtoFiles = {"/w/src/ex/app/api.proto"};

  std::vector<std::string> got = Collect(c);
  // The records come first (map order), then proto, Markdown and other
  // files in their stored order.
  const std::vector<std::string> tail(got.end() - 5, got.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"/w/src/ex/app/api.proto", "/w/src/ex/app/README.md",
                                            "/w/src/ex/app/README.md", "/w/src/ex/app/a.go",
                                            "/w/src/ex/app/z.tmpl"}));
  // Sorting checks the whole list whatever its order: p gives its directory and 13 files, q gives
  // 2 entries and the gathered files 5, so 21 in all.
  std::sort(got.begin(), got.end());
  const std::vector<std::string> want = {
      "/w/src/ex/app",          "/w/src/ex/app/README.md", "/w/src/ex/app/README.md",
      "/w/src/ex/app/a.go",     "/w/src/ex/app/a.go",      "/w/src/ex/app/a_test.go",
      "/w/src/ex/app/api.proto", "/w/src/ex/app/c.c",       "/w/src/ex/app/c.go",
      "/w/src/ex/app/f.f90",    "/w/src/ex/app/h.h",       "/w/src/ex/app/m.m",
      "/w/src/ex/app/o.syso",   "/w/src/ex/app/s.s",       "/w/src/ex/app/sub/",
      "/w/src/ex/app/sub/b.go", "/w/src/ex/app/w.swig",    "/w/src/ex/app/w.swigcxx",
      "/w/src/ex/app/x.cc",     "/w/src/ex/app/x_test.go", "/w/src/ex/app/z.tmpl",
  };
  EXPECT_EQ(got, want);
}

// The order comes from the fixed array of lists in AppendPackage, not from the order in which the
// fields are set here. Within one list the names keep their own order, so b.syso stays ahead of
// a.syso.
TEST(InstalledResources, FilesOfOneRecordInListOrder) {
  load::PackagePublic p;
  p.Dir = "/d";
  p.XTestGoFiles = std::vector<std::string>{"z_test.go"};
  p.SysoFiles = std::vector<std::string>{"b.syso", "a.syso"};
  p.GoFiles = std::vector<std::string>{"y.go"};
  PackageInfoCollector c;
  c.packageInfos["d"] = &p;
  EXPECT_EQ(Collect(c), (std::vector<std::string>{"/d", "/d/y.go", "/d/b.syso", "/d/a.syso",
                                                  "/d/z_test.go"}));
}

}  // namespace
}  // namespace util
