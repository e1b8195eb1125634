/*
 * Turns an argument list into a Decision without printing or exiting itself. Run parses into the
 * flag set, then tries the outcomes in a fixed order, and the first that applies wins. Help text
 * is built from the same flags and commands that the parser holds.
 */
#include "pkg/cli/command_line.h"

#include <utility>

#include "pkg/base/path.h"

namespace lumbra {

namespace {

// Takes its own copy, so the caller's list stays as it was.
std::vector<FlagSpec> WithBuiltins(std::vector<FlagSpec> options) {
  options.push_back({"help, h", FlagKind::kSwitch, "show help"});
  options.push_back({"version, v", FlagKind::kSwitch, "print the version"});
  return options;
}

const CommandInfo kHelpCommand = {"help, h", "Shows a list of commands or help for one command",
                                  "[command]"};

bool IsHelpWord(const std::string& s) { return s == "help" || s == "h"; }

}  // namespace

// A null argv0 is treated as an empty path.
std::string InvocationName(const char* argv0) { return BasePath(argv0 ? argv0 : ""); }

CommandLine::CommandLine(AppInfo app, const std::vector<FlagSpec>& options, QuoteFunc quote)
    : app_(std::move(app)), flags_(WithBuiltins(options), std::move(quote)), commands_{kHelpCommand} {}

std::string CommandLine::Help() const { return HelpScreen(app_, flags_.flags(), commands_); }

std::string CommandLine::TwoFormsMessage() const {
  for (const Flag& f : flags_.flags()) {
    // The size test comes first because a flag with one name has no second entry to read. For
    // "dir, d" the message names the second form first: "d dir".
    if (f.names.size() >= 2 && f.used[0] && f.used[1]) {
      return "Cannot use two forms of the same flag: " + f.names[1] + " " + f.names[0];
    }
  }
  return "";
}

Decision CommandLine::Run(const std::vector<std::string>& args) {
  // The error is kept rather than returned at once, because two forms of one flag take precedence
  // over a parse failure.
  ErrorPtr parse_error = flags_.Parse(args);
  Decision d;
  if (std::string two = TwoFormsMessage(); !two.empty()) {
    d.status = 1;
    d.out = two + "\n" + Help();
    d.err = two + "\n";
    return d;
  }
  if (parse_error) {
    d.status = 1;
    d.out = "Incorrect Usage.\n\n" + Help();
    d.err = parse_error->Message() + "\n";
    return d;
  }
  // Tested before version, so giving both switches shows help.
  if (flags_.Switch("help")) {
    d.out = Help();
    return d;
  }
  if (flags_.Switch("version")) {
    d.out = VersionLine(app_);
    return d;
  }
  const std::vector<std::string>& positional = flags_.args();
  // Only the first positional argument can be the help command; a later "help" is left to the
  // action.
  if (!positional.empty() && IsHelpWord(positional[0])) return HelpCommand(positional);
  d.run_action = true;
  return d;
}

// args[0] is the help word itself and args[1] the topic; anything after that is ignored, so "h foo
// bar" reports only foo.
Decision CommandLine::HelpCommand(const std::vector<std::string>& args) const {
  Decision d;
  if (args.size() < 2) {
    d.out = Help();
  } else if (IsHelpWord(args[1])) {
    d.out = CommandHelp(app_, kHelpCommand);
  } else {
    d.status = 3;
    d.err = "No help topic for '" + args[1] + "'\n";
  }
  return d;
}

}  // namespace lumbra
