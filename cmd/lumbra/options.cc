/*
 * Carries the command line from declared flags to the values a run works with. The names that
 * ReadOptions looks up must match the long names in OptionTable. RunAction calls Validate before
 * BuildIgnore, whose rules are filtered against the package path that Validate requires. Both
 * report trouble through their return value and print nothing.
 */
#include "cmd/lumbra/options.h"

#include <memory>

#include "pkg/golang/quote.h"

namespace lumbra {

namespace {

// Whether `re` uses the escape \C (any single byte), which RE2 accepts but
// Go's syntax does not. Text between \Q and \E is literal.
bool HasByteEscape(std::string_view re) {
  // An escape consumes two bytes, so in \\C the second backslash counts as escaped and the C after
  // it is a plain letter.
  for (size_t i = 0; i + 1 < re.size(); ++i) {
    if (re[i] != '\\') continue;
    char next = re[++i];
    if (next == 'C') return true;
    if (next == 'Q') {
      // Without a closing \E the rest is literal. Otherwise i lands on the E and the loop steps
      // past it: in \Qa\C\E\C the first \C is skipped and the last one is found.
      size_t end = re.find("\\E", i + 1);
      if (end == std::string_view::npos) return false;
      i = end + 1;
    }
  }
  return false;
}

}  // namespace

// LUMBRA_VERSION is the version declared in the build's project() line.
AppInfo Application(const std::string& invocation) {
  return {"lumbra", "List Go project resources (built with Go ?\?\?)", LUMBRA_VERSION, invocation};
}

const std::vector<FlagSpec>& OptionTable() {
  static const std::vector<FlagSpec> table = {
      {"ignore-dir, d", FlagKind::kTextList, "Directory to ignore"},
      {"ignore-tree, t", FlagKind::kTextList, "Directory tree to ignore"},
      {"ignore-regex, r", FlagKind::kTextList, "Regex specified files/dirs to ignore"},
      {"package-path", FlagKind::kText, "Package entry point"},
      {"all-deps", FlagKind::kSwitch, "List imported packages including stdlib"},
      {"provided", FlagKind::kSwitch, "List provided packages"},
      {"imported", FlagKind::kSwitch, "List imported packages"},
      {"skip-self", FlagKind::kSwitch, "Skip imported packages with the same --package-path"},
      {"tests", FlagKind::kSwitch, "Apply the listing options over tests"},
      {"show-main", FlagKind::kSwitch, "Including main files in listings"},
      {"to-install", FlagKind::kSwitch,
       "List all resources recognized as essential part of the Go project"},
      {"include-extension, e", FlagKind::kTextList,
       "Include all files with the extension in the recognized resources, e.g. .proto, .tmpl"},
      {"json", FlagKind::kSwitch, "Output as JSON artefact"},
      {"tags", FlagKind::kText,
       "Build tags to consider satisfied, comma-separated (replaces the -tags of GOFLAGS)"},
      {"all-platforms", FlagKind::kSwitch,
       "With --to-install, add the Go files that build constraints exclude"},
      {"format", FlagKind::kText,
       "How --provided and --imported print: text, or json for one go list -json record a line",
       {"text", "json"}},
  };
  return table;
}

Options ReadOptions(const FlagSet& f) {
  Options o;
  o.ignore_dirs = f.List("ignore-dir");
  o.ignore_trees = f.List("ignore-tree");
  o.ignore_regexes = f.List("ignore-regex");
  o.package_path = f.Text("package-path");
  o.all_deps = f.Switch("all-deps");
  o.provided = f.Switch("provided");
  o.imported = f.Switch("imported");
  o.skip_self = f.Switch("skip-self");
  o.tests = f.Switch("tests");
  o.show_main = f.Switch("show-main");
  o.to_install = f.Switch("to-install");
  o.extensions = f.List("include-extension");
  o.json = f.Switch("json");
  // An empty --tags still sets the optional, and RunAction then calls SetBuildTags with the empty
  // text; without the flag it makes no such call.
  if (const Flag* tags = f.Find("tags")) {
    for (bool used : tags->used) {
      if (used) o.tags = tags->text;
    }
  }
  o.all_platforms = f.Switch("all-platforms");
  o.json_records = f.Text("format") == "json";
  return o;
}

ErrorPtr Validate(const Options& o) {
  if (o.package_path.empty()) return MakeError("--package-path is not set");
  // RunAction falls through to the to-install report when no other switch is on, so without this
  // check a run with no report chosen would produce that one.
  if (!o.provided && !o.imported && !o.to_install && !o.json) {
    return MakeError("At least one of --provided, --imported, --to-install or --json must be set");
  }
  return nullptr;
}

Result<util::Ignore> BuildIgnore(const Options& o) {
  Result<util::Ignore> r;
  const std::string& path = o.package_path;
  // For path ex/app, the tree values ex, ex/a and ex/app are all dropped.
  for (const std::string& v : o.ignore_trees) {
    if (!path.starts_with(v)) r.value.Trees.push_back(v);
  }
  for (const std::string& v : o.ignore_dirs) {
    // A value equal to the whole path is kept here, unlike in the trees: for ex/app, ex is dropped
    // and ex/app stays.
    if (!(path.starts_with(v) && path.size() > v.size())) r.value.Dirs.push_back(v);
  }
  RE2::Options options;
  // RE2 would otherwise log a failed compile itself, besides the error returned below.
  options.set_log_errors(false);
  for (const std::string& v : o.ignore_regexes) {
    if (HasByteEscape(v)) {
      r.error = MakeError("invalid --ignore-regex " + golang::Quote(v) +
                          ": invalid escape sequence: \\C");
      return r;
    }
    auto re = std::make_unique<RE2>(v, options);
    if (!re->ok()) {
      r.error = MakeError("invalid --ignore-regex " + golang::Quote(v) + ": " + re->error());
      return r;
    }
    r.value.Regexes.push_back(std::move(re));
  }
  return r;
}

}  // namespace lumbra
