#include "pkg/base/fscache.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace lumbra {
namespace {

// A status taken without following links answers a later query that
// follows them only where the path is no link.
TEST(FsCacheTest, StatAfterLstatFollowsLinks) {
  testutil::TempDir t;
  t.Write("d/file.go", "package p\n");
  ASSERT_EQ(::symlink("file.go", t.Sub("d/link.go").c_str()), 0);
  ASSERT_EQ(::symlink("gone.go", t.Sub("d/dangling.go").c_str()), 0);
  FsCache fs;

  EXPECT_TRUE(fs.Lstat(t.Sub("d")).IsDir());
  EXPECT_TRUE(fs.Stat(t.Sub("d")).IsDir());
  EXPECT_TRUE(fs.Lstat(t.Sub("d/file.go")).IsRegular());
  EXPECT_TRUE(fs.Stat(t.Sub("d/file.go")).IsRegular());

  ASSERT_TRUE(fs.Lstat(t.Sub("d/link.go")).ok());
  EXPECT_TRUE(S_ISLNK(fs.Lstat(t.Sub("d/link.go")).st.st_mode));
  EXPECT_TRUE(fs.Stat(t.Sub("d/link.go")).IsRegular());
  EXPECT_EQ(fs.Stat(t.Sub("d/link.go")).st.st_ino, fs.Stat(t.Sub("d/file.go")).st.st_ino);

  EXPECT_TRUE(fs.Lstat(t.Sub("d/dangling.go")).ok());
  EXPECT_EQ(fs.Stat(t.Sub("d/dangling.go")).err, ENOENT);
}

}  // namespace
}  // namespace lumbra
