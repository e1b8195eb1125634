/*
 * Builds the help texts as plain strings from an application's descriptor, its flags and its
 * commands. HelpScreen collects two-cell rows for commands and for options and passes each set to
 * AlignedBlock, so the two blocks are padded independently. Command names go through the same
 * splitter as flag names, which evens out their spacing before they are printed.
 */
#include "pkg/cli/help.h"

#include <algorithm>
#include <utility>

namespace lumbra {

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

// Lines of two cells; the first cells padded to the longest one plus two.
std::string AlignedBlock(const std::vector<std::pair<std::string, std::string>>& rows) {
  // Widths are counted in bytes. With no rows the result is empty, and the caller's heading stands
  // alone.
  size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::string out;
  for (const auto& [first, second] : rows) {
    out += first;
    // Cannot underflow, since width is at least the size of every first cell. With cells of 12 and
    // 8 bytes, the shorter one gets 12 + 2 - 8 = 6 spaces.
    out.append(width + 2 - first.size(), ' ');
    out += second;
    out += '\n';
  }
  return out;
}

}  // namespace

std::string FlagNamesColumn(const Flag& flag) {
  std::string out;
  for (size_t i = 0; i < flag.names.size(); ++i) {
    if (i > 0) out += ", ";
    out += flag.names[i].size() == 1 ? "-" : "--";
    out += flag.names[i];
    if (flag.kind != FlagKind::kSwitch) out += " value";
  }
  return out;
}

std::string HelpScreen(const AppInfo& app, const std::vector<Flag>& flags,
                       const std::vector<CommandInfo>& commands) {
  std::string out;
  out += "NAME:\n";
  out += "   " + app.name + " - " + app.usage + "\n";
  out += "\n";
  out += "USAGE:\n";
  out += "   " + app.invocation + " [global options] command [command options] [arguments...]\n";
  // The line holds three spaces and is not empty; the expected text in the tests depends on that,
  // here and in the other spaced lines.
  out += "   \n";
  out += "VERSION:\n";
  out += "   " + app.version + "\n";
  out += "   \n";
  out += "COMMANDS:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CommandInfo& c : commands) {
    rows.emplace_back("     " + JoinNames(SplitFlagNames(c.names)), c.usage);
  }
  out += AlignedBlock(rows);
  out += "\n";
  out += "GLOBAL OPTIONS:\n";
  // The rows are reused for the options, so the command rows have to go first.
  rows.clear();
  for (const Flag& f : flags) rows.emplace_back("   " + FlagNamesColumn(f), f.usage);
  out += AlignedBlock(rows);
  out += "   \n";
  return out;
}

std::string VersionLine(const AppInfo& app) { return app.name + " version " + app.version + "\n"; }

std::string CommandHelp(const AppInfo& app, const CommandInfo& command) {
  std::vector<std::string> names = SplitFlagNames(command.names);
  // Only the first name is shown; a command without names gets an empty one instead of an
  // out-of-range read.
  std::string name = names.empty() ? std::string() : names[0];
  std::string out;
  out += "NAME:\n";
  out += "   " + app.name + " " + name + " - " + command.usage + "\n";
  out += "\n";
  out += "USAGE:\n";
  out += "   " + app.name + " " + name + " " + command.args_usage + "\n";
  return out;
}

}  // namespace lumbra
