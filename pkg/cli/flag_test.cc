/*
 * Checks the flag parser through its public interface, mostly with tables of argument lists and
 * the state or error message each should leave. Every table row gets its own flag set, because
 * values persist in a set after a parse. The remaining tests cover name splitting, switch
 * spellings, the record of which alias was used, the default quoting and arguments that are not
 * valid text.
 */
#include "pkg/cli/flag.h"

#include <gtest/gtest.h>

#include "pkg/base/concat.h"

namespace lumbra {
namespace {

// Adds quotes without escaping anything, so expected messages can be written out literally.
std::string TestQuote(std::string_view s) { return Concat("\"", s, "\""); }

// Shared by several tests. The first entry has two names, to exercise aliases, and none restricts
// its values, so "path" accepts any text.
const std::vector<FlagSpec> kSpecs = {
    {"dir, d", FlagKind::kTextList, "a list"},
    {"path", FlagKind::kText, "a text"},
    {"json", FlagKind::kSwitch, "a switch"},
    {"x", FlagKind::kSwitch, "a one-letter switch"},
};

TEST(SplitFlagNames, TrimsAndDropsEmptyParts) {
  EXPECT_EQ(SplitFlagNames("ignore-dir, d"), (std::vector<std::string>{"ignore-dir", "d"}));
  // Splitting gives "  a ", "" and " b  "; the middle part is dropped and the others lose their
  // outer spaces.
  EXPECT_EQ(SplitFlagNames("  a ,, b  "), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitFlagNames("json"), (std::vector<std::string>{"json"}));
}

TEST(ParseSwitchValue, AcceptedSpellings) {
  for (const char* on : {"1", "t", "T", "TRUE", "true", "True"}) {
    auto r = ParseSwitchValue(on);
    EXPECT_TRUE(r.ok() && r.value) << on;
  }
  for (const char* off : {"0", "f", "F", "FALSE", "false", "False"}) {
    auto r = ParseSwitchValue(off);
    EXPECT_TRUE(r.ok() && !r.value) << off;
  }
  // Matching is exact: mixed case such as "tRUE" and a leading space both fail, and the empty
  // string is an error rather than off.
  for (const char* bad : {"", "yes", "tRUE", "2", " true"}) {
    EXPECT_FALSE(ParseSwitchValue(bad).ok()) << bad;
  }
}

// One parse: the arguments, then what the flags and positional arguments
// hold afterwards, or the error message.
struct SyntaxCase {
  std::vector<std::string> args;
  std::string error;  // "" when parsing succeeds
  std::vector<std::string> dirs;
  std::string path;
  bool json = false;
  std::vector<std::string> rest;
};

TEST(FlagSet, Syntax) {
  // Rows after a failure still list the values set before it: "-d a --path" fails on the missing
  // value but keeps "a". A switch leaves the following word alone, so "--json true" has "true" as
  // a positional argument, while "--path --json" consumes "--json" as the text. The first "--" is
  // dropped and a second one is kept as positional.
  const SyntaxCase cases[] = {
      {{}, "", {}, "", false, {}},
      {{"-json"}, "", {}, "", true, {}},
      {{"--json"}, "", {}, "", true, {}},
      {{"--json=true"}, "", {}, "", true, {}},
      {{"--json=T", "--json=0"}, "", {}, "", false, {}},
      {{"--json", "true"}, "", {}, "", true, {"true"}},
      {{"-d", "a", "--d", "b", "-dir=c", "--dir="}, "", {"a", "b", "c", ""}, "", false, {}},
      {{"--dir", "a,b", "-d", " x "}, "", {"a,b", " x "}, "", false, {}},
      {{"--path", "--json"}, "", {}, "--json", false, {}},
      {{"--path", "a", "--path=b=c"}, "", {}, "b=c", false, {}},
      {{"--path=", "--json"}, "", {}, "", true, {}},
      {{"word", "--json"}, "", {}, "", false, {"word", "--json"}},
      {{"-", "--json"}, "", {}, "", false, {"-", "--json"}},
      {{"--json", "--", "--path", "p"}, "", {}, "", true, {"--path", "p"}},
      {{"--", "--"}, "", {}, "", false, {"--"}},
      {{"---json"}, "bad flag syntax: ---json", {}, "", false, {}},
      {{"-=x"}, "bad flag syntax: -=x", {}, "", false, {}},
      {{"--=x"}, "bad flag syntax: --=x", {}, "", false, {}},
      {{"--json", "--bogus", "--path", "p"}, "flag provided but not defined: -bogus", {}, "", true,
       {}},
      {{"-bogus=1"}, "flag provided but not defined: -bogus", {}, "", false, {}},
      {{"--JSON"}, "flag provided but not defined: -JSON", {}, "", false, {}},
      {{"--json=yes"}, "invalid boolean value \"yes\" for -json: parse error", {}, "", false, {}},
      {{"-x="}, "invalid boolean value \"\" for -x: parse error", {}, "", false, {}},
      {{"-d", "a", "--path"}, "flag needs an argument: -path", {"a"}, "", false, {}},
      {{"-d"}, "flag needs an argument: -d", {}, "", false, {}},
  };
  for (const SyntaxCase& c : cases) {
    // Names the failing row in the output, since all rows share the same assertions.
    std::string label = ::testing::PrintToString(c.args);
    // A new set for each row keeps lists and switches from carrying over into the next one.
    FlagSet fs(kSpecs, TestQuote);
    ErrorPtr err = fs.Parse(c.args);
    EXPECT_EQ(err ? err->Message() : "", c.error) << label;
    EXPECT_EQ(fs.List("dir"), c.dirs) << label;
    // Reading through the alias must give the same list as the long name, whichever of them set
    // it.
    EXPECT_EQ(fs.List("d"), c.dirs) << label;
    EXPECT_EQ(fs.Text("path"), c.path) << label;
    EXPECT_EQ(fs.Switch("json"), c.json) << label;
    // Positional arguments are compared only for rows that parse; a failing row checks the message
    // and the flag values.
    if (c.error.empty()) {
      EXPECT_EQ(fs.args(), c.rest) << label;
    }
  }
}

// A text flag with a fixed set of values takes exactly those, byte for byte,
// however the value is attached; the last occurrence wins.
TEST(FlagSet, TextFlagWithFixedValues) {
  // Lists of two, one and three values cover each form of the "want" message: "text or json", "x"
  // and "a, b or c". The last flag has no list and serves as the unrestricted case.
  const std::vector<FlagSpec> specs = {
      {"format", FlagKind::kText, "a choice", {"text", "json"}},
      {"one", FlagKind::kText, "a single choice", {"x"}},
      {"three", FlagKind::kText, "three choices", {"a", "b", "c"}},
      {"path", FlagKind::kText, "a text"},
  };
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::string format;
  } cases[] = {
      {{}, "", ""},
      {{"--format", "json"}, "", "json"},
      {{"-format=text"}, "", "text"},
      {{"--format=json", "--format", "text"}, "", "text"},
      {{"--format", "JSON"}, "invalid value \"JSON\" for flag -format: want text or json", ""},
      {{"--format="}, "invalid value \"\" for flag -format: want text or json", ""},
      {{"--format", " json"}, "invalid value \" json\" for flag -format: want text or json", ""},
      // A bad value leaves the earlier one in place.
      {{"--format", "json", "--format=xml"},
       "invalid value \"xml\" for flag -format: want text or json", "json"},
      {{"--format"}, "flag needs an argument: -format", ""},
      {{"--one", "y"}, "invalid value \"y\" for flag -one: want x", ""},
      {{"--three", "d"}, "invalid value \"d\" for flag -three: want a, b or c", ""},
  };
  for (const Case& c : cases) {
    std::string label = ::testing::PrintToString(c.args);
    FlagSet fs(specs, TestQuote);
    ErrorPtr err = fs.Parse(c.args);
    EXPECT_EQ(err ? err->Message() : "", c.error) << label;
    // For a failing row this shows what survives: empty if nothing valid came earlier, or "json"
    // when "--format json" precedes the bad "--format=xml".
    EXPECT_EQ(fs.Text("format"), c.format) << label;
  }
  // A text flag without values takes anything.
  FlagSet any(specs, TestQuote);
  // "json" is also one of the values of "format", but "path" has no list to check against.
  EXPECT_EQ(any.Parse({"--path", "json"}), nullptr);
  // The quote function renders the bad value.
  FlagSet quoted(specs, [](std::string_view s) { return Concat("<", s, ">"); });
  // The tab reaches the message unchanged because this quote function only adds angle brackets,
  // which proves the supplied function is used and not the default.
  ErrorPtr err = quoted.Parse({"--format", "x\ty"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Message(), "invalid value <x\ty> for flag -format: want text or json");
}

TEST(FlagSet, RecordsWhichNamesSetAFlag) {
  FlagSet once(kSpecs, TestQuote);
  once.Parse({"-d", "a", "-d", "b"});
  // Marks follow declaration order, "dir" then "d". Two uses of "d" set only the second mark.
  EXPECT_EQ(once.Find("d")->used, (std::vector<bool>{false, true}));
  FlagSet both(kSpecs, TestQuote);
  both.Parse({"--dir", "a", "-d", "b"});
  EXPECT_EQ(both.Find("dir")->used, (std::vector<bool>{true, true}));
  // A flag whose value is missing or bad is not counted as used.
  FlagSet failed(kSpecs, TestQuote);
  // The first option succeeds and marks "dir"; the trailing "-d" has no value, so parsing fails
  // before its mark is set.
  failed.Parse({"--dir", "a", "-d"});
  EXPECT_EQ(failed.Find("dir")->used, (std::vector<bool>{true, false}));
}

TEST(FlagSet, WorksWithoutAQuoteFunction) {
  // A null quote becomes an empty std::function, which the constructor replaces with plain double
  // quotes.
  FlagSet fs(kSpecs, nullptr);
  ErrorPtr err = fs.Parse({"--json=x"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Message(), "invalid boolean value \"x\" for -json: parse error");
}

TEST(FlagSet, ArgumentsAreBytesNotText) {
  // Not UTF-8, very long, embedded "=" and spaces: all kept as given.
  std::string odd = "\xff\xfe=\x80 x";
  std::string longer(100000, 'p');
  FlagSet fs(kSpecs, TestQuote);
  // The odd bytes are passed once as a separate argument and once attached. The attached form is
  // split at its first "=", so the "=" inside the value survives.
  ASSERT_EQ(fs.Parse({"--path", longer, "-d", odd, "-d=" + odd}), nullptr);
  EXPECT_EQ(fs.Text("path"), longer);
  EXPECT_EQ(fs.List("d"), (std::vector<std::string>{odd, odd}));
  FlagSet bad(kSpecs, TestQuote);
  ErrorPtr err = bad.Parse({"--\xff"});
  ASSERT_NE(err, nullptr);
  // An unknown name is copied into the message byte for byte, without passing through the quote
  // function.
  EXPECT_EQ(err->Message(), "flag provided but not defined: -\xff");
}

}  // namespace
}  // namespace lumbra
