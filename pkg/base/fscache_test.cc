#include "pkg/base/fscache.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

// Threads asking for the same statuses and listings at once all get the
// one answer, each made once (the same object), as one thread would get it.
TEST(FsCacheTest, ConcurrentCallersShareOneAnswer) {
  testutil::TempDir t;
  for (int i = 0; i < 40; ++i) t.Write("d" + std::to_string(i % 8) + "/f" + std::to_string(i) + ".go", "x");
  FsCache fs;
  constexpr int kThreads = 8;
  std::vector<std::vector<const void*>> seen(kThreads, std::vector<const void*>(4 * 40));
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&, n] {
      for (int i = 0; i < 40; ++i) {
        const int k = n % 2 ? 39 - i : i;  // half of them backwards
        const std::string dir = t.Sub("d" + std::to_string(k % 8));
        seen[n][4 * k] = &fs.ReadDir(dir);
        seen[n][4 * k + 1] = &fs.Stat(dir + "/f" + std::to_string(k) + ".go");
        seen[n][4 * k + 2] = &fs.Lstat(dir + "/f" + std::to_string(k) + ".go");
        seen[n][4 * k + 3] = &fs.Stat(dir + "/missing");
      }
    });
  }
  for (std::thread& th : threads) th.join();
  FsCache one;
  for (int i = 0; i < 8; ++i) {
    const std::string dir = t.Sub("d" + std::to_string(i));
    const DirListing& l = fs.ReadDir(dir);
    ASSERT_EQ(l.entries.size(), one.ReadDir(dir).entries.size());
    for (size_t j = 0; j < l.entries.size(); ++j) {
      EXPECT_EQ(l.entries[j].name, one.ReadDir(dir).entries[j].name);
    }
  }
  for (int i = 0; i < 40; ++i) {
    const std::string file = t.Sub("d" + std::to_string(i % 8) + "/f" + std::to_string(i) + ".go");
    EXPECT_TRUE(fs.Stat(file).IsRegular());
    EXPECT_EQ(fs.Stat(file).st.st_ino, one.Stat(file).st.st_ino);
    for (int n = 0; n < kThreads; ++n) {
      for (int j = 0; j < 4; ++j) EXPECT_EQ(seen[n][4 * i + j], seen[0][4 * i + j]) << n << " " << i;
    }
  }
  EXPECT_EQ(fs.Stat(t.Sub("d0/missing")).err, ENOENT);
}

}  // namespace
// Below a missing directory, a file, a link to nothing or a link to a file,
// the answers given without a look of their own are the system's: every
// status, link status and listing agrees with a direct call, in whatever
// order the paths are asked for.
TEST(FsCacheTest, AnswersBelowWhatIsNoDirectoryAreTheSystems) {
  testutil::TempDir t;
  t.Write("dir/file", "x");
  ASSERT_EQ(::symlink("nowhere", t.Sub("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("dir/file", t.Sub("tofile").c_str()), 0);
  ASSERT_EQ(::symlink("dir", t.Sub("todir").c_str()), 0);
  const std::vector<std::string> rels = {
      "missing/a/b/c", "missing/a", "missing", "dir/file/x/y", "dir/file/x", "dangling/x/y",
      "tofile/x", "todir/file", "todir/nothing/x", "dir/../missing/x", "dir/file/..",
      "missing/./x", "dir/", "missing/"};
  for (bool deepest_first : {true, false}) {
    FsCache fs;
    for (size_t k = 0; k < rels.size(); ++k) {
      const std::string path = t.Sub(rels[deepest_first ? k : rels.size() - 1 - k]);
      SCOPED_TRACE(path);
      struct stat st;
      int want = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
      EXPECT_EQ(fs.Stat(path).err, want);
      want = ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
      EXPECT_EQ(fs.Lstat(path).err, want);
      DIR* d = ::opendir(path.c_str());
      want = d != nullptr ? 0 : errno;
      if (d != nullptr) ::closedir(d);
      EXPECT_EQ(fs.ReadDir(path).err, want);
    }
  }
}

}  // namespace lumbra
