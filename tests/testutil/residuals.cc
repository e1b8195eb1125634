/*
 * Decides, one rule at a time, whether a difference between lumbra's record and the toolchain's is
 * an expected one. The checks work on their arguments alone, except that ErrorRecordDifference and
 * PackageCommentText also read source files. For synopses the pieces chain: PackageCommentText
 * picks the comment text, a caller hands it to DocDifference, and that consults NewerSyntaxMatters
 * before it accepts a syntax-related class.
 */
#include "tests/testutil/residuals.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "pkg/golang/parser.h"
#include "pkg/golang/synopsis.h"
#include "tests/testutil/testutil.h"

namespace residuals {

bool ToolInBin(const std::string& path, const std::string& goroot, const std::string& ours,
               const std::string& theirs) {
  static const Set kSeventeen = {"cmd/addr2line", "cmd/api", "cmd/asm", "cmd/compile", "cmd/cgo",
                                 "cmd/cover", "cmd/dist", "cmd/doc", "cmd/fix", "cmd/link",
                                 "cmd/newlink", "cmd/nm", "cmd/objdump", "cmd/pack", "cmd/pprof",
                                 "cmd/trace", "cmd/vet"};
  // The last path element: "cmd/buildid" gives "buildid". Without a slash, rfind's npos plus 1
  // wraps to 0 and the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  return path.starts_with("cmd/") && !kSeventeen.count(path) && ours == goroot + "/bin/" + name &&
         theirs == goroot + "/pkg/tool/linux_amd64/" + name;
}

void ImplicitRuntimeDeps(int release, const std::string& path, const Set& runtime_closure,
                         const Set& sys_closure, Set* out) {
  if (release >= 24) return;
  const bool runtime_internal = path.starts_with("runtime/internal/");
  // Members of runtime's closure are left out because runtime itself depends on them; adding it
  // here would make them depend on their own importers.
  if (path != "runtime" && path != "unsafe" && !runtime_internal && !runtime_closure.count(path)) {
    out->insert(runtime_closure.begin(), runtime_closure.end());
  }
  // runtime/internal/sys is excluded so that it does not gain itself as a dependency.
  if ((path == "runtime" || runtime_internal) && path != "runtime/internal/sys") {
    out->insert(sys_closure.begin(), sys_closure.end());
  }
}

bool PathAtVersion(const std::string& path, const std::string& their_error) {
  return path.find('@') != std::string::npos &&
         their_error.find("path@version syntax") != std::string::npos;
}

bool NonCSourcesWithoutCgo(bool ours_error, const std::string& their_error, const Strings& cxx,
                           const Strings& m, const Strings& f) {
  if (ours_error) return false;
  // Each kind's label is the start of the expected message. The whole message must match, file
  // order included: {"a.cc", "b.cc"} must appear as "a.cc b.cc".
  const std::pair<const char*, const Strings*> kinds[] = {
      {"C++", &cxx}, {"Objective-C", &m}, {"Fortran", &f}};
  for (const auto& [kind, files] : kinds) {
    if (files->empty()) continue;
    std::string joined;
    for (const std::string& x : *files) joined += (joined.empty() ? "" : " ") + x;
    if (their_error == std::string(kind) + " source files not allowed when not using cgo or SWIG: " + joined) {
      return true;
    }
  }
  return false;
}

bool SyntaxErrorPosition(const std::string& ours, const std::string& theirs) {
  // The leading newline marks a message that carries a position. With theirs "expected ';'", ours
  // "\na.go:3:1: expected ';'" matches through ": " + theirs.
  return ours.size() > 1 && ours[0] == '\n' && ours.find(": " + theirs) != std::string::npos;
}

bool NamesImportCollision(const std::string& error, const Strings& deps_errors) {
  const char kText[] = "case-insensitive import collision: ";
  if (error.find(kText) != std::string::npos) return true;
  return std::any_of(deps_errors.begin(), deps_errors.end(),
                     [&](const std::string& e) { return e.find(kText) != std::string::npos; });
}

bool StaleByTargets(int release, const std::string& reason) {
  static const Set reasons = {"builtin package", "errors loading package", "no install target",
                              "cannot stat install target", "build ID mismatch", "stale dependency",
                              "standard package in Go release distribution", "newer dependency",
                              "newer compiler", "newer linker", "newer source file", ""};
  // The empty reason in the set covers a record that states none. The "no source code for package"
  // text is matched by prefix, so whatever follows it may vary.
  return release < 20 && (reasons.count(reason) > 0 || reason.starts_with("no source code for package"));
}

namespace {

// The path that a "cannot find package" message names, or "".
std::string MissingPackage(const std::string& err) {
  const std::string head = "cannot find package \"";
  if (!err.starts_with(head)) return "";
  size_t end = err.find('"', head.size());
  return end == std::string::npos ? "" : err.substr(head.size(), end - head.size());
}

// Splits "file:line:col".
bool SplitPos(const std::string& pos, std::string* file, int* line, int* col) {
  // Splits from the right, so colons within the file name stay in it: "a.go:12:5" gives "a.go", 12
  // and 5.
  size_t c2 = pos.rfind(':');
  // A colon at index 0 must stop here, since c2 - 1 would wrap around and the next search would
  // cover the whole string.
  if (c2 == std::string::npos || c2 == 0) return false;
  size_t c1 = pos.rfind(':', c2 - 1);
  if (c1 == std::string::npos) return false;
  *file = pos.substr(0, c1);
  *line = std::atoi(pos.substr(c1 + 1, c2 - c1 - 1).c_str());
  *col = std::atoi(pos.substr(c2 + 1).c_str());
  // atoi gives 0 for text that is no number, so this also rejects non-numeric parts. The outputs
  // are already written by then and count only on true.
  return *line > 0 && *col > 0;
}

// The byte at line `line`, column `col` (both from 1) of the file `path`.
char ByteAt(const std::string& path, int line, int col) {
  const std::string text = testutil::ReadFile(path);
  size_t at = 0;
  for (int l = 1; l < line && at != std::string::npos; ++l) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  // Yields 0, which is no quote, when the file has too few lines or the column lies past the end
  // of the text. SplitPos guarantees that `col` is at least 1.
  if (at == std::string::npos || at + col - 1 >= text.size()) return 0;
  return text[at + col - 1];
}

bool IsQuote(char c) { return c == '"' || c == '`'; }

}  // namespace

// Works on a copy of our stack, removing what a class explains before comparing the rest. Classes
// are inserted as they are found, so `classes` may have gained entries even when the result is
// false.
bool ErrorRecordDifference(const ErrorRecord& ours, const ErrorRecord& theirs,
                           const std::string& cwd, Set* classes) {
  const std::string& err = ours.Err;
  if (err != theirs.Err) return false;
  Strings stack = ours.ImportStack;
  const Strings& their_stack = theirs.ImportStack;
  const std::string missing = MissingPackage(err);
  // With `missing` "b", ours [a, b] against theirs [a] is cut to [a] and then agrees. If their
  // stack ends with the path too, nothing is cut.
  if (!missing.empty() && !stack.empty() && stack.back() == missing &&
      (their_stack.empty() || their_stack.back() != missing)) {
    stack.pop_back();
    classes->insert(kStackEndsAtMissing);
  }
  if (stack.size() == 1 && their_stack.empty() &&
      err.starts_with("case-insensitive import collision: ")) {
    stack.clear();
    classes->insert(kOwnCollisionStack);
  }
  if (ours.Pos != theirs.Pos) {
    std::string f1, f2;
    int l1, c1, l2, c2;
    if (theirs.Pos.empty() && (!missing.empty() || err.starts_with("no Go files in ") ||
                               err.starts_with("build constraints exclude all Go files in "))) {
      classes->insert(kFirstImportPos);
    } else if (SplitPos(ours.Pos, &f1, &l1, &c1) && SplitPos(theirs.Pos, &f2, &l2, &c2) &&
               f1 == f2 && l1 == l2 && c1 > c2) {
      const std::string file = f1.starts_with("/") ? f1 : cwd + "/" + f1;
      // In `import f "fmt"` our column is 10, at the quote, and theirs is 8, at the name. Reading
      // both bytes confirms this, so that another column difference on the same line is not taken
      // for a named import.
      if (!IsQuote(ByteAt(file, l1, c1)) || IsQuote(ByteAt(file, l2, c2))) return false;
      classes->insert(kNamedImportColumn);
    } else {
      return false;
    }
  }
  if (stack != their_stack) {
    // Looks at the original stack, because the cut above has already emptied the copy when the
    // missing path was its only entry.
    const bool listed_itself = ours.ImportStack.size() == 1 && ours.ImportStack[0] == missing;
    // Two non-empty chains are accepted whatever they contain; an empty one of ours passes only
    // when the missing path was listed itself.
    if (their_stack.empty() || (stack.empty() && !listed_itself)) return false;
    classes->insert(kSharedErrorStack);
  }
  return true;
}

bool UnlistedIncomplete(const std::string& their_error) {
  return their_error.starts_with("case-insensitive import collision: ");
}

bool RuntimeCgoInPattern(bool cgo, const Strings& ours, const Strings& theirs) {
  return !cgo && std::find(ours.begin(), ours.end(), "runtime/cgo") != ours.end() &&
         std::find(theirs.begin(), theirs.end(), "runtime/cgo") == theirs.end();
}

bool VendoredCommandInCmd(const std::string& pattern, const std::string& path,
                          const std::string& name, const Strings& theirs) {
  return pattern == "cmd" && name == "main" && path.starts_with("cmd/vendor/") &&
         std::find(theirs.begin(), theirs.end(), path) == theirs.end();
}

// An empty name is not hidden: index 0 of an empty const string reads as the null character.
bool HiddenName(const std::string& name) { return name[0] == '_' || name[0] == '.'; }
bool ForFile(const std::string& name) { return name.ends_with(".for"); }

bool NewerSyntaxMatters(const std::string& text) {
  // Without a blank line, find returns npos and the paragraph is the whole text.
  std::string para = text.substr(0, text.find("\n\n"));
  if (golang::Synopsis(para) != golang::Synopsis(text)) return true;
  std::istringstream in(para);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    char c = line[0];
    if (c == ' ' || c == '\t' || c == '#' || c == '-' || c == '*' || c == '+') return true;
    // A numbered list item has its "." or ")" before the first blank: "1. Foo" qualifies (1 < 2),
    // "10 items." does not (8 > 2).
    if (c >= '0' && c <= '9' && line.find_first_of(".)") < line.find(' ')) return true;
  }
  for (const char* space : {"\v", "\f", "\xc2\x85", "\xc2\xa0", "\xe2\x80\xa8",
                            "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe3\x80\x80"}) {
    if (para.find(space) != std::string::npos) return true;
  }
  for (unsigned char c = 0x80; c <= 0x8a; c++) {  // U+2000 to U+200A
    if (para.find(std::string("\xe2\x80") + static_cast<char>(c)) != std::string::npos) return true;
  }
  // A lone bracket is enough, whether or not it forms a link; DocDifference does the closer
  // comparison.
  return para.find('[') != std::string::npos;
}

// `files` is taken by value, so sorting leaves the caller's list in its order.
std::string PackageCommentText(const std::string& dir, Strings files) {
  std::sort(files.begin(), files.end());
  for (const std::string& name : files) {
    const std::string src = testutil::ReadFile(dir + "/" + name);
    auto parsed = golang::ParseSource(name, src, golang::kImportsOnly | golang::kParseComments);
    const golang::File& f = parsed.value;
    // `doc` is an index into `comments`; a value outside it, such as a negative one, means there
    // is no package comment to use.
    if (f.doc < 0 || f.doc >= static_cast<int>(f.comments.size())) continue;
    std::string text = f.comments[f.doc].Text();
    if (!golang::Synopsis(text).empty()) return text;
  }
  return "";
}

namespace {

// `s` with each doc link "[target]" (no blank or bracket inside) as its
// bare target, as the newer doc-comment syntax prints it.
std::string WithoutDocLinks(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '[') {
      // The search stops at the first bracket or blank, so "[Reader]" becomes "Reader" while "[a
      // b]" and "[]" stay as they are. In "[[x]" only the inner pair is removed, leaving "[x".
      size_t end = s.find_first_of("[] \t\n", i + 1);
      if (end != std::string::npos && s[end] == ']' && end > i + 1) {
        out.append(s, i + 1, end - i - 1);
        i = end;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

// The order of the checks decides the class: an exact match with the non-test synopsis comes
// first, and the no-break space is tried last. Null stands both for equal texts and for a
// difference that no class explains.
const char* DocDifference(const std::string& ours, const std::string& theirs,
                          const std::string& text) {
  if (ours == theirs) return nullptr;
  const std::string non_test = golang::Synopsis(text);
  if (non_test == theirs) return kDocFromTest;
  if (NewerSyntaxMatters(text) &&
      (theirs.empty() || non_test.starts_with(theirs) || WithoutDocLinks(non_test) == theirs)) {
    return kDocNewerSyntax;
  }
  // A no-break space also makes NewerSyntaxMatters true, but "a b" with a plain blank is no prefix
  // of the original, so such a text gets this far. Each pass replaces its two bytes with one
  // blank, which ends the loop once none is left.
  std::string blanks = non_test;
  for (size_t at; (at = blanks.find("\xc2\xa0")) != std::string::npos;) blanks.replace(at, 2, 1, ' ');
  if (blanks == theirs) return kDocNoBreakSpace;
  return nullptr;
}

}  // namespace residuals
