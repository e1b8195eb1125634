/*
 * Compares the generated help texts with exact expected strings, including padding and lines made
 * only of spaces. Flags are built by passing declarations through a FlagSet without parsing any
 * arguments, so the tests also depend on how names are split there.
 */
#include "pkg/cli/help.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(FlagNamesColumn, DashesAndValueMarkers) {
  struct Case {
    FlagSpec spec;
    const char* want;
  } cases[] = {
      {{"ignore-dir, d", FlagKind::kTextList, ""}, "--ignore-dir value, -d value"},
      {{"package-path", FlagKind::kText, ""}, "--package-path value"},
      {{"all-deps", FlagKind::kSwitch, ""}, "--all-deps"},
      {{"help, h", FlagKind::kSwitch, ""}, "--help, -h"},
      {{"x, long", FlagKind::kText, ""}, "-x value, --long value"},
  };
  for (const Case& c : cases) {
    FlagSet fs({c.spec}, nullptr);
    EXPECT_EQ(FlagNamesColumn(fs.flags()[0]), c.want) << c.spec.names;
  }
}

TEST(HelpScreen, LayoutAndAlignment) {
  // name and invocation differ on purpose here: NAME must show "tool" while USAGE must show
  // "tool-bin".
  AppInfo app{"tool", "Does things", "1.2", "tool-bin"};
  FlagSet fs({{"a, b", FlagKind::kText, "first"},
              {"longest-name", FlagKind::kTextList, "second"},
              {"s", FlagKind::kSwitch, "third"}},
             nullptr);
  std::vector<CommandInfo> commands = {{"help, h", "Shows help", "[command]"},
                                       {"run", "Runs", ""}};
  // In the options block the longest first cell has 23 characters, so usages start after 25; "
  // -s" has 5 and is followed by 20 spaces. The commands block is narrower and has its own column.
  EXPECT_EQ(HelpScreen(app, fs.flags(), commands),
            "NAME:\n"
            "   tool - Does things\n"
            "\n"
            "USAGE:\n"
            "   tool-bin [global options] command [command options] [arguments...]\n"
            "   \n"
            "VERSION:\n"
            "   1.2\n"
            "   \n"
            "COMMANDS:\n"
            "     help, h  Shows help\n"
            "     run      Runs\n"
            "\n"
            "GLOBAL OPTIONS:\n"
            "   -a value, -b value    first\n"
            "   --longest-name value  second\n"
            "   -s                    third\n"
            "   \n");
}

TEST(VersionAndCommandHelp, Texts) {
  // The invocation "x" must appear in neither text, as both use the name.
  AppInfo app{"tool", "Does things", "1.2", "x"};
  EXPECT_EQ(VersionLine(app), "tool version 1.2\n");
  EXPECT_EQ(CommandHelp(app, {"help, h", "Shows help", "[command]"}),
            "NAME:\n   tool help - Shows help\n\nUSAGE:\n   tool help [command]\n");
}

}  // namespace
}  // namespace lumbra
