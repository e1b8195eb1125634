// The command line of the built program: option syntax, the parser's
// messages and decisions, the help screen and version line, the help
// command, validation and the ignore-regex check, on a small workspace.
#include <unistd.h>

#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "tests/testutil/testutil.h"

namespace {

// The help screen; its version is the one the build declares.
const std::string kHelp = std::string(
    "NAME:\n"
    "   lumbra - List Go project resources (built with Go ?\?\?)\n"
    "\n"
    "USAGE:\n"
    "   lumbra [global options] command [command options] [arguments...]\n"
    "   \n"
    "VERSION:\n"
    "   ") + testutil::Version() + "\n" +
    "   \n"
    "COMMANDS:\n"
    "     help, h  Shows a list of commands or help for one command\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --ignore-dir value, -d value         Directory to ignore\n"
    "   --ignore-tree value, -t value        Directory tree to ignore\n"
    "   --ignore-regex value, -r value       Regex specified files/dirs to ignore\n"
    "   --package-path value                 Package entry point\n"
    "   --all-deps                           List imported packages including stdlib\n"
    "   --provided                           List provided packages\n"
    "   --imported                           List imported packages\n"
    "   --skip-self                          Skip imported packages with the same --package-path\n"
    "   --tests                              Apply the listing options over tests\n"
    "   --show-main                          Including main files in listings\n"
    "   --to-install                         List all resources recognized as essential part "
    "of the Go project\n"
    "   --include-extension value, -e value  Include all files with the extension in the "
    "recognized resources, e.g. .proto, .tmpl\n"
    "   --json                               Output as JSON artefact\n"
    "   --tags value                         Build tags to consider satisfied, comma-separated "
    "(replaces the -tags of GOFLAGS)\n"
    "   --all-platforms                      With --to-install, add the Go files that build "
    "constraints exclude\n"
    "   --format value                       How --provided and --imported print: text, or "
    "json for one go list -json record a line\n"
    "   --help, -h                           show help\n"
    "   --version, -v                        print the version\n"
    "   \n";

// Parse failures in the tables below expect this whole text on stdout, while the reason goes to
// stderr. It is built from kHelp at start-up, so it must stay below it: such objects in one file
// are initialized in order of definition.
const std::string kUsage = std::string("Incorrect Usage.\n\n") + kHelp;
const std::string kVersion = "lumbra version " + testutil::Version() + "\n";
const std::string kNoPath = "--package-path is not set\n";
// Expected once a path is given but no report is chosen. With neither, as in the run without
// arguments, kNoPath is the answer, so the path check comes first.
const std::string kNoReport =
    "At least one of --provided, --imported, --to-install or --json must be set\n";

// A fake GOROOT and an empty GOPATH workspace.
class CliTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so these directories are made afresh. The
  // workspace stays empty, so a command line that passes validation ends in NotFound, which is how
  // the tests tell that the action ran.
  void SetUp() override {
    t_.Mkdir("goroot/src");
    t_.Mkdir("gopath/src");
  }

  // `args` is taken by value because the program's own path is inserted in front of it. An empty
  // `argv0` selects the built binary; another path runs the program under that name.
  testutil::RunResult Lumbra(std::vector<std::string> args, const std::string& argv0 = "",
                             const std::map<std::string, std::string>& env = {}) {
    args.insert(args.begin(), argv0.empty() ? testutil::LumbraBinary() : argv0);
    testutil::RunOptions o;
    o.env = {{"GOROOT", t_.Sub("goroot")}, {"GOPATH", t_.Sub("gopath")}, {"HOME", t_.path()}};
    // Applied after the defaults, so a caller's entry replaces one of the same name: passing
    // GOPATH would override the workspace, while GOARM is simply added.
    for (const auto& [k, v] : env) o.env[k] = v;
    o.cwd = t_.path();
    return testutil::Run(args, o);
  }

  // Must name the same GOPATH that Lumbra() sets, since the message repeats it. `path` goes in
  // byte for byte, so even invalid UTF-8 such as "ex/\xff\xfe" is expected back unescaped.
  std::string NotFound(const std::string& path) const {
    return "Path " + path + " not found on " + t_.Sub("gopath") + "\n";
  }

  testutil::TempDir t_;
};

// The tables fill this by position, so the field order matters. Tests that run the program
// themselves leave `args` empty, as it then serves just as a failure label.
struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Uses EXPECT rather than ASSERT, so one mismatch doesn't hide the others or stop the caller's
// loop; the label tells which command line failed.
void Check(const Case& c, const testutil::RunResult& r) {
  std::string label = ::testing::PrintToString(c.args);
  EXPECT_EQ(r.status, c.status) << label;
  EXPECT_EQ(r.out, c.out) << label;
  EXPECT_EQ(r.err, c.err) << label;
}

// Help wins over version when both are given, and neither needs a valid package path. After "--",
// "help" is still taken as the command. The word after the command is the topic even if it looks
// like a switch, so "h --json x" looks up '--json' and exits with 3, not 1.
TEST_F(CliTest, HelpVersionAndTheHelpCommand) {
  const Case cases[] = {
      {{"--help"}, 0, kHelp, ""},
      {{"-h"}, 0, kHelp, ""},
      {{"--help", "--version"}, 0, kHelp, ""},
      {{"--package-path", "ex/app", "--json", "-help"}, 0, kHelp, ""},
      {{"--version"}, 0, kVersion, ""},
      {{"-v", "--package-path", "p"}, 0, kVersion, ""},
      {{"help"}, 0, kHelp, ""},
      {{"h"}, 0, kHelp, ""},
      {{"--package-path", "p", "--json", "--", "help"}, 0, kHelp, ""},
      {{"help", "help"},
       0,
       "NAME:\n   lumbra help - Shows a list of commands or help for one command\n\n"
       "USAGE:\n   lumbra help [command]\n",
       ""},
      {{"help", "foo"}, 3, "", "No help topic for 'foo'\n"},
      {{"h", "--json", "x"}, 3, "", "No help topic for '--json'\n"},
  };
  for (const Case& c : cases) Check(c, Lumbra(c.args));
}

// The whole command line is parsed before help is honoured, so "--help --bogus" fails in either
// order. Using both forms of a flag differs from other failures: its message appears on stdout
// too, in place of "Incorrect Usage.", as well as on stderr.
TEST_F(CliTest, ParserFailures) {
  // The short name comes first whichever form was typed first, as "--version -v" shows. When both
  // the -d and -e pairs clash, this one is reported, even with the -e pair earlier on the command
  // line.
  const std::string two_d = "Cannot use two forms of the same flag: d ignore-dir\n";
  const std::string two_e = "Cannot use two forms of the same flag: e include-extension\n";
  const Case cases[] = {
      {{"--help", "--bogus"}, 1, kUsage, "flag provided but not defined: -bogus\n"},
      {{"--bogus", "--help"}, 1, kUsage, "flag provided but not defined: -bogus\n"},
      {{"-x"}, 1, kUsage, "flag provided but not defined: -x\n"},
      {{"---json"}, 1, kUsage, "bad flag syntax: ---json\n"},
      {{"-=json"}, 1, kUsage, "bad flag syntax: -=json\n"},
      {{"--package-path"}, 1, kUsage, "flag needs an argument: -package-path\n"},
      {{"--json", "-e"}, 1, kUsage, "flag needs an argument: -e\n"},
      {{"--json=maybe"}, 1, kUsage, "invalid boolean value \"maybe\" for -json: parse error\n"},
      {{"--tests=\xff\n"}, 1, kUsage, "invalid boolean value \"\\xff\\n\" for -tests: parse error\n"},
      // --format takes text or json only, exactly so spelled; the check is
      // the parser's, so it comes before validation.
      {{"--format", "xml", "--package-path", "p", "--imported"}, 1, kUsage,
       "invalid value \"xml\" for flag -format: want text or json\n"},
      {{"--format=JSON"}, 1, kUsage, "invalid value \"JSON\" for flag -format: want text or json\n"},
      {{"--format="}, 1, kUsage, "invalid value \"\" for flag -format: want text or json\n"},
      {{"--format", "json\xff"}, 1, kUsage,
       "invalid value \"json\\xff\" for flag -format: want text or json\n"},
      {{"--json", "--format"}, 1, kUsage, "flag needs an argument: -format\n"},
      {{"-d", "x", "--ignore-dir", "y"}, 1, two_d + kHelp, two_d},
      {{"--include-extension", "x", "-e", "y", "-d", "a", "--ignore-dir", "b"}, 1, two_d + kHelp,
       two_d},
      // The two-forms check comes before the parse failure.
      {{"-e", "x", "--include-extension", "y", "--bogus"}, 1, two_e + kHelp, two_e},
      {{"--version", "-v"}, 1, "Cannot use two forms of the same flag: v version\n" + std::string(kHelp),
       "Cannot use two forms of the same flag: v version\n"},
  };
  for (const Case& c : cases) Check(c, Lumbra(c.args));
}

// A missing path is reported before a bad expression: "-r a( --json" yields kNoPath. An empty path
// counts as missing, and "--json=false" as no report chosen. Parsing stops at the first positional
// word, so the path after "word" is never seen. A flag that needs a value takes the next argument
// as it stands, so "--package-path --json --provided" looks for a package named "--json".
TEST_F(CliTest, ValidationAndTheAction) {
  const Case cases[] = {
      {{}, 1, "", kNoPath},
      {{"--json"}, 1, "", kNoPath},
      {{"--package-path="}, 1, "", kNoPath},
      {{"--package-path", ""}, 1, "", kNoPath},
      {{"word", "--package-path", "ex/app", "--json"}, 1, "", kNoPath},
      {{"-r", "a(", "--json"}, 1, "", kNoPath},
      {{"--package-path", "ex/app"}, 1, "", kNoReport},
      {{"--package-path", "ex/app", "--json=false", "--all-deps", "--tests", "--show-main",
        "--skip-self"},
       1, "", kNoReport},
      {{"--package-path", "ex/app", "--format", "json"}, 1, "", kNoReport},
      {{"--format", "json", "--json"}, 1, "", kNoPath},
      {{"--package-path", "ex/app", "--json", "-r", "ok", "-r", "a("},
       1, "", "invalid --ignore-regex \"a(\": missing ): a(\n"},
      {{"--package-path", "ex/app", "--to-install", "--ignore-regex=\xff"},
       1, "", "invalid --ignore-regex \"\\xff\": invalid UTF-8\n"},
      // The action ran: a later occurrence of the path wins, a positional
      // "true" after a switch is ignored, one or two dashes are alike.
      {{"--package-path", "a", "-package-path", "ex/b", "--json", "true"}, 1, "", NotFound("ex/b")},
      {{"--package-path=--json", "--provided"}, 1, "", NotFound("--json")},
      {{"--package-path", "--json", "--provided"}, 1, "", NotFound("--json")},
      {{"-package-path", "ex/\xff\xfe", "-to-install=1"}, 1, "", NotFound("ex/\xff\xfe")},
  };
  for (const Case& c : cases) Check(c, Lumbra(c.args));
}

TEST_F(CliTest, VeryLongArguments) {
  // Close to the system's limit for one argument (128 KiB).
  std::string longer(120000, 'p');
  // --imported is there to satisfy the report check, so that the run reaches the lookup and echoes
  // the long path.
  testutil::RunResult r = Lumbra({"--package-path", longer, "--imported"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  // Compared inside EXPECT_TRUE so that a failure prints the first 200 bytes, not two strings of
  // 120000 characters.
  EXPECT_TRUE(r.err == NotFound(longer)) << r.err.substr(0, 200);
  // Here the long text is the flag's name. The two leading dashes make the argument 120002 bytes,
  // still under the limit, and the message shows a single dash.
  r = Lumbra({"--" + longer});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_TRUE(r.err == "flag provided but not defined: -" + longer + "\n") << r.err.substr(0, 200);
}

// The usage line follows the name the program was started by, here a symbolic link, while the NAME
// section keeps "lumbra".
TEST_F(CliTest, InvocationNameInTheUsageLine) {
  ASSERT_EQ(symlink(testutil::LumbraBinary().c_str(), t_.Sub("other-name").c_str()), 0);
  std::string help = kHelp;
  const std::string from = "   lumbra [global options]";
  // `from` must occur in kHelp word for word: if find() fails, replace() throws std::out_of_range.
  // Its "[global options]" part keeps the match off the earlier "   lumbra - List" line.
  help.replace(help.find(from), from.size(), "   other-name [global options]");
  Check({{}, 0, help, ""}, Lumbra({"--help"}, t_.Sub("other-name")));
}

TEST_F(CliTest, LoaderSettingsAreReadFirst) {
  // An invalid GOARM ends the run before the command line is looked at.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--bogus"}, {"--package-path", "p", "--json"}}) {
    // Neither the help screen nor the usage text may appear, although "--help" and "--bogus" would
    // each print one with a valid setting.
    testutil::RunResult r = Lumbra(args, "", {{"GOARM", "8"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The message starts with a date and time that change from run to run, hence a pattern.
    // regex_match must cover the whole text, so extra output on stderr fails the test.
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "
                          "Invalid GOARM value\\. Must be 5, 6, or 7\\.\n")))
        << r.err;
  }
  // An accepted value lets the run go on, which shows that the value 8 stopped the runs above, not
  // the mere presence of GOARM.
  Check({{}, 0, kVersion, ""}, Lumbra({"-v"}, "", {{"GOARM", "7"}}));
}

}  // namespace
