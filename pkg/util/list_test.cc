#include <gtest/gtest.h>

#include <memory>

#include "pkg/util/internal/load/context.h"
#include "pkg/util/util.h"
#include "tests/testutil/testutil.h"

namespace util {
namespace {

using Strings = std::vector<std::string>;

// A fake GOROOT with fmt and its imports, and a GOPATH tree holding ex/app,
// whose tests import "b" and the vendored "a", and which imports ex/nogo, a
// directory without Go files.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("goroot/pkg/tool/linux_amd64/compile", "");
    tmp_.Write("goroot/pkg/tool/linux_amd64/link", "");
    tmp_.Write("goroot/src/runtime/runtime.go", "package runtime\n");
    tmp_.Write("goroot/src/fmt/fmt.go", "package fmt\n");
    tmp_.Write("gopath/src/ex/app/app.go", "package app\n\nimport \"ex/nogo\"\n");
    tmp_.Write("gopath/src/ex/app/app_test.go", "package app\n\nimport (\n\t\"b\"\n\t\"a\"\n)\n");
    tmp_.Write("gopath/src/ex/app/x_test.go", "package app_test\n\nimport \"a\"\n");
    tmp_.Write("gopath/src/ex/app/vendor/a/a.go", "package a\n");
    tmp_.Write("gopath/src/ex/nogo/README", "");
    load::Settings s;
    s.goroot = tmp_.Sub("goroot");
    s.gopath = {tmp_.Sub("gopath")};
    s.cwd = tmp_.path();
    run_ = std::make_unique<load::RunContext>(s);
  }
  // A collector listing through this case's run.
  PackageInfoCollector Collector() {
    PackageInfoCollector c;
    c.run = run_.get();
    return c;
  }

  testutil::TempDir tmp_;
  std::unique_ptr<load::RunContext> run_;
};

TEST_F(ListTest, TestImportsAreVendorResolvedInTheSharedRecord) {
  auto first = ListPackage(*run_, "ex/app");
  ASSERT_TRUE(first.ok()) << first.error->Message();
  EXPECT_EQ(*first.value->TestImports, (Strings{"b", "ex/app/vendor/a"}));
  EXPECT_EQ(*first.value->XTestImports, Strings{"ex/app/vendor/a"});
  // Listed again: the same record, resolved again to the same lists.
  auto second = ListPackage(*run_, "ex/app");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value, first.value);
  EXPECT_EQ(*second.value->TestImports, (Strings{"b", "ex/app/vendor/a"}));
  // The import of a directory without Go files does not fail the listing.
  EXPECT_TRUE(first.value->Incomplete);
  EXPECT_FALSE(first.value->TestImports->empty());
  auto fmt = ListPackage(*run_, "fmt");
  ASSERT_TRUE(fmt.ok());
  EXPECT_FALSE(fmt.value->TestImports.has_value());
}

TEST_F(ListTest, ListingFailures) {
  // The record's own error, first made when it was reached as an import.
  ASSERT_TRUE(ListPackage(*run_, "ex/app").ok());
  auto nogo = ListPackage(*run_, "ex/nogo");
  ASSERT_FALSE(nogo.ok());
  EXPECT_EQ(nogo.value, nullptr);
  EXPECT_EQ(nogo.error->Message(),
            "gopath/src/ex/app/app.go:3:8: no Go files in " + tmp_.Sub("gopath/src/ex/nogo"));
  // A pattern that matches nothing.
  testing::internal::CaptureStderr();
  auto none = ListPackage(*run_, "zz/...");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: \"zz/...\" matched no packages\n");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error->Message(), "No package listing found for zz/...");
}

TEST_F(ListTest, IsStandardKeepsOnlySuccessfulAnswers) {
  PackageInfoCollector c = Collector();
  auto fmt = c.isStandard("fmt");
  ASSERT_TRUE(fmt.ok());
  EXPECT_TRUE(fmt.value);
  auto app = c.isStandard("ex/app");
  ASSERT_TRUE(app.ok());
  EXPECT_FALSE(app.value);
  EXPECT_EQ(c.isStdPackages, (std::map<std::string, bool>{{"ex/app", false}, {"fmt", true}}));
  // A kept answer is served without listing.
  c.isStdPackages["fmt"] = false;
  EXPECT_FALSE(c.isStandard("fmt").value);

  const std::string want = "package C: cannot find package \"C\" in any of:\n\t" +
                           tmp_.Sub("goroot/src/C") + " (from $GOROOT)\n\t" +
                           tmp_.Sub("gopath/src/C") + " (from $GOPATH)";
  for (int i = 0; i < 2; ++i) {
    auto c_pkg = c.isStandard("C");
    ASSERT_FALSE(c_pkg.ok());
    EXPECT_FALSE(c_pkg.value);
    EXPECT_EQ(c_pkg.error->Message(), want);
  }
  EXPECT_EQ(c.isStdPackages.count("C"), 0u);
}

}  // namespace
}  // namespace util
