#include "pkg/util/internal/load/vendor.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace load {
namespace {

// The answer of a resolver that has seen nothing yet.
std::string FreshResolve(lumbra::FsCache& fs, const VendorParent& parent, const std::string& path) {
  return VendorResolver(fs).Resolve(parent, path);
}

// A GOPATH tree with vendor directories at several levels:
//   src/vendor/top            (has Go files)
//   src/ex/app/vendor/lib     (has Go files)
//   src/ex/app/vendor/empty   (only a subdirectory and a non-Go file)
//   src/ex/app/sub/vendor/lib (has Go files; innermost for ex/app/sub/...)
class VendorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("gopath/src/vendor/top/a.go", "package top\n");
    tmp_.Write("gopath/src/ex/app/vendor/lib/a.go", "package lib\n");
    tmp_.Write("gopath/src/ex/app/vendor/empty/README", "");
    tmp_.Mkdir("gopath/src/ex/app/vendor/empty/sub.go");
    tmp_.Write("gopath/src/ex/app/sub/vendor/lib/a.go", "package lib\n");
    tmp_.Mkdir("gopath/src/ex/app/sub/deep/er");
    tmp_.Mkdir("gopath/src/ex/other");
    root_ = tmp_.Sub("gopath");
  }
  VendorParent Parent(const std::string& import_path) {
    return VendorParent{root_, root_ + "/src/" + import_path, import_path, false};
  }
  testutil::TempDir tmp_;
  std::string root_;
  lumbra::FsCache fs_;
  PathExpander paths_;
};

TEST_F(VendorTest, InnermostVendorDirectoryWithGoFilesWins) {
  struct Case { const char* importer; const char* path; const char* want; } cases[] = {
      {"ex/app", "lib", "ex/app/vendor/lib"},
      {"ex/app/sub", "lib", "ex/app/sub/vendor/lib"},
      {"ex/app/sub/deep/er", "lib", "ex/app/sub/vendor/lib"},
      {"ex/other", "lib", "lib"},
      {"ex/app", "top", "vendor/top"},
      {"ex/other", "top", "vendor/top"},
      // A vendor directory without Go files (a subdirectory named x.go does
      // not count) serves nothing.
      {"ex/app", "empty", "empty"},
      {"ex/app", "missing", "missing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FreshResolve(fs_, Parent(c.importer), c.path), c.want) << c.importer << " " << c.path;
  }
  // One resolver for the run keeps what each importer's directory says: the
  // same answers, whichever importer and path come first, twice over.
  VendorResolver resolver(fs_);
  for (int round = 0; round < 2; ++round) {
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
      EXPECT_EQ(resolver.Resolve(Parent(it->importer), it->path), it->want)
          << it->importer << " " << it->path << " round " << round;
    }
  }
}

TEST_F(VendorTest, PackagesOutsideTreesAndNamedFiles) {
  VendorParent none{"", root_ + "/src/ex/app", "_/x", true};
  EXPECT_EQ(FreshResolve(fs_, none, "lib"), "lib");
  // Files named on the command line use their directory below "src".
  VendorParent named{root_, root_ + "/src/ex/app/sub/deep", "command-line-arguments", true};
  EXPECT_EQ(FreshResolve(fs_, named, "lib"), "ex/app/sub/vendor/lib");
}

TEST_F(VendorTest, LinkedTreesResolveThroughTheirTargets) {
  const std::string link = tmp_.Sub("linked");
  ASSERT_EQ(::symlink(root_.c_str(), link.c_str()), 0);
  // The package directory is reached through the link, the tree is not.
  VendorParent parent{root_, link + "/src/ex/app", "ex/app", false};
  EXPECT_EQ(FreshResolve(fs_, parent, "lib"), "ex/app/vendor/lib");
}

TEST_F(VendorTest, LayoutThatFitsNoTreeEndsTheRun) {
  VendorParent bad{root_, root_ + "/src/ex/app", "ex/elsewhere", false};
  EXPECT_EXIT(FreshResolve(fs_, bad, "lib"), ::testing::ExitedWithCode(1),
              "unexpected directory layout:\n\timport path: ex/elsewhere\n\troot: " + root_ +
                  "/src\n\tdir: " + root_ + "/src/ex/app\n\texpand root: .*\n\texpand dir: "
                  ".*\n\tseparator: /");
  VendorParent at_src{root_, root_ + "/src", "command-line-arguments", true};
  EXPECT_EXIT(FreshResolve(fs_, at_src, "lib"), ::testing::ExitedWithCode(1),
              "unexpected directory layout");
}

TEST_F(VendorTest, DirectoriesTriedByAFailedSearch) {
  Settings s;
  s.goroot = tmp_.Sub("goroot");
  s.gopath = {root_};
  EXPECT_EQ(VendorDirsTried(s, fs_, paths_, root_ + "/src/ex/app/sub/deep", "nope"),
            (std::vector<std::string>{root_ + "/src/ex/app/sub/vendor/nope",
                                      root_ + "/src/ex/app/vendor/nope",
                                      root_ + "/src/vendor/nope"}));
  EXPECT_TRUE(VendorDirsTried(s, fs_, paths_, tmp_.Sub("elsewhere"), "nope").empty());
}

TEST(RelativeSubdirTest, LexicalThenThroughLinks) {
  PathExpander paths;
  EXPECT_EQ(RelativeSubdir(paths, "/a/b", "/a/b/c/d"), "c/d");
  EXPECT_EQ(RelativeSubdir(paths, "/a/b/", "/a//b/c"), "c");
  EXPECT_EQ(RelativeSubdir(paths, "/a/b", "/a/b"), "");
  EXPECT_EQ(RelativeSubdir(paths, "/", "/a"), "a");
  EXPECT_EQ(RelativeSubdir(paths, "/a/b", "/a/bc"), std::nullopt);

  // A tree reached through a link holds the directories below its target.
  testutil::TempDir tmp;
  tmp.Mkdir("real/src/ex/lib");
  ASSERT_EQ(::symlink(tmp.Sub("real").c_str(), tmp.Sub("link").c_str()), 0);
  EXPECT_EQ(RelativeSubdir(paths, tmp.Sub("link/src"), tmp.Sub("real/src/ex/lib")), "ex/lib");
  EXPECT_EQ(RelativeSubdir(paths, tmp.Sub("link/src"), tmp.Sub("real")), std::nullopt);
}

}  // namespace
}  // namespace load
