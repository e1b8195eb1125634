/*
 * Runs hand-written preambles through ParseCgoLines and checks which arguments reach which flag
 * list, or which message comes back. The Parse helper gives each call a fresh result, so nothing
 * carries over from one case to the next. A default build context acts as linux/amd64 with cgo on,
 * and the cases that depend on the release set it on both sides of the change. Taken together, the
 * cases pin the order of work on a line: conditions, splitting, ${SRCDIR}, the character check,
 * the verb, then the joining of relative paths.
 */
#include "pkg/util/internal/load/cgo.h"

#include <gtest/gtest.h>

namespace load {
namespace {

using Strings = std::vector<std::string>;

const char kFile[] = "/ws/src/p/a.go";
const char kDir[] = "/ws/src/p";

// Flags and error are kept side by side because a failing parse still leaves the flags of the
// lines before it. An empty `error` means ParseCgoLines returned null.
struct Parsed {
  CgoDirectives flags;
  std::string error;
};

Parsed Parse(const std::string& preamble, const std::string& dir = kDir,
             golang::BuildContext ctx = {}) {
  Parsed p;
  lumbra::ErrorPtr err = ParseCgoLines(ctx, kFile, preamble, dir, &p.flags);
  if (err) p.error = err->Message();
  return p;
}

TEST(ParseCgoLinesTest, VerbsAndConditions) {
  // Blanks separate alternatives and commas join terms that must all hold: in "darwin linux,amd64"
  // the first fails, the second holds, so -lz is taken. "a-b" never holds as a tag, so "!a-b"
  // does. "#cgo:" has no blank after "#cgo" and is ordinary text. Only the first ":" ends the
  // verb, which leaves "a:b:" as an argument.
  Parsed p = Parse(
      "Some C code.\n"
      "#include <stdio.h>\n"
      "#cgo CFLAGS: -DA=1 -DB\n"
      "#cgo CPPFLAGS: -DP\n"
      "#cgo CXXFLAGS: -DX\n"
      "#cgo FFLAGS: -DF\n"
      "#cgo LDFLAGS: -lm\n"
      "#cgo pkg-config: gtk+-3.0 libpng\n"
      "#cgo linux CFLAGS: -DLINUX\n"
      "#cgo windows CFLAGS: -DWINDOWS\n"
      "#cgo windows FOO: \"not even read\n"   // a condition that fails skips all
      "#cgo darwin linux,amd64 LDFLAGS: -lz\n"
      "#cgo !windows,!darwin CFLAGS: -DNOT\n"
      "#cgo !!linux a-b CFLAGS: -DNEVER\n"
      "#cgo !a-b CFLAGS: -DINVALID_TAG\n"
      "  #cgo\tCFLAGS:\t-DTAB  \n"
      "#cgo: CFLAGS: -DIGNORED\n"
      "#cgox CFLAGS: -DIGNORED\n"
      "#cgo CFLAGS:\n"
      "#cgo CFLAGS: a:b: c\n");
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.flags.cflags,
            (Strings{"-DA=1", "-DB", "-DLINUX", "-DNOT", "-DINVALID_TAG",
                     "-DTAB", "a:b:", "c"}));
  EXPECT_EQ(p.flags.cppflags, Strings{"-DP"});
  EXPECT_EQ(p.flags.cxxflags, Strings{"-DX"});
  EXPECT_EQ(p.flags.fflags, Strings{"-DF"});
  EXPECT_EQ(p.flags.ldflags, (Strings{"-lm", "-lz"}));
  EXPECT_EQ(p.flags.pkgconfig, (Strings{"gtk+-3.0", "libpng"}));

  // Turning cgo off does not stop the reading of the lines; it only makes the term "!cgo" hold.
  // DirScanner relies on this, as it parses the preamble before it looks at cgo_enabled.
  golang::BuildContext nocgo;
  nocgo.cgo_enabled = false;
  nocgo.goos = "windows";
  Parsed w = Parse("#cgo windows,!cgo CFLAGS: -DW\n#cgo linux CFLAGS: -DL\n",
                   kDir, nocgo);
  EXPECT_EQ(w.flags.cflags, Strings{"-DW"});
}

// Conditions holding "&", "|", "(" or ")" are build expressions from release
// 17 on (a malformed one fails), each condition on its own; before that they
// are old-style terms, which such characters spoil. Cases as the toolchain
// reads them on linux/amd64 with cgo.
TEST(ParseCgoLinesTest, ExpressionConditionsFromRelease17) {
  // Equal columns can have different reasons. "!(windows)" holds at release 16 because "(windows)"
  // is a spoilt tag and its negation holds, and from 17 because the expression is true on linux.
  const struct {
    std::string cond;
    bool before17, from17;
  } cases[] = {
      {"(!windows||!386)", false, true},
      {"linux&&amd64", false, true},
      {"!linux&&amd64", true, false},  // before: "!" of a spoilt tag holds
      {"windows||linux", false, true},
      {"(windows)", false, false},
      {"!(windows)", true, true},
      {"!(!linux)", true, true},
      {"((((linux))))", false, true},
      {"linux && amd64", true, true},    // "linux" alone holds
      {"!linux && amd64", true, true},   // so does "amd64"; "&&" fails
      {"linux &&", true, true},
      {"windows (linux)", false, true},  // "(linux)"
      {"windows,(linux)", false, false},  // no expression: "," is no operator
      {"(linux", false, false},
      {"linux|amd64", false, false},
      {"linux&amd64", false, false},
      {"!!linux", false, false},  // no operator: an old-style term
      {"linux,amd64", true, true},
  };
  for (const auto& c : cases) {
    // 16 and 17 stand on either side of the switch; 27 shows that the newer reading stays.
    for (int release : {16, 17, 27}) {
      golang::BuildContext ctx;
      ctx.release = release;
      Parsed p = Parse("#cgo " + c.cond + " CFLAGS: -DX\n", kDir, ctx);
      // A malformed condition counts as false and is not an error, at either kind of release.
      EXPECT_EQ(p.error, "") << c.cond;
      EXPECT_EQ(!p.flags.cflags.empty(), release >= 17 ? c.from17 : c.before17)
          << release << " " << c.cond;
    }
  }
}

// From release 22, "#cgo noescape NAME" and "#cgo nocallback NAME" are passed
// over; any other form of them stays an invalid line.
TEST(ParseCgoLinesTest, CallbackLinesFromRelease22) {
  const std::string file = kFile;
  const struct {
    std::string line;
    bool skipped_from22;
  } cases[] = {
      {"#cgo noescape foo", true},
      {"#cgo nocallback foo", true},
      {"#cgo\tnoescape\tfoo  ", true},
      {"#cgo noescape :x", true},  // not read as conditions and a verb
      {"#cgo noescape", false},
      {"#cgo noescape a b", false},
      {"#cgo linux noescape foo", false},
      {"#cgo NOESCAPE foo", false},
  };
  for (const auto& c : cases) {
    for (int release : {21, 22}) {
      golang::BuildContext ctx;
      ctx.release = release;
      // The CFLAGS line after the tested one shows whether parsing went on: -DX arrives when the
      // line was passed over and is missing when it failed.
      Parsed p = Parse(c.line + "\n#cgo CFLAGS: -DX\n", kDir, ctx);
      if (release >= 22 && c.skipped_from22) {
        EXPECT_EQ(p.error, "") << c.line;
        EXPECT_EQ(p.flags.cflags, Strings{"-DX"}) << c.line;
      } else {
        EXPECT_NE(p.error, "") << release << " " << c.line;
        EXPECT_TRUE(p.flags.cflags.empty()) << release << " " << c.line;
      }
    }
  }
  golang::BuildContext ctx;
  ctx.release = 21;
  EXPECT_EQ(Parse("#cgo noescape foo\n", kDir, ctx).error,
            file + ": invalid #cgo line: #cgo noescape foo");
  // With a ":" present, release 21 reads "noescape" as the verb, so the message differs from that
  // of the line without one.
  EXPECT_EQ(Parse("#cgo noescape :x\n", kDir, ctx).error,
            file + ": invalid #cgo verb: #cgo noescape :x");
}

TEST(ParseCgoLinesTest, QuotingAndSplitting) {
  // Quotes may open and close inside a word, and the pieces join: a"b c"d is the one argument "ab
  // cd". Some literals are cut in two before "b" because a C++ hex escape takes every hex digit
  // that follows, so "\xa0b" would be read as a single escape.
  const struct {
    std::string args;
    Strings want;
  } cases[] = {
      {R"("-DA B" -DC)", {"-DA B", "-DC"}},
      {R"('-DA B')", {"-DA B"}},
      {R"(-DA\ \ B)", {"-DA  B"}},
      {R"(-Da\b)", {"-Dab"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"(-D"a b"c)", {"-Da bc"}},
      {"a\tb\vc", {"a", "b", "c"}},
      {"-Da\xc2\xa0" "b -Dc", {"-Da", "b", "-Dc"}},  // U+00A0 separates
      {"-Da\xc3\xa9" "b", {"-Da\xc3\xa9" "b"}},       // non-ASCII is safe
      {"-Da%b -Da!b -Da^b -Da~b -D$x@y", {"-Da%b", "-Da!b", "-Da^b", "-Da~b",
                                          "-D$x@y"}},
      {"${SRCDIR}", {"/ws/src/p"}},
      {"${SRCDIR}${SRCDIR}x $SRCDIR", {"/ws/src/p/ws/src/px", "$SRCDIR"}},
  };
  for (const auto& c : cases) {
    Parsed p = Parse("#cgo CFLAGS: " + c.args + "\n");
    EXPECT_EQ(p.error, "") << c.args;
    EXPECT_EQ(p.flags.cflags, c.want) << c.args;
  }
}

TEST(ParseCgoLinesTest, Errors) {
  const std::string file = kFile;
  // Where a line has two faults, the message shows which check runs first. An unclosed quote after
  // FOO gives "invalid #cgo line", and -D& after FOO gives "malformed #cgo argument", so splitting
  // and the character check both come before the verb check. The line is shown untrimmed, with its
  // leading blanks.
  const struct {
    std::string line, want;
  } cases[] = {
      {"#cgo CFLAGS -DA", "invalid #cgo line: #cgo CFLAGS -DA"},
      {"   #cgo CFLAGS -DA", "invalid #cgo line:    #cgo CFLAGS -DA"},
      {"#cgo : -DA", "invalid #cgo line: #cgo : -DA"},
      {"#cgo CFLAGS: \"-DA", "invalid #cgo line: #cgo CFLAGS: \"-DA"},
      {"#cgo CFLAGS: -DA\\", "invalid #cgo line: #cgo CFLAGS: -DA\\"},
      {"#cgo FOO: \"x", "invalid #cgo line: #cgo FOO: \"x"},
      {"#cgo FOO: -DA", "invalid #cgo verb: #cgo FOO: -DA"},
      {"#cgo cflags: -DA", "invalid #cgo verb: #cgo cflags: -DA"},
      {"  #cgo  FOO : x", "invalid #cgo verb:   #cgo  FOO : x"},
      {"#cgo FOO: -D&", "malformed #cgo argument: -D&"},
      {"#cgo CFLAGS: -DA '-DC \"D\"'", "malformed #cgo argument: -DC \"D\""},
      {"#cgo CFLAGS: -Da\\\"b", "malformed #cgo argument: -Da\"b"},
      {"#cgo CFLAGS: -Da\\'b", "malformed #cgo argument: -Da'b"},
      {"#cgo CFLAGS: -Da\\\\b", "malformed #cgo argument: -Da\\b"},
      {"#cgo CFLAGS: \"-DA\tB\"", "malformed #cgo argument: -DA\tB"},
      {"#cgo CFLAGS: -Da\x7f" "b", "malformed #cgo argument: -Da\x7f" "b"},
      {"#cgo CFLAGS: x ''", "malformed #cgo argument: "},
      {"#cgo CFLAGS: \"\" x", "malformed #cgo argument: "},
      {"#cgo CFLAGS: ${srcdir}", "malformed #cgo argument: ${srcdir}"},
      {"#cgo CFLAGS: -D`x`", "malformed #cgo argument: -D`x`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.line + "\n").error, file + ": " + c.want) << c.line;
  }
  // Quotes and the backslash are not in this list because splitting would consume them; the table
  // above passes them escaped. The preamble here has no final newline, so the last line must be
  // read without one.
  for (char ch : std::string("#&()*;<>?[]`{|}")) {
    std::string arg = std::string("-Da") + ch + "b";
    EXPECT_EQ(Parse("#cgo CFLAGS: " + arg).error,
              file + ": malformed #cgo argument: " + arg);
  }
}

TEST(ParseCgoLinesTest, StopsAtTheFirstBadLine) {
  Parsed p = Parse("#cgo CFLAGS: -DA\n#cgo CFLAGS: -DB -D&\n#cgo LDFLAGS: -lx\n");
  EXPECT_EQ(p.error, std::string(kFile) + ": malformed #cgo argument: -D&");
  // -DB is fine by itself but shares its line with -D&, so a line's arguments must all pass before
  // one is appended.
  EXPECT_EQ(p.flags.cflags, Strings{"-DA"});
  EXPECT_TRUE(p.flags.ldflags.empty());
}

TEST(ParseCgoLinesTest, SrcDirIsCheckedWhereItIsUsed) {
  // A directory with an unsafe character spoils only the arguments that name
  // it, and the check comes before relative paths are joined to it.
  const std::string dir = "/ws/g&p/src/p";
  // The check sees only "-Iinc"; the "&" of the directory enters afterwards, with the join.
  Parsed p = Parse("#cgo CFLAGS: -DX -Iinc\n", dir);
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.flags.cflags, (Strings{"-DX", "-I/ws/g&p/src/p/inc"}));
  // Here ${SRCDIR} is replaced before the check, so the same "&" is seen and refused.
  p = Parse("#cgo LDFLAGS: -L${SRCDIR}/lib\n", dir);
  EXPECT_EQ(p.error,
            std::string(kFile) + ": malformed #cgo argument: -L/ws/g&p/src/p/lib");
  // A space is an allowed character, and the replacement comes after splitting; the other way
  // round this would break into "-L/ws/g" and "p/src/p/lib".
  p = Parse("#cgo LDFLAGS: -L${SRCDIR}/lib\n", "/ws/g p/src/p");
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.flags.ldflags, Strings{"-L/ws/g p/src/p/lib"});
}

TEST(ParseCgoLinesTest, RelativeIncludeAndLibraryPaths) {
  // A lone -I takes whatever follows as its path, so in "-I -L" the second becomes "/ws/src/p/-L"
  // and is not read as a flag. At the end of the line, -I has nothing to join and stays. Joined
  // paths are also cleaned: "../x" gives /ws/src/x and "." gives the directory itself. Other
  // options that take paths, such as -isystem, are left alone.
  const struct {
    std::string args;
    Strings want;
  } cases[] = {
      {"-Iinc -I inc -L./lib", {"-I/ws/src/p/inc", "-I", "/ws/src/p/inc",
                                "-L/ws/src/p/lib"}},
      {"-I../x -Ia/../b -I. -I./ -Iinc//a", {"-I/ws/src/x", "-I/ws/src/p/b",
                                              "-I/ws/src/p", "-I/ws/src/p",
                                              "-I/ws/src/p/inc/a"}},
      {"-I/abs -I${SRCDIR}/x", {"-I/abs", "-I/ws/src/p/x"}},
      {"-I -L", {"-I", "/ws/src/p/-L"}},
      {"x -I", {"x", "-I"}},
      {"-isystem x -F x -Fx -iquote x -Wl,-rpath,x",
       {"-isystem", "x", "-F", "x", "-Fx", "-iquote", "x", "-Wl,-rpath,x"}},
  };
  for (const auto& c : cases) {
    // The same arguments go through two verbs, since the joining must not depend on which flag
    // list they end in.
    Parsed p = Parse("#cgo LDFLAGS: " + c.args + "\n#cgo FFLAGS: " + c.args);
    EXPECT_EQ(p.error, "") << c.args;
    EXPECT_EQ(p.flags.ldflags, c.want) << c.args;
    EXPECT_EQ(p.flags.fflags, c.want) << c.args;
  }
  // pkg-config names are no paths, and may begin with "-".
  Parsed p = Parse("#cgo pkg-config: -Ix -lib\n");
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.flags.pkgconfig, (Strings{"-Ix", "-lib"}));
}

}  // namespace
}  // namespace load
