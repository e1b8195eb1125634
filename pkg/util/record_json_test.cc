#include "pkg/util/record_json.h"

#include <memory>

#include <gtest/gtest.h>

namespace util {
namespace {

std::string Json(const load::PackagePublic& p) {
  std::string out;
  AppendPackageJSON(&out, p);
  return out;
}

load::PackageErrorPtr MakePackageError(std::vector<std::string> stack, std::string pos,
                                       std::string err) {
  auto e = std::make_shared<load::PackageError>();
  e->ImportStack = std::move(stack);
  e->Pos = std::move(pos);
  e->Err = std::move(err);
  return e;
}

// Every field set: the toolchain's names and order (which is not the
// record's own: Root, ConflictDir and Incomplete come earlier, Deps before
// Error), arrays of texts, true flags, and errors with all three members.
TEST(PackageJSON, EveryFieldInTheToolchainsOrder) {
  static const load::PackagePublic* const dep = [] {
    auto* d = new load::PackagePublic;
    d->ImportPath = "ex/dep";
    return d;
  }();
  load::PackagePublic p;
  p.Dir = "/w/src/ex/app";
  p.ImportPath = "ex/app";
  p.ImportComment = "ex/app";
  p.Name = "app";
  p.Doc = "Package app.";
  p.Target = "/w/pkg/linux_amd64/ex/app.a";
  p.Shlib = "/l.so";
  p.Goroot = true;
  p.Standard = true;
  p.Stale = true;
  p.StaleReason = "stale dependency";
  p.Root = "/w";
  p.ConflictDir = "/r/src/ex/app";
  p.BinaryOnly = true;
  int n = 0;
  for (load::StringList* l :
       {&p.GoFiles, &p.CgoFiles, &p.IgnoredGoFiles, &p.CFiles, &p.CXXFiles, &p.MFiles, &p.HFiles,
        &p.FFiles, &p.SFiles, &p.SwigFiles, &p.SwigCXXFiles, &p.SysoFiles, &p.CgoCFLAGS,
        &p.CgoCPPFLAGS, &p.CgoCXXFLAGS, &p.CgoFFLAGS, &p.CgoLDFLAGS, &p.CgoPkgConfig, &p.Imports,
        &p.TestGoFiles, &p.TestImports, &p.XTestGoFiles, &p.XTestImports}) {
    *l = std::vector<std::string>{"f" + std::to_string(n++)};
  }
  p.Imports->push_back("ex/dep");
  p.Deps = load::DepList({dep});
  p.Incomplete = true;
  p.Error = MakePackageError({"ex/app"}, "", "import cycle not allowed");
  p.DepsErrors = std::vector<load::PackageErrorPtr>{
      MakePackageError({"ex/app", "ex/dep"}, "a.go:3:8", "no Go files in /w/src/ex/dep"),
      MakePackageError({}, "", "x")};
  EXPECT_EQ(Json(p),
            R"({"Dir":"/w/src/ex/app","ImportPath":"ex/app","ImportComment":"ex/app",)"
            R"("Name":"app","Doc":"Package app.","Target":"/w/pkg/linux_amd64/ex/app.a",)"
            R"("Shlib":"/l.so","Root":"/w","ConflictDir":"/r/src/ex/app","Goroot":true,)"
            R"("Standard":true,"BinaryOnly":true,"Incomplete":true,"Stale":true,)"
            R"("StaleReason":"stale dependency","GoFiles":["f0"],"CgoFiles":["f1"],)"
            R"("IgnoredGoFiles":["f2"],"CFiles":["f3"],"CXXFiles":["f4"],"MFiles":["f5"],)"
            R"("HFiles":["f6"],"FFiles":["f7"],"SFiles":["f8"],"SwigFiles":["f9"],)"
            R"("SwigCXXFiles":["f10"],"SysoFiles":["f11"],"CgoCFLAGS":["f12"],)"
            R"("CgoCPPFLAGS":["f13"],"CgoCXXFLAGS":["f14"],"CgoFFLAGS":["f15"],)"
            R"("CgoLDFLAGS":["f16"],"CgoPkgConfig":["f17"],"Imports":["f18","ex/dep"],)"
            R"("Deps":["ex/dep"],)"
            R"("Error":{"ImportStack":["ex/app"],"Pos":"","Err":"import cycle not allowed"},)"
            R"("DepsErrors":[{"ImportStack":["ex/app","ex/dep"],"Pos":"a.go:3:8",)"
            R"("Err":"no Go files in /w/src/ex/dep"},{"ImportStack":[],"Pos":"","Err":"x"}],)"
            R"("TestGoFiles":["f19"],"TestImports":["f20"],"XTestGoFiles":["f21"],)"
            R"("XTestImports":["f22"]})");
}

// Empty texts, false flags, a null error and lists that are absent or
// present but empty are all left out, as the toolchain leaves them out.
TEST(PackageJSON, EmptyFieldsAreLeftOut) {
  load::PackagePublic p;
  EXPECT_EQ(Json(p), "{}");
  p.ImportPath = "ex/empty";
  p.Imports = std::vector<std::string>{};
  p.Deps = load::DepList(std::vector<const load::PackagePublic*>{});
  p.DepsErrors = std::vector<load::PackageErrorPtr>{};
  p.TestImports = std::vector<std::string>{};
  EXPECT_EQ(Json(p), R"({"ImportPath":"ex/empty"})");
}

// Texts are escaped as the toolchain's encoder escapes them: HTML
// characters, control characters, U+2028 and bytes that are not UTF-8.
TEST(PackageJSON, EscapingInEveryKindOfField) {
  load::PackagePublic p;
  p.Dir = "/w/src/a\"b\\c";
  p.Doc = "Package p: <b> & \"q\"\t\n\x01 caf\u00e9 \u2028\u2029 \x7f.";
  p.GoFiles = std::vector<std::string>{"x\xff.go"};
  p.DepsErrors = std::vector<load::PackageErrorPtr>{MakePackageError({"a<b"}, "", "bad\rline")};
  EXPECT_EQ(Json(p),
            R"({"Dir":"/w/src/a\"b\\c",)"
            R"("Doc":"Package p: \u003cb\u003e \u0026 \"q\"\t\n\u0001 caf)"
            "\u00e9"
            R"( \u2028\u2029 )"
            "\x7f"
            R"(.","GoFiles":["x\ufffd.go"],)"
            R"("DepsErrors":[{"ImportStack":["a\u003cb"],"Pos":"","Err":"bad\rline"}]})");
}

// A path that cannot be listed: the package's error with its own stack and
// position, or, for an error that is no package's, an empty stack and
// position with the message as Err.
TEST(UnlistedJSON, PackageErrorAndPlainError) {
  std::string out;
  AppendUnlistedJSON(&out, "ex/gone",
                     *MakePackageError({"ex/gone"}, "", "cannot find package \"ex/gone\""));
  EXPECT_EQ(out, R"({"ImportPath":"ex/gone","Incomplete":true,"Error":{"ImportStack":["ex/gone"],)"
                 R"("Pos":"","Err":"cannot find package \"ex/gone\""}})");
  out.clear();
  AppendUnlistedJSON(&out, "a...&", lumbra::TextError("No package listing found for a...&"));
  EXPECT_EQ(out, R"({"ImportPath":"a...\u0026","Incomplete":true,"Error":{"ImportStack":[],)"
                 R"("Pos":"","Err":"No package listing found for a...\u0026"}})");
}

}  // namespace
}  // namespace util
