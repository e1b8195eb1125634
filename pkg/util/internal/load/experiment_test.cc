/*
 * Runs tables of release, target and GOEXPERIMENT value through Experiments() and compares the
 * exact list of names or the exact error text. The first two tests centre on settings that
 * succeed, the last two on those that fail. Cases share no state, since Experiments() works from
 * its arguments and constant tables alone, so their order does not matter.
 */
#include "pkg/util/internal/load/experiment.h"

#include <gtest/gtest.h>

namespace load {
namespace {

using Strings = std::vector<std::string>;

// Spelled in byte order because results come out of a std::set and are compared element by
// element; the list of the same name in experiment.cc has the wrappers first and would not match.
const Strings kRegabi = {"regabiargs", "regabiwrappers"};

TEST(ExperimentsTest, DefaultsAndGoexperiment) {
  struct Case {
    int release;
    std::string goarch, goexperiment;
    Strings want;
  };
  // For 19 on amd64, "noregabi,none" empties the set, then the step after parsing puts both
  // register-ABI names back because amd64 is pinned. On 386 that same step takes away what
  // "regabi" added. Release 18 pins nothing and allows them elsewhere, so "none,regabi" on 386
  // keeps both.
  const Case cases[] = {
      // Before release 17 there are no experiments, whatever is asked for.
      {9, "amd64", "", {}},
      {16, "amd64", "fieldtrack,bogus", {}},
      // 1.19: the register ABI is on where the architecture has it, and
      // GOEXPERIMENT cannot change that either way.
      {19, "amd64", "", kRegabi},
      {19, "riscv64", "", kRegabi},
      {19, "386", "", {}},
      {19, "amd64", "noregabiargs", kRegabi},
      {19, "amd64", "noregabi,none", kRegabi},
      {19, "ppc64", "noregabiwrappers", kRegabi},
      // riscv64 has it on by default, but it can be turned off.
      {19, "riscv64", "noregabi", {}},
      {19, "riscv64", "none", {}},
      {19, "riscv64", "noregabiargs", {"regabiwrappers"}},
      {19, "386", "regabi", {}},
      {19, "arm", "regabiwrappers", {}},
      {20, "arm64", "", kRegabi},  // a release without a row takes the one before
      // Items left to right; empty ones passed over; "none" turns all off.
      {19, "amd64", "fieldtrack", {"fieldtrack", "regabiargs", "regabiwrappers"}},
      {19, "386", "fieldtrack,,unified,", {"fieldtrack", "unified"}},
      {19, "386", "fieldtrack,nofieldtrack", {}},
      {19, "386", "nofieldtrack,fieldtrack", {"fieldtrack"}},
      {19, "386", "fieldtrack,none,boringcrypto", {"boringcrypto"}},
      {19, "386", ",", {}},
      // 1.17 and 1.18 as far as known.
      {17, "amd64", "",
       {"regabiargs", "regabidefer", "regabig", "regabireflect", "regabiwrappers"}},
      {17, "amd64", "noregabi", {}},
      {17, "arm64", "", {}},
      {18, "ppc64le", "", {"pacerredesign", "regabiargs", "regabiwrappers"}},
      {18, "386", "none,regabi", {"regabiargs", "regabiwrappers"}},
  };
  for (const Case& c : cases) {
    // The system can stay fixed: only a row's some_targets looks at it, and the rows used here
    // leave that list empty.
    lumbra::Result<Strings> got = Experiments(c.release, "linux", c.goarch, c.goexperiment);
    // The message is evaluated only when the assertion fails, which is when there is an error to
    // read. A failure ends the whole test, so later cases do not run.
    ASSERT_TRUE(got.ok()) << c.goexperiment << ": " << got.error->Message();
    EXPECT_EQ(got.value, c.want) << c.release << " " << c.goarch << " [" << c.goexperiment << "]";
  }
}

// The rows of the newer releases, as each release's toolchain lists its
// tool tags.
TEST(ExperimentsTest, NewerReleases) {
  struct Case {
    int release;
    std::string goos, goarch, goexperiment;
    Strings want;
  };
  // Seven names from three sources, merged in byte order: four on everywhere, spinbitmutex by
  // architecture and the two register-ABI ones. Release 25 shares the list because RowFor() falls
  // back to row 24.
  const Strings r24 = {"aliastypeparams", "coverageredesign", "regabiargs", "regabiwrappers",
                       "spinbitmutex",    "swissmap",         "synchashtriemap"};
  // Neighbouring releases show where a rule changes: "noregabi" on loong64 removes both names at
  // 22, where they are on by default but not pinned, and changes nothing at 23, where they are
  // pinned. On ios dwarf5 is off by default, yet naming it turns it on, as the system list affects
  // defaults only.
  const Case cases[] = {
      {21, "linux", "amd64", "", {"coverageredesign", "regabiargs", "regabiwrappers"}},
      {21, "linux", "loong64", "", {"coverageredesign"}},
      {21, "linux", "riscv64", "noregabi", {"coverageredesign", "regabiargs", "regabiwrappers"}},
      {21, "linux", "386", "regabi,loopvar", {"coverageredesign", "loopvar"}},
      {21, "linux", "amd64", "none", kRegabi},
      {20, "linux", "arm", "", {}},  // no row of its own: 1.19's
      {22, "linux", "386", "", {"allocheaders", "coverageredesign", "exectracer2"}},
      {22, "linux", "loong64", "",
       {"allocheaders", "coverageredesign", "exectracer2", "regabiargs", "regabiwrappers"}},
      {22, "linux", "loong64", "noregabi", {"allocheaders", "coverageredesign", "exectracer2"}},
      {23, "linux", "loong64", "noregabi", {"coverageredesign", "regabiargs", "regabiwrappers"}},
      {23, "linux", "s390x", "rangefunc", {"coverageredesign", "rangefunc"}},
      {24, "linux", "amd64", "", r24},
      {24, "linux", "arm", "",
       {"aliastypeparams", "coverageredesign", "spinbitmutex", "swissmap", "synchashtriemap"}},
      {24, "linux", "mips64", "synctest",
       {"aliastypeparams", "coverageredesign", "swissmap", "synchashtriemap", "synctest"}},
      {25, "linux", "amd64", "", r24},
      {26, "linux", "amd64", "",
       {"dwarf5", "greenteagc", "randomizedheapbase64", "regabiargs", "regabiwrappers"}},
      {26, "darwin", "amd64", "",
       {"greenteagc", "randomizedheapbase64", "regabiargs", "regabiwrappers"}},
      {26, "ios", "arm64", "dwarf5",
       {"dwarf5", "greenteagc", "randomizedheapbase64", "regabiargs", "regabiwrappers"}},
      {26, "aix", "ppc64", "", {"greenteagc", "randomizedheapbase64", "regabiargs", "regabiwrappers"}},
      {26, "linux", "s390x", "", {"dwarf5", "greenteagc", "randomizedheapbase64", "regabiargs",
                                  "regabiwrappers"}},
      {26, "linux", "s390x", "noregabi", {"dwarf5", "greenteagc", "randomizedheapbase64"}},
      {26, "linux", "wasm", "simd", {"dwarf5", "greenteagc", "randomizedheapbase64", "simd"}},
      {27, "linux", "386", "",
       {"dwarf5", "greenteagc", "jsonv2", "randomizedheapbase64", "sizespecializedmalloc"}},
      {27, "linux", "s390x", "noregabi",
       {"dwarf5", "greenteagc", "jsonv2", "randomizedheapbase64", "regabiargs", "regabiwrappers",
        "sizespecializedmalloc"}},
      {27, "windows", "amd64", "none,mapsplitgroup", {"mapsplitgroup", "regabiargs",
                                                      "regabiwrappers"}},
      {31, "darwin", "386", "", {"greenteagc", "jsonv2", "randomizedheapbase64",
                                 "sizespecializedmalloc"}},
  };
  for (const Case& c : cases) {
    lumbra::Result<Strings> got = Experiments(c.release, c.goos, c.goarch, c.goexperiment);
    ASSERT_TRUE(got.ok()) << c.release << " " << c.goexperiment << ": " << got.error->Message();
    EXPECT_EQ(got.value, c.want) << c.release << " " << c.goos << "/" << c.goarch << " ["
                                 << c.goexperiment << "]";
  }
  // Names each release no longer, or not yet, knows.
  const std::pair<int, std::string> unknown[] = {
      {21, "unified"},         {21, "rangefunc"}, {22, "aliastypeparams"}, {23, "pagetrace"},
      {23, "synctest"},        {24, "simd"},      {26, "coverageredesign"}, {26, "synctest"},
      {27, "goroutineleakprofile"},
  };
  for (const auto& [release, name] : unknown) {
    lumbra::Result<Strings> got = Experiments(release, "linux", "amd64", name);
    ASSERT_FALSE(got.ok()) << release << " " << name;
    EXPECT_EQ(got.error->Message(), "unknown GOEXPERIMENT " + name);
  }
  // At 22 loong64 has both on by default without being pinned, so removing the wrappers leaves
  // regabiargs alone and the final check fails.
  EXPECT_EQ(Experiments(22, "linux", "loong64", "noregabiwrappers").error->Message(),
            "GOEXPERIMENT regabiargs requires regabiwrappers");
}

TEST(ExperimentsTest, UnknownNames) {
  struct Case {
    int release;
    std::string goexperiment, name;
  };
  // Only the exact item "none" is special: "nonone" loses its first two letters and is looked up
  // as an experiment called "none", which no row lists.
  const Case cases[] = {
      {19, "bogus", "bogus"},
      {19, "fieldtrack,bogus1,bogus2", "bogus1"},  // the first unknown one
      {19, "nobogus", "bogus"},                    // named without its "no"
      {19, "no", ""},
      {19, "nonone", "none"},
      {19, "FieldTrack", "FieldTrack"},  // names are lower case
      {19, " fieldtrack", " fieldtrack"},
      {19, "pacerredesign", "pacerredesign"},  // gone in 1.19
      {18, "boringcrypto", "boringcrypto"},    // not there yet in 1.18
      {17, "unified", "unified"},
  };
  for (const Case& c : cases) {
    lumbra::Result<Strings> got = Experiments(c.release, "linux", "amd64", c.goexperiment);
    ASSERT_FALSE(got.ok()) << c.goexperiment;
    EXPECT_EQ(got.error->Message(), "unknown GOEXPERIMENT " + c.name);
  }
}

TEST(ExperimentsTest, RegisterArgumentsNeedTheWrappers) {
  for (const char* goexperiment : {"noregabiwrappers", "none,regabiargs"}) {
    // At 19 riscv64 is on by default but not pinned, so both settings reach the final check with
    // regabiargs alone: the first removes the wrappers, the second clears the set and adds only
    // the arguments.
    lumbra::Result<Strings> got = Experiments(19, "linux", "riscv64", goexperiment);
    ASSERT_FALSE(got.ok()) << goexperiment;
    EXPECT_EQ(got.error->Message(), "GOEXPERIMENT regabiargs requires regabiwrappers");
  }
  // Where the register ABI is fixed, the setting never comes to that.
  EXPECT_TRUE(Experiments(19, "linux", "amd64", "noregabiwrappers").ok());
  // The setting does add regabiargs at first, but 19 does not allow it on 386, so it is removed
  // before the check for the wrappers.
  EXPECT_TRUE(Experiments(19, "linux", "386", "regabiargs").ok());
}

}  // namespace
}  // namespace load
