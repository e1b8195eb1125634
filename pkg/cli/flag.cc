/*
 * Turns a list of flag declarations into a parsed set of values and the arguments left over. The
 * constructor expands each declaration into a stored flag. Parse then walks the arguments, handing
 * each step a shared index that moves past an option and its value together. Each option is looked
 * up by name and its value written into the stored flag, which the accessors later read by any of
 * its names. Values stay in the set between parses, so a clean result needs a new set.
 */
#include "pkg/cli/flag.h"

#include <utility>

#include "pkg/base/concat.h"

namespace lumbra {

namespace {

// Only the space character is trimmed, so a tab stays part of a name. The result views the
// caller's buffer and owns nothing.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "want a", "want a or b", "want a, b or c".
std::string WantedValues(const std::vector<std::string>& values) {
  std::string out = "want ";
  for (size_t i = 0; i < values.size(); ++i) {
    // For a, b, c the separator before b (i = 1) is ", " and the one before c (i + 1 == 3) is " or
    // ".
    if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
    out += values[i];
  }
  return out;
}

bool OneOf(std::string_view v, const std::vector<std::string>& values) {
  for (const std::string& x : values) {
    if (x == v) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> SplitFlagNames(std::string_view names) {
  std::vector<std::string> out;
  for (;;) {
    size_t comma = names.find(',');
    // When no comma is left, comma is npos and substr takes the whole remainder, so the last part
    // is handled before the loop breaks.
    std::string_view part = TrimSpaces(names.substr(0, comma));
    if (!part.empty()) out.emplace_back(part);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return out;
}

Result<bool> ParseSwitchValue(std::string_view v) {
  if (v == "1" || v == "t" || v == "T" || v == "TRUE" || v == "true" || v == "True") {
    return {true, nullptr};
  }
  if (v == "0" || v == "f" || v == "F" || v == "FALSE" || v == "false" || v == "False") {
    return {false, nullptr};
  }
  return {false, MakeError("parse error")};
}

FlagSet::FlagSet(const std::vector<FlagSpec>& specs, QuoteFunc quote) : quote_(std::move(quote)) {
  // Calling an empty std::function throws, so a default is installed here and ParseOne can call
  // quote_ without a check.
  if (!quote_) {
    quote_ = [](std::string_view s) { return Concat("\"", s, "\""); };
  }
  for (const FlagSpec& spec : specs) {
    Flag f;
    f.names = SplitFlagNames(spec.names);
    f.kind = spec.kind;
    f.usage = spec.usage;
    f.values = spec.values;
    // Stays index-aligned with names: used[n] belongs to names[n].
    f.used.assign(f.names.size(), false);
    flags_.push_back(std::move(f));
  }
}

// Matches bytes exactly, case included. If two flags share a name, the one declared first is
// found. The pointer stays valid because flags_ does not grow after construction.
Flag* FlagSet::FindMutable(std::string_view name) {
  for (Flag& f : flags_) {
    for (const std::string& n : f.names) {
      if (n == name) return &f;
    }
  }
  return nullptr;
}

const Flag* FlagSet::Find(std::string_view name) const {
  return const_cast<FlagSet*>(this)->FindMutable(name);
}

std::string FlagSet::Text(std::string_view name) const {
  const Flag* f = Find(name);
  return f && f->kind == FlagKind::kText ? f->text : std::string();
}

std::vector<std::string> FlagSet::List(std::string_view name) const {
  const Flag* f = Find(name);
  return f && f->kind == FlagKind::kTextList ? f->list : std::vector<std::string>();
}

bool FlagSet::Switch(std::string_view name) const {
  const Flag* f = Find(name);
  return f && f->kind == FlagKind::kSwitch && f->on;
}

ErrorPtr FlagSet::Parse(const std::vector<std::string>& args) {
  // Positional arguments start afresh, and remain empty if parsing fails. Flag values and used
  // marks are not reset, so a list would keep growing over a second parse.
  args_.clear();
  size_t i = 0;
  bool done = false;
  while (i < args.size() && !done) {
    if (ErrorPtr err = ParseOne(args, &i, &done)) return err;
  }
  if (i < args.size()) args_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return nullptr;
}

// Reads the option at args[*i] and whatever value it takes, advancing *i past
// them. Sets *done, leaving *i at the first positional argument, when the
// options end there.
ErrorPtr FlagSet::ParseOne(const std::vector<std::string>& args, size_t* i, bool* done) {
  const std::string& arg = args[*i];
  // An empty argument, a lone "-" and a plain word all count as positional. The size test comes
  // first so that arg[0] and arg[1] exist.
  if (arg.size() < 2 || arg[0] != '-') {
    *done = true;
    return nullptr;
  }
  size_t dashes = 1;
  if (arg[1] == '-') {
    dashes = 2;
    if (arg.size() == 2) {  // "--" ends the options and is dropped
      ++*i;
      *done = true;
      return nullptr;
    }
  }
  std::string_view name = std::string_view(arg).substr(dashes);
  // Catches "---x", "-=x" and "--=x", where no name follows the dashes.
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return MakeError("bad flag syntax: " + arg);
  }
  // Advancing before the value is read makes args[*i] the next argument, the candidate for a
  // detached value.
  ++*i;
  bool has_value = false;
  std::string_view value;
  // Only the first "=" splits, so "--path=b=c" gives the value "b=c". has_value keeps "--path=",
  // an empty value, distinct from "--path", which needs the next argument.
  if (size_t eq = name.find('='); eq != std::string_view::npos) {
    has_value = true;
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
  }
  Flag* flag = FindMutable(name);
  if (flag == nullptr) {
    return MakeError("flag provided but not defined: -" + std::string(name));
  }
  if (flag->kind == FlagKind::kSwitch) {
    if (has_value) {
      Result<bool> b = ParseSwitchValue(value);
      if (!b.ok()) {
        return MakeError("invalid boolean value " + quote_(value) + " for -" + std::string(name) +
                         ": " + b.error->Message());
      }
      flag->on = b.value;
    } else {
      flag->on = true;
    }
  } else {
    std::string taken;
    if (has_value) {
      taken = std::string(value);
    } else if (*i < args.size()) {
      // The next argument is taken as it stands, even if it looks like an option or is "--".
      taken = args[(*i)++];
    } else {
      return MakeError("flag needs an argument: -" + std::string(name));
    }
    // Checked before anything is stored, so a rejected value leaves the earlier one in place.
    if (flag->kind == FlagKind::kText && !flag->values.empty() && !OneOf(taken, flag->values)) {
      return MakeError("invalid value " + quote_(taken) + " for flag -" + std::string(name) + ": " +
                       WantedValues(flag->values));
    }
    if (flag->kind == FlagKind::kText) {
      flag->text = std::move(taken);
    } else {
      flag->list.push_back(std::move(taken));
    }
  }
  // Reached only after the value was accepted, so a failed occurrence leaves no mark.
  for (size_t n = 0; n < flag->names.size(); ++n) {
    if (flag->names[n] == name) flag->used[n] = true;
  }
  return nullptr;
}

}  // namespace lumbra
