#include "pkg/util/deps.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace util {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A package map built by hand and a listing that answers from a table:
// paths in `standard` list as standard packages, paths in `other` as
// non-standard ones, everything else fails. Every listing is counted.
class DepsTest : public ::testing::Test {
 protected:
  load::PackagePublic* AddPackage(const std::string& rel, load::StringList imports,
                                  load::StringList testImports = std::nullopt) {
    auto& pkg = records_[rel];
    pkg.ImportPath = rel;
    pkg.Imports = std::move(imports);
    pkg.TestImports = std::move(testImports);
    c_.packageInfos[rel] = &pkg;
    return &pkg;
  }

  std::vector<std::string> Deps(bool standard, bool skipSelf, bool tests) {
    ListFunc list = [this](const std::string& path) -> lumbra::Result<load::PackagePublic*> {
      ++listed_[path];
      auto it = listable_.find(path);
      if (it == listable_.end()) return {nullptr, lumbra::MakeError("cannot find package")};
      return {&it->second, nullptr};
    };
    return Sorted(CollectProjectDepsWith(c_, standard, skipSelf, tests, list));
  }

  void SetUp() override {
    for (const char* p : {"fmt", "os", "testing"}) listable_[p].Standard = true;
    for (const char* p : {"dep/x", "ex/app", "ex/app/util", "ex/appx", "C/x", "vendor/q"}) {
      listable_[p].Standard = false;
    }
    c_.packagePath = "ex/app";
  }

  PackageInfoCollector c_;
  std::map<std::string, load::PackagePublic> records_;
  std::map<std::string, load::PackagePublic> listable_;
  std::map<std::string, int> listed_;
};

TEST_F(DepsTest, EmptyProjectOrNoImports) {
  EXPECT_TRUE(Deps(true, false, false).empty());
  AddPackage("ex/app", std::vector<std::string>{});
  AddPackage("ex/app/util", std::nullopt);
  EXPECT_TRUE(Deps(true, false, false).empty());
  EXPECT_TRUE(Deps(true, false, true).empty());
  EXPECT_TRUE(listed_.empty());
}

TEST_F(DepsTest, FlagsChooseWhatIsKept) {
  AddPackage("ex/app",
             std::vector<std::string>{"C", "C/x", "fmt", "ex/app/util", "ex/app/vendor/dep/x",
                                      "missing/pkg"},
             std::vector<std::string>{"testing", "ex/app/vendor/dep/x", "test/only"});
  AddPackage("ex/app/util", std::vector<std::string>{"os", "ex/appx"});
  struct Case {
    bool standard, skipSelf, tests;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // "C" never counts; C/x is an ordinary path; a path that cannot be
      // listed is kept whatever the flags say.
      {false, false, false, {"C/x", "dep/x", "ex/app/util", "ex/appx", "missing/pkg"}},
      {true, false, false, {"C/x", "dep/x", "ex/app/util", "ex/appx", "fmt", "missing/pkg", "os"}},
      // The self test goes by path elements: ex/appx is another project and
      // stays, as does the vendored dependency, reduced to dep/x.
      {false, true, false, {"C/x", "dep/x", "ex/appx", "missing/pkg"}},
      // Tests mode reads only TestImports (and only of packages that have any).
      {false, false, true, {"dep/x", "test/only"}},
      {true, true, true, {"dep/x", "test/only", "testing"}},
  };
  for (const Case& k : cases) {
    listed_.clear();
    EXPECT_EQ(Deps(k.standard, k.skipSelf, k.tests), k.want)
        << k.standard << k.skipSelf << k.tests;
    EXPECT_EQ(listed_.count("C"), 0u);
  }
}

// The package path counts in its cleaned form, as the walk's keys have it;
// only the project itself and paths below it are dropped.
TEST_F(DepsTest, SkipSelfTakesThePathCleanedAndByElements) {
  AddPackage("ex/app/util",
             std::vector<std::string>{"ex/app", "ex/app/util", "ex/appx", "ex/app-cli/x", "ex",
                                      "ex/ap"});
  const std::vector<std::string> others = {"ex", "ex/ap", "ex/app-cli/x", "ex/appx"};
  for (const char* self : {"ex/app", "ex/app/", "ex//app", "./ex/app", "ex/app/.", "/ex/app"}) {
    c_.packagePath = self;
    EXPECT_EQ(Deps(false, true, false), others) << self;
  }
  c_.packagePath = ".";  // the whole "src" directory: no import path is its own
  EXPECT_EQ(Deps(false, true, false).size(), 6u);
}

TEST_F(DepsTest, VendorPrefixCutAfterLastVendorAndListedOnce) {
  AddPackage("ex/app", std::vector<std::string>{"ex/app/vendor/dep/x", "a/vendor/b/vendor/dep/x"});
  AddPackage("ex/app/util", std::vector<std::string>{"ex/app/util/vendor/dep/x", "dep/x"});
  AddPackage("ex/app/v", std::vector<std::string>{"vendor/q", "myvendor/dep/x"});
  EXPECT_EQ(Deps(false, false, false),
            (std::vector<std::string>{"dep/x", "myvendor/dep/x", "vendor/q"}));
  for (const auto& [path, n] : listed_) EXPECT_EQ(n, 1) << path;
}

TEST_F(DepsTest, IgnoredPathsAreDroppedBeforeListing) {
  Ignore ignore;
  ignore.Dirs = {"fmt", "missing/pkg"};
  ignore.Trees = {"dep"};
  c_.ignore = &ignore;
  AddPackage("ex/app", std::vector<std::string>{"fmt", "os", "missing/pkg", "ex/app/vendor/dep/x",
                                                "depx/y"});
  EXPECT_EQ(Deps(true, false, false), (std::vector<std::string>{"depx/y", "os"}));
  EXPECT_EQ(listed_.count("fmt") + listed_.count("dep/x") + listed_.count("missing/pkg"), 0u);
}

TEST(CutVendorPrefix, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"ex/app/vendor/dep/x", "dep/x"}, {"a/vendor/b/vendor/c", "c"}, {"vendor/q", "vendor/q"},
      {"a/vendors/b", "a/vendors/b"},   {"a/vendor/", ""},            {"fmt", "fmt"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CutVendorPrefix(in), want) << in;
}

}  // namespace
}  // namespace util
