// Command-line flags with Go's flag syntax: long names with optional
// one-letter aliases, text, text-list and switch kinds, "-" or "--" before
// any name, "=" for an attached value, "--" to end the options, and parsing
// that stops at the first positional argument.
#ifndef LUMBRA_PKG_CLI_FLAG_H_
#define LUMBRA_PKG_CLI_FLAG_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"

namespace lumbra {

// What a flag holds.
enum class FlagKind {
  kText,      // one value; a later occurrence replaces an earlier one
  kTextList,  // one value per occurrence, appended in order
  kSwitch,    // on or off; never takes the next argument as its value
};

// The declaration of one flag. `names` is a comma-separated list such as
// "ignore-dir, d": each part, trimmed of spaces, is one name of the flag.
// A text flag with `values` takes only one of them: any other value fails
// the parse with "invalid value %q for flag -%s: " followed by the values
// ("want text or json").
struct FlagSpec {
  std::string names;
  FlagKind kind = FlagKind::kSwitch;
  std::string usage;
  std::vector<std::string> values = {};
};

// One declared flag with its value after parsing.
struct Flag {
  std::vector<std::string> names;  // in declaration order
  FlagKind kind = FlagKind::kSwitch;
  std::string usage;
  std::vector<std::string> values;  // kText: the values it takes, or empty for any

  std::string text;               // kText
  std::vector<std::string> list;  // kTextList
  bool on = false;                // kSwitch
  std::vector<bool> used;         // per name: whether it set the flag
};

// Go's %q of a text, used in parser messages.
using QuoteFunc = std::function<std::string(std::string_view)>;

// Reads a switch value: "1", "t", "T", "TRUE", "true", "True" are on;
// "0", "f", "F", "FALSE", "false", "False" are off. Anything else fails with
// "parse error".
Result<bool> ParseSwitchValue(std::string_view value);

// A set of flags and the parse of one argument list.
class FlagSet {
 public:
  // `quote` renders values in messages; without one they are put between
  // double quotes unchanged.
  FlagSet(const std::vector<FlagSpec>& specs, QuoteFunc quote);

  // Parses `args` (the arguments after the invocation name) from left to
  // right. Stops at the first failure and returns its message; flags set
  // before it keep their values. The positional arguments are in args().
  ErrorPtr Parse(const std::vector<std::string>& args);

  const std::vector<Flag>& flags() const { return flags_; }
  const std::vector<std::string>& args() const { return args_; }

  // The flag one of whose names is `name`, or null.
  const Flag* Find(std::string_view name) const;

  // Value accessors by any of a flag's names; a name that is not declared
  // (or of another kind) reads as the default.
  std::string Text(std::string_view name) const;
  std::vector<std::string> List(std::string_view name) const;
  bool Switch(std::string_view name) const;

 private:
  Flag* FindMutable(std::string_view name);
  ErrorPtr ParseOne(const std::vector<std::string>& args, size_t* i, bool* done);

  std::vector<Flag> flags_;
  std::vector<std::string> args_;
  QuoteFunc quote_;
};

// Splits a name list at "," and trims spaces from each part; empty parts
// are dropped.
std::vector<std::string> SplitFlagNames(std::string_view names);

}  // namespace lumbra

#endif  // LUMBRA_PKG_CLI_FLAG_H_
