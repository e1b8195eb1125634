/*
 * Runs whole argument lists through the parser and compares all four fields of each Decision.
 * Further tests check where the built-in flags land in the table and how the program's name is cut
 * from its path. The parsers come from one helper, so the expected flag positions and messages
 * depend on the flags it declares.
 */
#include "pkg/cli/command_line.h"

#include <gtest/gtest.h>

#include "pkg/base/concat.h"

namespace lumbra {
namespace {

// Two flags have a second name and two have only one, so the check for two forms meets both kinds.
// Changing the number or order of these flags also changes the indexes and the reported flag
// expected below.
CommandLine Make() {
  return CommandLine({"tool", "Does things", "1.2", "tool"},
                     {{"dir, d", FlagKind::kTextList, "dirs"},
                      {"tree, t", FlagKind::kTextList, "trees"},
                      {"path", FlagKind::kText, "path"},
                      {"json", FlagKind::kSwitch, "json"}},
                     [](std::string_view s) { return Concat("\"", s, "\""); });
}

// The decisions after parsing, in their order of precedence.
TEST(CommandLine, Decisions) {
  // The expected help comes from the class itself, so the table checks when help is shown and not
  // how it is laid out.
  const std::string help = Make().Help();
  const std::string usage = "Incorrect Usage.\n\n" + help;
  // The rows combine outcomes to fix which one wins. "--help --bogus" gives status 1 because a
  // parse failure beats help, and "--version help x" prints the version because switches are
  // tested before the help word.
  struct Case {
    std::vector<std::string> args;
    bool run;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{}, true, 0, "", ""},
      {{"--path", "p", "--json", "extra", "args"}, true, 0, "", ""},
      {{"--help"}, false, 0, help, ""},
      {{"-h", "--path", "p"}, false, 0, help, ""},
      {{"--help", "--version"}, false, 0, help, ""},
      {{"-v"}, false, 0, "tool version 1.2\n", ""},
      {{"--version", "help", "x"}, false, 0, "tool version 1.2\n", ""},
      {{"--help", "--bogus"}, false, 1, usage, "flag provided but not defined: -bogus\n"},
      {{"--path"}, false, 1, usage, "flag needs an argument: -path\n"},
      {{"-d", "x", "--dir", "y"}, false, 1,
       "Cannot use two forms of the same flag: d dir\n" + help,
       "Cannot use two forms of the same flag: d dir\n"},
      // Only the first flag in table order is reported, and the check wins
      // over a parse failure after it.
      {{"-t", "a", "--tree", "b", "--dir", "c", "-d", "e", "--bogus"}, false, 1,
       "Cannot use two forms of the same flag: d dir\n" + help,
       "Cannot use two forms of the same flag: d dir\n"},
      {{"--help", "-h"}, false, 1, "Cannot use two forms of the same flag: h help\n" + help,
       "Cannot use two forms of the same flag: h help\n"},
      {{"-d", "a", "-d", "b"}, true, 0, "", ""},
      {{"help"}, false, 0, help, ""},
      {{"--json", "--", "h"}, false, 0, help, ""},
      {{"help", "h"}, false, 0,
       "NAME:\n   tool help - Shows a list of commands or help for one command\n\n"
       "USAGE:\n   tool help [command]\n",
       ""},
      {{"h", "foo", "bar"}, false, 3, "", "No help topic for 'foo'\n"},
      {{"help", "--json"}, false, 3, "", "No help topic for '--json'\n"},
      {{"helpx"}, true, 0, "", ""},
  };
  for (const Case& c : cases) {
    std::string label = ::testing::PrintToString(c.args);
    // A new parser for each row keeps flags used in one from counting in the next.
    CommandLine cl = Make();
    Decision d = cl.Run(c.args);
    // These expectations do not stop the loop, so one run reports every wrong row, each labelled
    // with its arguments.
    EXPECT_EQ(d.run_action, c.run) << label;
    EXPECT_EQ(d.status, c.status) << label;
    EXPECT_EQ(d.out, c.out) << label;
    EXPECT_EQ(d.err, c.err) << label;
  }
}

TEST(CommandLine, BuiltinsFollowTheApplicationsFlags) {
  CommandLine cl = Make();
  const auto& flags = cl.flags().flags();
  // Four flags from Make plus the two built-ins. This one must stop the test on failure, since
  // indexes 4 and 5 are read next.
  ASSERT_EQ(flags.size(), 6u);
  EXPECT_EQ(flags[4].names, (std::vector<std::string>{"help", "h"}));
  EXPECT_EQ(flags[4].usage, "show help");
  EXPECT_EQ(flags[5].names, (std::vector<std::string>{"version", "v"}));
  EXPECT_EQ(flags[5].usage, "print the version");
}

// Covers an absolute path, a relative one and a bare name, which comes back unchanged.
TEST(InvocationName, LastElement) {
  EXPECT_EQ(InvocationName("/usr/bin/lumbra"), "lumbra");
  EXPECT_EQ(InvocationName("./build/x"), "x");
  EXPECT_EQ(InvocationName("lumbra"), "lumbra");
}

}  // namespace
}  // namespace lumbra
