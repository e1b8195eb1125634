#include "cmd/lumbra/output.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "pkg/golang/quote.h"

namespace lumbra {
namespace {

// A record of which only the import path is set, for a Deps entry.
const load::PackagePublic* Named(const std::string& import_path) {
  auto* p = new load::PackagePublic;
  p->ImportPath = import_path;
  return p;
}

// A record as a listing could leave it: absent and present-empty lists,
// quoting of every kind of character, booleans.
load::PackagePublic SampleRecord() {
  load::PackagePublic p;
  p.Dir = "/w/src/ex/app";
  p.ImportPath = "ex/app";
  p.Name = "app";
  p.Doc = "Package app says \"hi\"\tthere.";
  p.Target = "/w/pkg/linux_amd64/ex/app.a";
  p.Stale = true;
  p.StaleReason = "cannot stat install target";
  p.Root = "/w";
  p.GoFiles = std::vector<std::string>{"a.go", "caf\u00e9.go"};
  p.IgnoredGoFiles = std::vector<std::string>{"x\xff.go"};
  p.Imports = std::vector<std::string>{};
  // Deps names the dependency records, which outlive the sample.
  static const load::PackagePublic* const errors = Named("errors");
  static const load::PackagePublic* const runtime = Named("runtime");
  p.Deps = load::DepList({errors, runtime});
  p.Incomplete = true;
  p.TestGoFiles = std::vector<std::string>{"a_test.go"};
  p.XTestImports = std::vector<std::string>{"\u00a0\x7f\u200b\U0010ffff"};
  return p;
}

// The expected text is what Go's "info(%v): %#v\n" prints for the same
// record in a struct of the same shape, except that DEL is written \u007f
// (the quoting rules class it with the other unprintable characters).
TEST(InfoLine, MatchesGoSyntaxDumpByteForByte) {
  const std::string want =
      R"x(info(ex/app): &load.PackagePublic{Dir:"/w/src/ex/app", )x"
      R"x(ImportPath:"ex/app", )x"
      R"x(ImportComment:"", )x"
      R"x(Name:"app", )x"
      R"x(Doc:"Package app says \"hi\"\tthere.", )x"
      R"x(Target:"/w/pkg/linux_amd64/ex/app.a", )x"
      R"x(Shlib:"", )x"
      R"x(Goroot:false, )x"
      R"x(Standard:false, )x"
      R"x(Stale:true, )x"
      R"x(StaleReason:"cannot stat install target", )x"
      R"x(Root:"/w", )x"
      R"x(ConflictDir:"", )x"
      R"x(BinaryOnly:false, )x"
      R"x(GoFiles:[]string{"a.go", "café.go"}, )x"
      R"x(CgoFiles:[]string(nil), )x"
      R"x(IgnoredGoFiles:[]string{"x\xff.go"}, )x"
      R"x(CFiles:[]string(nil), )x"
      R"x(CXXFiles:[]string(nil), )x"
      R"x(MFiles:[]string(nil), )x"
      R"x(HFiles:[]string(nil), )x"
      R"x(FFiles:[]string(nil), )x"
      R"x(SFiles:[]string(nil), )x"
      R"x(SwigFiles:[]string(nil), )x"
      R"x(SwigCXXFiles:[]string(nil), )x"
      R"x(SysoFiles:[]string(nil), )x"
      R"x(CgoCFLAGS:[]string(nil), )x"
      R"x(CgoCPPFLAGS:[]string(nil), )x"
      R"x(CgoCXXFLAGS:[]string(nil), )x"
      R"x(CgoFFLAGS:[]string(nil), )x"
      R"x(CgoLDFLAGS:[]string(nil), )x"
      R"x(CgoPkgConfig:[]string(nil), )x"
      R"x(Imports:[]string{}, )x"
      R"x(Deps:[]string{"errors", "runtime"}, )x"
      R"x(Incomplete:true, )x"
      R"x(Error:(*load.PackageError)(nil), )x"
      R"x(DepsErrors:[]*load.PackageError(nil), )x"
      R"x(TestGoFiles:[]string{"a_test.go"}, )x"
      R"x(TestImports:[]string(nil), )x"
      R"x(XTestGoFiles:[]string(nil), )x"
      R"x(XTestImports:[]string{"\u00a0\u007f\u200b\U0010ffff"}})x"
      "\n";
  std::string out;
  AppendInfoLine(&out, "ex/app", SampleRecord());
  EXPECT_EQ(out, want);
}

std::string Hex(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

TEST(PackageDump, ErrorReferencesShowTheirRecordsAddresses) {
  auto first = std::make_shared<load::PackageError>();
  auto second = std::make_shared<load::PackageError>();
  load::PackagePublic p;
  p.DepsErrors = std::vector<load::PackageErrorPtr>{first, second, first};
  p.Error = second;
  std::string out;
  AppendPackageDump(&out, p);
  const std::string a = "(*load.PackageError)(" + Hex(first.get()) + ")";
  const std::string b = "(*load.PackageError)(" + Hex(second.get()) + ")";
  EXPECT_NE(a, b);
  EXPECT_NE(out.find(", Error:" + b + ", "), std::string::npos) << out;
  EXPECT_NE(out.find(", DepsErrors:[]*load.PackageError{" + a + ", " + b + ", " + a + "}, "),
            std::string::npos)
      << out;
}

TEST(PackageDump, AbsentAndEmptyErrorListsDiffer) {
  load::PackagePublic p;
  std::string absent;
  AppendPackageDump(&absent, p);
  EXPECT_NE(absent.find(", Error:(*load.PackageError)(nil), "
                        "DepsErrors:[]*load.PackageError(nil), "),
            std::string::npos)
      << absent;
  p.DepsErrors.emplace();
  std::string empty;
  AppendPackageDump(&empty, p);
  EXPECT_NE(empty.find(", DepsErrors:[]*load.PackageError{}, "), std::string::npos) << empty;
  EXPECT_TRUE(empty.starts_with("&load.PackagePublic{Dir:\"\", "));
  EXPECT_TRUE(empty.ends_with(", XTestImports:[]string(nil)}"));
}

// Every byte alone, and beside plain text, is quoted in a list and in a text
// field as Go quotes it: the plain-text shortcut stops where escaping begins.
TEST(PackageDump, TextIsQuotedAsGoQuotesIt) {
  std::vector<std::string> texts = {"", "example.com/a b~", "a\xe2\x82\xac", "x\xff"};
  for (int c = 0; c < 256; ++c) {
    texts.push_back(std::string(1, static_cast<char>(c)));
    texts.push_back("ex/" + std::string(1, static_cast<char>(c)) + "/p");
  }
  for (const std::string& t : texts) {
    load::PackagePublic p, dep, plain;
    p.Dir = t;
    dep.ImportPath = t;
    plain.ImportPath = "plain";
    p.Deps = load::DepList({&dep, &plain});
    std::string out;
    AppendPackageDump(&out, p);
    const std::string q = golang::Quote(t);
    EXPECT_TRUE(out.starts_with("&load.PackagePublic{Dir:" + q + ", ")) << q;
    EXPECT_NE(out.find(", Deps:[]string{" + q + ", \"plain\"}, "), std::string::npos) << q;
  }
}

}  // namespace
}  // namespace lumbra
