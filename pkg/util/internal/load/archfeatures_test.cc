/*
 * Checks ArchFeatureTags through tables of releases, architectures and settings, and
 * ReadArchDefaults through a configuration file written to a temporary directory. The tables share
 * one set of defaults whose GO386 differs from the built-in value, so a 386 row that leaves it
 * empty shows that the defaults argument is really used. Rows that succeed compare the tags in
 * exact order, rows that fail the exact message. The last test joins both functions by passing the
 * defaults it read on to ArchFeatureTags.
 */
#include "pkg/util/internal/load/archfeatures.h"

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace load {
namespace {

using Strings = std::vector<std::string>;

// Debian's build configuration of its toolchains: GO386 is softfloat.
const ArchVariables kDebian{"softfloat", "v1", "7", "v8.0", "hardfloat",
                            "hardfloat", "power8", "rva20u64", ""};

// A row that must succeed. Fields of env that a row does not name stay empty and so fall back to
// kDebian; want is compared element by element, order included.
struct Case {
  int release;
  std::string goarch;
  ArchVariables env;
  Strings want;
};

// As each release's toolchain lists its tool tags.
TEST(ArchFeatureTagsTest, TagsPerReleaseAndArchitecture) {
  // Several rows stand on the two sides of a release limit: 20 and 21 for having tags at all, 22
  // and 23 for arm64 and riscv64, 21 and 26 for wasm with nothing set.
  const Case cases[] = {
      {19, "amd64", {}, {}},
      {20, "amd64", {.goamd64 = "v3"}, {}},
      {21, "amd64", {}, {"amd64.v1"}},
      {21, "amd64", {.goamd64 = "v3"}, {"amd64.v1", "amd64.v2", "amd64.v3"}},
      {27, "amd64", {.goamd64 = "v4"}, {"amd64.v1", "amd64.v2", "amd64.v3", "amd64.v4"}},
      {21, "386", {}, {"386.softfloat"}},
      {24, "386", {.go386 = "sse2"}, {"386.sse2"}},
      {24, "386", {.go386 = "x"}, {"386.x"}},  // taken as it is
      {21, "arm", {}, {"arm.5", "arm.6", "arm.7"}},
      {21, "arm", {.goarm = "6"}, {"arm.5", "arm.6"}},
      {22, "arm", {.goarm = "6,softfloat"}, {"arm.5", "arm.6"}},
      // arm64 and riscv64 features from 23.
      {22, "arm64", {.goarm64 = "v9.0"}, {}},
      {23, "arm64", {}, {"arm64.v8.0"}},
      {23, "arm64", {.goarm64 = "v8.2,lse"}, {"arm64.v8.0", "arm64.v8.1", "arm64.v8.2"}},
      {27, "arm64", {.goarm64 = "v9.1,crypto,lse"},
       {"arm64.v9.0", "arm64.v9.1", "arm64.v8.0", "arm64.v8.1", "arm64.v8.2", "arm64.v8.3",
        "arm64.v8.4", "arm64.v8.5", "arm64.v8.6"}},
      {22, "riscv64", {.goriscv64 = "rva22u64"}, {}},
      {23, "riscv64", {}, {"riscv64.rva20u64"}},
      {24, "riscv64", {.goriscv64 = "rva22u64"}, {"riscv64.rva20u64", "riscv64.rva22u64"}},
      {26, "riscv64", {.goriscv64 = "rva23u64"},
       {"riscv64.rva20u64", "riscv64.rva22u64", "riscv64.rva23u64"}},
      {21, "mips", {.gomips = "softfloat"}, {"mips.softfloat"}},
      {21, "mipsle", {}, {"mipsle.hardfloat"}},
      {21, "mips64le", {.gomips64 = "softfloat"}, {"mips64le.softfloat"}},
      {21, "mips64", {.gomips = "softfloat"}, {"mips64.hardfloat"}},  // GOMIPS is not its
      {21, "ppc64", {}, {"ppc64.power8"}},
      {21, "ppc64le", {.goppc64 = "power10"},
       {"ppc64le.power8", "ppc64le.power9", "ppc64le.power10"}},
      // wasm: the features GOWASM names, in their own order; from 26 both.
      {21, "wasm", {}, {}},
      {24, "wasm", {.gowasm = "signext,,satconv"}, {"wasm.satconv", "wasm.signext"}},
      {24, "wasm", {.gowasm = "signext"}, {"wasm.signext"}},
      {26, "wasm", {}, {"wasm.satconv", "wasm.signext"}},
      {21, "s390x", {.goamd64 = "v2", .goppc64 = "power9"}, {}},
      // From 23 a bad GOAMD64 or GOARM passes for the default.
      {23, "amd64", {.goamd64 = "v5"}, {"amd64.v1"}},
      {27, "arm", {.goarm = "x"}, {"arm.5", "arm.6", "arm.7"}},
  };
  for (const Case& c : cases) {
    lumbra::Result<Strings> got = ArchFeatureTags(c.release, c.goarch, c.env, kDebian);
    // The message operands are evaluated only when the assertion fails, so got.error is followed
    // only when there is an error.
    ASSERT_TRUE(got.ok()) << c.release << " " << c.goarch << ": " << got.error->Message();
    EXPECT_EQ(got.value, c.want) << c.release << " " << c.goarch;
  }
}

// Every setting is checked whatever the architecture; of several bad ones
// the last in the toolchain's order is named.
TEST(ArchFeatureTagsTest, BadSettings) {
  // Shared by three rows: v9.6 goes past minor version 5, v8.10 leaves a "0" after its one-digit
  // minor version, and v8.1,sve leaves a suffix that is neither ",lse" nor ",crypto".
  const char kArm64[] =
      "invalid GOARM64: must start with v8.{0-9} or v9.{0-5} and may optionally end in "
      "\",lse\" and/or \",crypto\"";
  // A row that must fail. The same value can be good or bad by release: "6,softfloat" fails at 21
  // but passes at 22, and rva23u64 fails at 24 but passes at 26.
  const struct {
    int release;
    ArchVariables env;
    std::string want;
  } cases[] = {
      {21, {.goamd64 = "v5"}, "invalid GOAMD64: must be v1, v2, v3, v4"},
      {22, {.goamd64 = "V1"}, "invalid GOAMD64: must be v1, v2, v3, v4"},
      {21, {.goarm = "6,softfloat"}, "invalid GOARM: must be 5, 6, 7"},
      {22, {.goarm = "8"},
       "invalid GOARM: must start with 5, 6, or 7, and may optionally end in either "
       "\",hardfloat\" or \",softfloat\""},
      {23, {.goarm64 = "v9.6"}, kArm64},
      {27, {.goarm64 = "v8.10"}, kArm64},
      {27, {.goarm64 = "v8.1,sve"}, kArm64},
      {21, {.gomips = "x"}, "invalid GOMIPS: must be hardfloat, softfloat"},
      {21, {.gomips64 = "x"}, "invalid GOMIPS64: must be hardfloat, softfloat"},
      {21, {.goppc64 = "power7"}, "invalid GOPPC64: must be power8, power9, power10"},
      {24, {.goriscv64 = "rva23u64"}, "invalid GORISCV64: must be rva20u64, rva22u64"},
      {26, {.goriscv64 = "x"}, "invalid GORISCV64: must be rva20u64, rva22u64, rva23u64"},
      {21, {.gowasm = "satconv,x,y"}, "invalid GOWASM: no such feature \"x\""},
      {27, {.gowasm = "x"}, "invalid GOWASM: no such feature \"x\""},
      // The last bad one wins.
      {21, {.goamd64 = "x", .gomips = "y"}, "invalid GOMIPS: must be hardfloat, softfloat"},
      {24, {.goarm64 = "q", .gomips = "y"}, "invalid GOMIPS: must be hardfloat, softfloat"},
      {24, {.gomips = "y", .gomips64 = "z"}, "invalid GOMIPS64: must be hardfloat, softfloat"},
      {24, {.goppc64 = "z", .goriscv64 = "r"}, "invalid GORISCV64: must be rva20u64, rva22u64"},
      {24, {.goppc64 = "z", .gowasm = "x"}, "invalid GOWASM: no such feature \"x\""},
  };
  for (const auto& c : cases) {
    // No tag branch handles s390x, so the second pass shows that the checks do not depend on the
    // target.
    for (const char* goarch : {"amd64", "s390x"}) {
      lumbra::Result<Strings> got = ArchFeatureTags(c.release, goarch, c.env, kDebian);
      // Has to stop the test when no error came back, since the next line follows got.error.
      ASSERT_FALSE(got.ok()) << c.release << " " << c.want;
      EXPECT_EQ(got.error->Message(), c.want) << c.release;
    }
  }
  // Not read before they exist, nor before release 21 at all.
  EXPECT_TRUE(ArchFeatureTags(22, "arm64", {.goarm64 = "x", .goriscv64 = "y"}, kDebian).ok());
  // Release 20 returns before a setting is looked at, so even two bad ones give an empty success.
  EXPECT_TRUE(ArchFeatureTags(20, "amd64", {.goamd64 = "x", .gomips = "y"}, kDebian).ok());
}

TEST(ReadArchDefaultsTest, FromTheTreesBuildConfiguration) {
  testutil::TempDir root;
  // Without the file: the toolchain's own defaults.
  ArchVariables d = ReadArchDefaults(root.path());
  EXPECT_EQ(d.go386, "sse2");
  EXPECT_EQ(d.goamd64, "v1");
  EXPECT_EQ(d.goarm, "7");
  EXPECT_EQ(d.goarm64, "v8.0");
  EXPECT_EQ(d.gomips, "hardfloat");
  EXPECT_EQ(d.gomips64, "hardfloat");
  EXPECT_EQ(d.goppc64, "power8");
  EXPECT_EQ(d.goriscv64, "rva20u64");
  // Both spellings of the constants; names that only begin like one, empty
  // values and other declarations change nothing.
  root.Write("src/internal/buildcfg/zbootstrap.go",
             "package buildcfg\n\nimport \"runtime\"\n\n"
             "const defaultGO386 = `softfloat`\n"
             "const DefaultGOAMD64 = \"v3\"\n"
             "const defaultGOARM = `6`\n"
             "const defaultGOARM64 = ``\n"
             "const defaultGOMIPS64x = `softfloat`\n"
             "const DefaultGOPPC64 = `power9`\n"
             "var defaultGORISCV64 = `rva22u64`\n"
             "const defaultGOOS = runtime.GOOS\n");
  // Nothing is kept between calls, so this second read sees the file just written.
  d = ReadArchDefaults(root.path());
  EXPECT_EQ(d.go386, "softfloat");
  EXPECT_EQ(d.goamd64, "v3");
  EXPECT_EQ(d.goarm, "6");
  // The constant is declared but empty, so the built-in value is kept.
  EXPECT_EQ(d.goarm64, "v8.0");
  // In the file "x" rather than "=" follows defaultGOMIPS64, so that line declares another name.
  EXPECT_EQ(d.gomips64, "hardfloat");
  EXPECT_EQ(d.goppc64, "power9");
  // The line with rva22u64 starts with var, and only const declarations count.
  EXPECT_EQ(d.goriscv64, "rva20u64");
  // With nothing set in env the level comes from the file: v3 has index 2, which gives 3 tags.
  // Release 21 would report a bad default instead of replacing it, so this also shows that the
  // value was read whole, without its quotes.
  lumbra::Result<Strings> tags = ArchFeatureTags(21, "amd64", {}, d);
  ASSERT_TRUE(tags.ok());
  EXPECT_EQ(tags.value, (Strings{"amd64.v1", "amd64.v2", "amd64.v3"}));
}

}  // namespace
}  // namespace load
