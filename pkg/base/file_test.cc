/*
 * Runs ReadFile against real files, a directory, FIFOs and /dev/zero, and compares the contents or
 * the exact error text. The fixture gives each test its own temporary folder, and Write fills it
 * with files whose paths go to ReadFile. Two tests walk tables of cases; the last reads special
 * files without regular_only.
 */
#include "pkg/base/file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace lumbra {
namespace {

// A fresh folder for one test, removed after it.
class ReadFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char tmpl[] = "/tmp/lumbra-readfile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // With an error_code, a failed removal is not thrown out of the teardown.
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Write(const std::string& name, const std::string& data) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the data is in the file before
    // the path is returned. Writing the same name again replaces the old contents.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  std::string dir_;
};

TEST_F(ReadFileTest, ReadsTheWholeFileOrItsBeginning) {
  std::string big(200000, 'x');
  // A distinct last byte shows that the end of the file arrived, not just enough bytes.
  big[199999] = 'y';
  struct Case {
    std::string data;
    size_t max_bytes;
    std::string want;
  } cases[] = {
      {"", SIZE_MAX, ""},
      {"package p\n", SIZE_MAX, "package p\n"},
      {big, SIZE_MAX, big},
      {big, 1000, big.substr(0, 1000)},
      {big, 0, ""},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
  };
  for (const Case& c : cases) {
    std::string path = Write("f", c.data);
    for (bool regular_only : {false, true}) {
      Result<std::string> r = ReadFile(path, {.max_bytes = c.max_bytes, .regular_only = regular_only});
      ASSERT_TRUE(r.ok()) << r.error->Message();
      EXPECT_EQ(r.value, c.want) << c.data.size() << " " << c.max_bytes;
    }
  }
}

TEST_F(ReadFileTest, ErrorsSayWhichStepFailed) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string file = Write("f", "12345");
  std::string missing = dir_ + "/missing";
  struct Case {
    std::string path;
    ReadFileOptions options;
    std::string want;  // the error's text, or the contents when empty
  } cases[] = {
      {missing, {}, "open " + missing + ": no such file or directory"},
      {file + "/x", {}, "open " + file + "/x: not a directory"},
      {dir_, {}, "read " + dir_ + ": is a directory"},
      {dir_, {.regular_only = true}, "read " + dir_ + ": is a directory"},
      {fifo, {.regular_only = true}, "read " + fifo + ": not a regular file"},
      {"/dev/zero", {.regular_only = true}, "read /dev/zero: not a regular file"},
      {file, {.regular_only = true, .max_size = 5}, file + ": file too large"},
  };
  for (const Case& c : cases) {
    Result<std::string> r = ReadFile(c.path, c.options);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error->Message(), c.want);
    EXPECT_EQ(r.value, "");
  }
  // The limit is exclusive: these 5 bytes fail with max_size 5 above and pass with 6.
  Result<std::string> r = ReadFile(file, {.regular_only = true, .max_size = 6});
  EXPECT_EQ(r.value, "12345");
}

// Nothing blocks on a FIFO nobody writes to, and a device has a bound.
TEST_F(ReadFileTest, SpecialFilesNeitherBlockNorRunOn) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Result<std::string> r = ReadFile(fifo);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, "");
  // /dev/zero has no end, so only max_bytes stops this read.
  r = ReadFile("/dev/zero", {.max_bytes = 100000});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, std::string(100000, '\0'));
}

}  // namespace
}  // namespace lumbra
