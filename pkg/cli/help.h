// The help screen, the version line and the help command's own help, as
// generated from an application's descriptor, flags and commands.
#ifndef LUMBRA_PKG_CLI_HELP_H_
#define LUMBRA_PKG_CLI_HELP_H_

#include <string>
#include <vector>

#include "pkg/cli/flag.h"

namespace lumbra {

// What an application says about itself.
struct AppInfo {
  std::string name;        // shown in the NAME section and the version line
  std::string usage;       // one-line description
  std::string version;
  std::string invocation;  // last element of the path the program was started as
};

// A command the parser knows.
struct CommandInfo {
  std::string names;  // comma-separated, as for flags
  std::string usage;
  std::string args_usage;
};

// The names column of a flag's help line: each name with "-" (one letter) or
// "--" (longer) before it and, unless the flag is a switch, " value" after
// it, joined by ", ".
std::string FlagNamesColumn(const Flag& flag);

// The full help screen. Within the options block and within the commands
// block, every first cell is padded to the longest first cell plus two.
std::string HelpScreen(const AppInfo& app, const std::vector<Flag>& flags,
                       const std::vector<CommandInfo>& commands);

// "NAME version VERSION\n".
std::string VersionLine(const AppInfo& app);

// The short help of one command.
std::string CommandHelp(const AppInfo& app, const CommandInfo& command);

}  // namespace lumbra

#endif  // LUMBRA_PKG_CLI_HELP_H_
