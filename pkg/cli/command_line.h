// An application's command line: its flags (plus the built-in help and
// version switches), its built-in help command, and the decisions taken
// after parsing (two forms of one flag, parse failure, help, version, the
// help command) that may end the run before the application's action.
#ifndef LUMBRA_PKG_CLI_COMMAND_LINE_H_
#define LUMBRA_PKG_CLI_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "pkg/cli/flag.h"
#include "pkg/cli/help.h"

namespace lumbra {

// What the parser decided: run the action, or end the run with `status`
// after writing `out` to standard output and `err` to standard error.
struct Decision {
  bool run_action = false;
  int status = 0;
  std::string out;
  std::string err;  // each message with its line end
};

// The parser of one application.
class CommandLine {
 public:
  // `options` are the application's flags; "help, h" and "version, v" are
  // appended after them.
  CommandLine(AppInfo app, const std::vector<FlagSpec>& options, QuoteFunc quote);

  // Parses `args` (the arguments after the invocation name) and decides.
  Decision Run(const std::vector<std::string>& args);

  const FlagSet& flags() const { return flags_; }
  const AppInfo& app() const { return app_; }
  std::string Help() const;

 private:
  // The two-forms message of the first flag whose two names were both used,
  // or "".
  std::string TwoFormsMessage() const;
  Decision HelpCommand(const std::vector<std::string>& args) const;

  AppInfo app_;
  FlagSet flags_;
  std::vector<CommandInfo> commands_;
};

// The last element of the path the program was started as.
std::string InvocationName(const char* argv0);

}  // namespace lumbra

#endif  // LUMBRA_PKG_CLI_COMMAND_LINE_H_
