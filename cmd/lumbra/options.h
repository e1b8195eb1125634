// The program's descriptor and option table, the option values the action
// uses, their validation, and the ignore rules built from them.
#ifndef LUMBRA_CMD_LUMBRA_OPTIONS_H_
#define LUMBRA_CMD_LUMBRA_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/cli/flag.h"
#include "pkg/cli/help.h"
#include "pkg/util/ignore.h"

namespace lumbra {

// Name, usage text and version; `invocation` is shown in the usage line.
AppInfo Application(const std::string& invocation);

// The program's options in help order (the parser adds help and version).
const std::vector<FlagSpec>& OptionTable();

// The option values after parsing, list values in command-line order.
struct Options {
  std::vector<std::string> ignore_dirs;
  std::vector<std::string> ignore_trees;
  std::vector<std::string> ignore_regexes;
  std::string package_path;
  bool all_deps = false;
  bool provided = false;
  bool imported = false;
  bool skip_self = false;
  bool tests = false;
  bool show_main = false;
  bool to_install = false;
  std::vector<std::string> extensions;
  bool json = false;
  // --tags when it was given (even empty): it replaces the -tags of GOFLAGS.
  std::optional<std::string> tags;
  bool all_platforms = false;
  bool json_records = false;  // --format json
};

Options ReadOptions(const FlagSet& flags);

// Fails with "--package-path is not set" or, when no report is chosen,
// "At least one of --provided, --imported, --to-install or --json must be set".
ErrorPtr Validate(const Options& o);

// The ignore rules: tree values that the package path begins with and dir
// values that are proper prefixes of it are dropped (byte-wise; the empty
// value is a prefix of everything); every regex value is compiled, and one
// that does not compile fails with its text and the engine's reason.
Result<util::Ignore> BuildIgnore(const Options& o);

}  // namespace lumbra

#endif  // LUMBRA_CMD_LUMBRA_OPTIONS_H_
