/*
 * Writes small files into a temporary directory and compares what ReadArchiveBuildID gives for
 * them with the expected answer. The table keeps two outcomes apart: "" for an archive head that
 * records no identifier, and nullopt for a file that is no package archive. The last test hands
 * the same function to ExpectToolchainBuildIDs, which checks it against the installed go tool and
 * skips when there is none.
 */
#include "pkg/util/internal/load/archive.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pkg/util/internal/load/buildid_testing.h"
#include "tests/testutil/testutil.h"

namespace load {
namespace {

// Both constants end in their own newline, so text appended after them starts on the fourth line.
const char kPkgdef[] = "__.PKGDEF       0           0     0     644     6513      `\n";
const char kObject[] = "go object linux amd64 go1.9 X:framepointer\n";

TEST(ArchiveTest, RecordedIdentifierFromTheFourthLine) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> want;  // nullopt: not a package archive
  };
  // Used alone, this is three complete lines with no fourth, which gives "" and not nullopt.
  const std::string head = std::string("!<arch>\n") + kPkgdef + kObject;
  const Case cases[] = {
      {"plain", head + "build id \"f00d\"\n\n$$\nrest", "f00d"},
      {"escapes", head + "build id \"a\\\"b\\x41\"\n", "a\"bA"},
      {"last line without end", head + "build id \"f00d\"", "f00d"},
      {"raw quotes", head + "build id `f00d`\n", "f00d"},
      {"empty quoted", head + "build id \"\"\n", ""},
      {"unquoted", head + "build id f00d\n", ""},
      {"text after the quotes", head + "build id \"f00d\" x\n", ""},
      {"other fourth line", head + "\n$$\n", ""},
      {"three lines only", head, ""},
      {"bad magic", std::string("!<arch>x\n") + kPkgdef + kObject + "build id \"f00d\"\n", std::nullopt},
      {"no PKGDEF", std::string("!<arch>\n") + "_.PKGDEF\n" + kObject + "build id \"f00d\"\n", std::nullopt},
      {"no go object", std::string("!<arch>\n") + kPkgdef + "go objectX\n" + "build id \"f00d\"\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"two lines", std::string("!<arch>\n") + kPkgdef, std::nullopt},
  };
  testutil::TempDir dir;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Sub("a" + std::to_string(i++) + ".a");
    testutil::WriteFile(path, c.content);
    EXPECT_EQ(ReadArchiveBuildID(path), c.want);
  }
}

TEST(ArchiveTest, UnreadableArchiveHasNoRecordedIdentifier) {
  testutil::TempDir dir;
  EXPECT_EQ(ReadArchiveBuildID(dir.Sub("missing.a")), std::nullopt);
  // Opening a directory read-only succeeds and the read then fails, so this takes a different
  // failure path from the missing file above.
  EXPECT_EQ(ReadArchiveBuildID(dir.path()), std::nullopt);  // a directory
  // A FIFO is not waited on: it reads as an empty file, which is no archive.
  ASSERT_EQ(mkfifo(dir.Sub("fifo.a").c_str(), 0600), 0);
  EXPECT_EQ(ReadArchiveBuildID(dir.Sub("fifo.a")), std::nullopt);
}

// The toolchain's own files, read by the toolchain's "buildid" tool.
TEST(ArchiveTest, AgreesWithTheToolchain) {
  ExpectToolchainBuildIDs("pkg/linux_amd64", 12, ReadArchiveBuildID);
}

}  // namespace
}  // namespace load
