/*
 * Checks how build constraints are judged, from single tags through file names and expressions up
 * to whole file headers. The tests walk tables of inputs and expected results and use EXPECT
 * macros, so a failing row does not hide the rows after it. The release in the context changes
 * what the same input gives, at 17, 19 and 21, so a new row belongs in a table that runs at a
 * fitting release. Tests share no state: each builds its own contexts.
 */
#include "pkg/golang/constraint.h"

#include <gtest/gtest.h>

#include <string>

namespace golang {
namespace {

// Leaves experiments, arch_features and build_tags empty; a test that needs them fills them in
// afterwards. The default release 9 lies below 17, so //go:build lines are plain comments there,
// and below 19, so "unix" does not hold.
BuildContext Context(std::string goos, std::string goarch, int release = 9,
                     bool cgo = true) {
  BuildContext ctx;
  ctx.goos = std::move(goos);
  ctx.goarch = std::move(goarch);
  ctx.release = release;
  ctx.cgo_enabled = cgo;
  return ctx;
}

// With release 9, go1.9 holds and go1.10 does not, so the match has to compare numbers: as text,
// "go1.10" sorts before "go1.9" and would hold. go1.09 fails because a tag counts just as it is
// written. The implications run one way: android brings linux with it, but a linux context must
// not match android.
TEST(MatchTagTest, TagsThatHold) {
  const struct {
    BuildContext ctx;
    std::string tag;
    bool want;
  } cases[] = {
      {Context("linux", "amd64"), "linux", true},
      {Context("linux", "amd64"), "amd64", true},
      {Context("linux", "amd64"), "gc", true},
      {Context("linux", "amd64"), "gccgo", false},
      {Context("linux", "amd64"), "cgo", true},
      {Context("linux", "amd64", 9, false), "cgo", false},
      {Context("linux", "amd64"), "go1.1", true},
      {Context("linux", "amd64"), "go1.9", true},
      {Context("linux", "amd64"), "go1.10", false},
      {Context("linux", "amd64", 19), "go1.19", true},
      {Context("linux", "amd64"), "go1.0", false},
      {Context("linux", "amd64"), "go1.09", false},
      {Context("linux", "amd64"), "go1.", false},
      {Context("linux", "amd64"), "go2.1", false},
      {Context("linux", "amd64"), "", false},
      {Context("linux", "amd64"), "Linux", false},
      {Context("android", "arm"), "linux", true},
      {Context("linux", "arm"), "android", false},
      {Context("illumos", "amd64"), "solaris", true},
      {Context("ios", "arm64"), "darwin", true},
      {Context("darwin", "arm64"), "ios", false},
      {Context("linux", "amd64", 9), "unix", false},
      {Context("linux", "amd64", 19), "unix", true},
      {Context("aix", "ppc64", 19), "unix", true},
      {Context("windows", "amd64", 19), "unix", false},
      {Context("js", "wasm", 19), "unix", false},
      {Context("plan9", "386", 19), "unix", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ctx.MatchTag(c.tag), c.want)
        << c.ctx.goos << "/" << c.ctx.goarch << " go1." << c.ctx.release
        << " tag " << c.tag;
  }
}

// goexperiment.NAME holds exactly for the experiments that are on, in every
// constraint form; from release 19 "boringcrypto" is another name of
// goexperiment.boringcrypto.
TEST(MatchTagTest, ExperimentTags) {
  BuildContext ctx = Context("linux", "amd64", 19);
  ctx.experiments = {"boringcrypto", "regabiargs"};
  // The failing rows fix the match as exact: another letter case, one extra letter, an empty name
  // or a missing prefix each make the tag false.
  const struct {
    std::string tag;
    bool want;
  } cases[] = {
      {"goexperiment.regabiargs", true},     {"goexperiment.boringcrypto", true},
      {"goexperiment.regabiwrappers", false}, {"goexperiment.", false},
      {"goexperiment.RegabiArgs", false},    {"regabiargs", false},
      {"goexperiment.regabiargsx", false},   {"boringcrypto", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ctx.MatchTag(c.tag), c.want) << c.tag;
  EXPECT_TRUE(MatchPlusBuildExpr(ctx, "goexperiment.regabiargs,!goexperiment.fieldtrack"));
  EXPECT_FALSE(MatchPlusBuildExpr(ctx, "!goexperiment.regabiargs"));
  EXPECT_TRUE(EvalHeader(ctx, "//go:build goexperiment.regabiargs && boringcrypto\n\npackage x\n")
                  .should_build);
  EXPECT_FALSE(EvalHeader(ctx, "//go:build !goexperiment.regabiargs\n\npackage x\n").should_build);
  // The experiment stays on while the release drops to 18, so just the short name is lost.
  ctx.release = 18;
  EXPECT_FALSE(ctx.MatchTag("boringcrypto"));
  EXPECT_TRUE(ctx.MatchTag("goexperiment.boringcrypto"));
  // Back at release 19 but with no experiments, the short name must fail too: the release allows
  // the alias, the experiment decides whether it holds.
  ctx.experiments.clear();
  ctx.release = 19;
  EXPECT_FALSE(ctx.MatchTag("goexperiment.regabiargs"));
  EXPECT_FALSE(ctx.MatchTag("boringcrypto"));
}

TEST(MatchFileNameTest, OsAndArchSuffixes) {
  const BuildContext linux = Context("linux", "amd64");
  // x_windows_test.go loses ".go", then "x_", then "_test"; "windows" is left and fails on linux.
  // x_windows_.go ends in an empty part, so nothing limits it. nacl and hurd are known systems and
  // fail here, while an unknown word such as cgo puts no limit on the file.
  const struct {
    std::string name;
    bool want;
  } cases[] = {
      {"x.go", true},
      {"linux.go", true},          // no "_": no constraint
      {"windows.go", true},
      {"x_linux.go", true},
      {"x_windows.go", false},
      {"x_amd64.go", true},
      {"x_arm.go", false},
      {"x_linux_amd64.go", true},
      {"x_linux_arm.go", false},
      {"x_windows_amd64.go", false},
      {"linux_arm.go", false},     // the part before the first "_" is no suffix
      {"amd64_windows.go", false},
      {"x_amd64_linux.go", true},  // an arch before an OS is no pair
      {"x_linux_test.go", true},
      {"x_windows_test.go", false},
      {"x_arm_test.go", false},
      {"x_test_linux.go", true},
      {"x_test_windows.go", false},
      {"x_windows.pb.go", false},
      {"x.y_windows.go", true},    // cut at the first "."
      {"x_windows_.go", true},
      {"x__windows.go", false},
      {"x_unix.go", true},         // "unix" names no system
      {"x_Linux.go", true},
      {"x_android.go", false},
      {"x_nacl.go", false},
      {"x_zos.go", false},
      {"x_hurd.go", false},
      {"x_amd64p32.go", false},
      {"x_js_wasm.go", false},
      {"x_cgo.go", true},
      {"x_test.go", true},
      {"_test.go", true},
      {"x_linux.s", true},
      {"x_windows.c", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFileName(linux, c.name), c.want) << c.name;
  }
  // The tag implications reach file names as well, also where the system is half of a pair; the
  // next line checks that they do not work backwards.
  EXPECT_TRUE(MatchFileName(Context("android", "arm"), "x_linux_arm.go"));
  EXPECT_FALSE(MatchFileName(Context("linux", "arm"), "x_android.go"));
  EXPECT_TRUE(MatchFileName(Context("illumos", "amd64"), "x_solaris.go"));
  EXPECT_TRUE(MatchFileName(Context("ios", "arm64"), "x_darwin_arm64.go"));
}

// wasip1 names a system in file names from release 21; before, it is no
// suffix at all.
TEST(MatchFileNameTest, Wasip1FromRelease21) {
  // For x_wasip1_amd64.go at 19, amd64 is the sole suffix and holds; at 21, wasip1 and amd64 form
  // a pair, and wasip1 fails on linux. x_linux_wasip1.go ends in a word unknown at 19, and at 21
  // in a system that is not linux.
  const struct {
    std::string name;
    bool at19, at21;
  } cases[] = {
      {"x_wasip1.go", true, false},
      {"x_wasip1_wasm.go", false, false},  // before 21: the wasm suffix alone
      {"x_wasip1_amd64.go", true, false},
      {"x_linux_wasip1.go", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFileName(Context("linux", "amd64", 19), c.name), c.at19) << c.name;
    EXPECT_EQ(MatchFileName(Context("linux", "amd64", 21), c.name), c.at21) << c.name;
  }
  EXPECT_TRUE(MatchFileName(Context("wasip1", "wasm", 21), "x_wasip1_wasm.go"));
  EXPECT_FALSE(MatchFileName(Context("wasip1", "wasm", 21), "x_js.go"));
}

// Feature tags hold exactly as listed, in every constraint form.
TEST(MatchTagTest, ArchFeatureTags) {
  BuildContext ctx = Context("linux", "amd64", 21);
  // "amd64.v" is the start of both entries and must still fail, so whole tags are compared, not
  // prefixes.
  ctx.arch_features = {"amd64.v1", "amd64.v2"};
  EXPECT_TRUE(ctx.MatchTag("amd64.v2"));
  EXPECT_FALSE(ctx.MatchTag("amd64.v3"));
  EXPECT_FALSE(ctx.MatchTag("amd64.v"));
  EXPECT_TRUE(MatchPlusBuildExpr(ctx, "amd64.v2,!amd64.v3"));
  EXPECT_TRUE(EvalHeader(ctx, "//go:build amd64.v1 && !amd64.v3\n\npackage x\n").should_build);
  EXPECT_TRUE(MatchGoBuildExpr(ctx, "(amd64.v2 || arm64.v8.0) && linux"));
  // This call cannot report an error and answers false. EvalHeader, given the same expression at
  // this release, keeps should_build true and fills in error.
  EXPECT_FALSE(MatchGoBuildExpr(ctx, "amd64.v2 &&"));  // malformed
}

TEST(MatchPlusBuildExprTest, OptionsTermsAndNegation) {
  const BuildContext linux = Context("linux", "amd64");
  // In "darwin linux,amd64" the first option fails, but linux and amd64 both hold, so the second
  // makes the whole true. A bad term spoils just its own option: "!!linux" is false, yet "!!linux
  // linux" is true. The byte \xff is not valid UTF-8, so that tag is false and its negation true.
  const struct {
    std::string expr;
    bool want;
  } cases[] = {
      {"linux", true},
      {"!linux", false},
      {"darwin linux", true},
      {"darwin windows", false},
      {"linux,amd64", true},
      {"linux,arm", false},
      {"darwin linux,amd64", true},
      {"!linux,!darwin", false},
      {"!windows,!darwin", true},
      {"linux,", false},
      {",linux", false},
      {"linux,,amd64", false},
      {"!!linux", false},
      {"!!linux linux", true},
      {"!", false},
      {"", false},
      {"   ", false},
      {"a-b", false},
      {"!a-b", true},              // an invalid tag is false, so its negation holds
      {"\xe6\x97\xa5\xe6\x9c\xac linux", true},  // letters are tag characters
      {"\xe6\x97\xa5", false},
      {"go1.9,gc,cgo", true},
      {"go1.10", false},
      {"linux\tamd64", true},
      {"\xff", false},
      {"!\xff", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPlusBuildExpr(linux, c.expr), c.want) << c.expr;
  }
}

struct HeaderCase {
  std::string text;
  bool should_build;
  bool binary_only;
  std::string error;
};

// Runs one table under one context, so the same rows can be checked at several releases. n must be
// the length of the array at cases. The text is printed on failure because it is what identifies a
// row.
void CheckHeaders(const BuildContext& ctx, const HeaderCase* cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const HeaderCase& c = cases[i];
    HeaderConstraints got = EvalHeader(ctx, c.text);
    EXPECT_EQ(got.should_build, c.should_build) << c.text;
    EXPECT_EQ(got.binary_only, c.binary_only) << c.text;
    EXPECT_EQ(got.error, c.error) << c.text;
  }
}

// Rules shared by every release: where "// +build" lines count.
TEST(EvalHeaderTest, PlusBuildLines) {
  // Where "// +build !linux" stands directly above the package clause, it is mere documentation
  // and the file is built; with a blank line between them it counts and leaves the file out. A
  // line of spaces and tabs is blank too. A bare "// +build" has no options and is false. Of the
  // two lines "linux" and "!amd64" the second fails, so the file is left out.
  const HeaderCase cases[] = {
      {"package x\n", true, false, ""},
      {"// +build linux\n\npackage x\n", true, false, ""},
      {"// +build !linux\n\npackage x\n", false, false, ""},
      {"// +build !linux\npackage x\n", true, false, ""},  // no blank line after
      {"// +build !linux\n// doc\npackage x\n", true, false, ""},
      {"\n\n// +build !linux\n\n// doc\npackage x\n", false, false, ""},
      {"// a\n// +build !linux\n// b\n\n// doc\npackage x\n", false, false, ""},
      {"/* c */\n// +build !linux\n\npackage x\n", true, false, ""},
      {"// +build !linux\n/* c */\n\npackage x\n", true, false, ""},
      {"// +build !linux\n\n/* c */\n\npackage x\n", false, false, ""},
      {"/* c */ // +build !linux\n\npackage x\n", true, false, ""},
      {"// +build !linux\n\npackage x\n// +build linux\n", false, false, ""},
      {"package x\n\n// +build !linux\n\n", true, false, ""},
      {"// +build\n\npackage x\n", false, false, ""},
      {"//+build !linux\n\npackage x\n", false, false, ""},
      {"//\t+build !linux\n\npackage x\n", false, false, ""},
      {"// +buildlinux\n\npackage x\n", true, false, ""},
      {"// +build\f!linux\n\npackage x\n", false, false, ""},
      {"  // +build !linux  \n \t \npackage x\n", false, false, ""},
      {"// +build !linux\r\n\r\npackage x\r\n", false, false, ""},
      {"// +build linux\n// +build !amd64\n\npackage x\n", false, false, ""},
      {"// +build linux\n// +build amd64\n\npackage x\n", true, false, ""},
      {"// +build darwin linux,amd64\n\npackage x\n", true, false, ""},
      {"// +build !linux\n\n", false, false, ""},  // no package clause
      {"", true, false, ""},
  };
  CheckHeaders(Context("linux", "amd64", 9), cases, std::size(cases));
  // Release 19 reads //go:build lines too, but no row has one, so the results must stay the same.
  CheckHeaders(Context("linux", "amd64", 19), cases, std::size(cases));
}

TEST(EvalHeaderTest, OldReleasesReadOnlyTheLeadingRun) {
  // The third row has both kinds of line: "//go:build linux" is passed over and "// +build !linux"
  // leaves the file out. At release 17 the same text is built, as the next test shows.
  const HeaderCase cases[] = {
      {"//go:build !linux\n\npackage x\n", true, false, ""},
      {"//go:build linux &&\n\npackage x\n", true, false, ""},
      {"//go:build linux\n// +build !linux\n\npackage x\n", false, false, ""},
      {"//go:binary-only-package\n\npackage x\n", true, true, ""},
      {"//go:binary-only-package  \n\npackage x\n", true, true, ""},
      {"// +build linux\n//go:binary-only-package\n\npackage x\n", true, true, ""},
      {"//go:binary-only-package\npackage x\n", true, false, ""},
      {"/* */\n//go:binary-only-package\n\npackage x\n", true, false, ""},
      {"// go:binary-only-package\n\npackage x\n", true, false, ""},
      {"\xEF\xBB\xBF// +build !linux\n\npackage x\n", true, false, ""},
  };
  CheckHeaders(Context("linux", "amd64", 9), cases, std::size(cases));
}

TEST(EvalHeaderTest, GoBuildLinesFromRelease17) {
  const std::string parse = "parsing //go:build line: ";
  // A //go:build line directly above the package clause now counts, but not one inside a block
  // comment, behind one on the same line, or below the clause. Two equal //go:build lines are
  // still an error, and rows with an error expect should_build to be true.
  const HeaderCase cases[] = {
      {"//go:build !linux\n\npackage x\n", false, false, ""},
      {"//go:build linux && amd64\n\npackage x\n", true, false, ""},
      {"//go:build !linux\npackage x\n", false, false, ""},
      {"// doc\n//go:build !linux\n// more\npackage x\n", false, false, ""},
      {"/* c */\n//go:build !linux\n\npackage x\n", false, false, ""},
      {"/* a */ //go:build !linux\n\npackage x\n", true, false, ""},
      {"/*\n//go:build !linux\n*/\n\npackage x\n", true, false, ""},
      {"package x\n//go:build !linux\n", true, false, ""},
      {"  //go:build !linux \n\npackage x\n", false, false, ""},
      {"//go:build\t!linux\n\npackage x\n", false, false, ""},
      {"//go:build \xc2\xa0!linux\n\npackage x\n", false, false, ""},
      {"//go:buildx !linux\n\npackage x\n", true, false, ""},
      {"// go:build !linux\n\npackage x\n", true, false, ""},
      {"\xEF\xBB\xBF// +build !linux\n\npackage x\n", false, false, ""},
      // A //go:build line overrides the +build lines.
      {"//go:build linux\n// +build !linux\n\npackage x\n", true, false, ""},
      {"// +build linux\n//go:build !linux\n\npackage x\n", false, false, ""},
      {"//go:binary-only-package\npackage x\n", true, true, ""},
      {"/* */\n//go:binary-only-package\n\npackage x\n", true, true, ""},
      {"//go:build linux\n\n//go:build linux\n\npackage x\n", true, false,
       "multiple //go:build comments"},
      {"//go:build\n\npackage x\n", true, false,
       parse + "unexpected end of expression"},
      {"//go:build !linux /* x */\n\npackage x\n", true, false,
       parse + "invalid syntax at /"},
  };
  CheckHeaders(Context("linux", "amd64", 17), cases, std::size(cases));
}

// The error rows fix which error wins when several could apply. Reading goes from the left: "a
// b-c" names b and does not get to the "-". Inside an open parenthesis, running out of input gives
// "missing close paren", so "(linux &&" differs from "linux &&". A character that is no token wins
// even there, as in "(a-b". The byte \xff is reported as U+FFFD, the replacement character.
TEST(EvalHeaderTest, GoBuildExpressions) {
  // Release 19 makes go1.19 and unix hold and go1.20 fail. Tags such as x, y and a are not set, so
  // they are false.
  const BuildContext ctx = Context("linux", "amd64", 19);
  const struct {
    std::string expr;
    bool want;
    std::string error;
  } cases[] = {
      {"linux", true, ""},
      {"((linux))", true, ""},
      {"linux&&amd64", true, ""},
      {"linux||x", true, ""},
      {"x||linux && amd64", true, ""},
      {"linux && x || y", false, ""},
      {"x || y && linux", false, ""},   // && binds tighter
      {"(x || linux) && amd64", true, ""},
      {"!(linux)", false, ""},
      {"!(!linux)", true, ""},
      {"!x && !(y || z)", true, ""},
      {"!(linux && amd64) || !unix", false, ""},
      {"linux  &&  (amd64||arm)", true, ""},
      {"linux\t&& amd64", true, ""},
      {"go1.19 && unix", true, ""},
      {"go1.20", false, ""},
      {"a.b || 1x || _ || \xc3\xa9", false, ""},
      {"", false, "unexpected end of expression"},
      {"linux &&", false, "unexpected end of expression"},
      {"linux ||", false, "unexpected end of expression"},
      {"!", false, "unexpected end of expression"},
      {"!linux && ", false, "unexpected end of expression"},
      {"&& linux", false, "unexpected token &&"},
      {"linux && || amd64", false, "unexpected token ||"},
      {"linux)", false, "unexpected token )"},
      {"linux)(", false, "unexpected token )"},
      {"()", false, "unexpected token )"},
      {"(a))", false, "unexpected token )"},
      {"linux linux", false, "unexpected token linux"},
      {"a b-c", false, "unexpected token b"},
      {"a (b)", false, "unexpected token ("},
      {"(a)b", false, "unexpected token b"},
      {"a!", false, "unexpected token !"},
      {"linux ! amd64", false, "unexpected token !"},
      {"(", false, "missing close paren"},
      {"(linux", false, "missing close paren"},
      {"(linux &&", false, "missing close paren"},
      {"!(", false, "missing close paren"},
      {"a || (b &&", false, "missing close paren"},
      {"(a b", false, "missing close paren"},
      {"!!linux", false, "double negation not allowed"},
      {"! !linux", false, "double negation not allowed"},
      {"a-b", false, "invalid syntax at -"},
      {"(a-b", false, "invalid syntax at -"},
      {"linux & darwin", false, "invalid syntax at &"},
      {"a&", false, "invalid syntax at &"},
      {"a ||| b", false, "invalid syntax at |"},
      {"x,y", false, "invalid syntax at ,"},
      {"+build", false, "invalid syntax at +"},
      {"a \xe2\x82\xac", false, "invalid syntax at \xe2\x82\xac"},
      {"a\xff", false, "invalid syntax at \xef\xbf\xbd"},
      {"linux\f&& amd64", false, "invalid syntax at \f"},
  };
  for (const auto& c : cases) {
    HeaderConstraints got =
        EvalHeader(ctx, "//go:build " + c.expr + "\n\npackage x\n");
    if (c.error.empty()) {
      EXPECT_EQ(got.error, "") << c.expr;
      EXPECT_EQ(got.should_build, c.want) << c.expr;
    } else {
      EXPECT_EQ(got.error, "parsing //go:build line: " + c.error) << c.expr;
      // c.want is not compared for these rows, since a malformed line leaves should_build at true.
      EXPECT_TRUE(got.should_build) << c.expr;
    }
  }
}

// A parser that called itself once per parenthesis would need a million nested calls; at 100 bytes
// a frame that is about 100 MB, far beyond a usual thread stack. The depth must therefore not be
// kept on the call stack.
TEST(EvalHeaderTest, DeepNestingDoesNotExhaustTheStack) {
  const BuildContext ctx = Context("linux", "amd64", 19);
  std::string expr = std::string(1000000, '(') + "linux" +
                     std::string(1000000, ')');
  HeaderConstraints got = EvalHeader(ctx, "//go:build " + expr + "\n\npackage x\n");
  EXPECT_EQ(got.error, "");
  EXPECT_TRUE(got.should_build);
  // The unclosed form must get through the same depth and end in an ordinary error. The line is
  // read although no blank line or package clause follows.
  got = EvalHeader(ctx, "//go:build !" + std::string(1000000, '(') + "\n");
  EXPECT_EQ(got.error, "parsing //go:build line: missing close paren");
}

}  // namespace
}  // namespace golang
