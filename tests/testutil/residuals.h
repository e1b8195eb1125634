// The differences between lumbra's records and the Go toolchain's that follow
// from rules lumbra keeps on purpose, one predicate per class, shared by
// every oracle test: a test counts a difference as explained only when one of
// these holds, names it by the class's text, and fails on any other.
#ifndef LUMBRA_TESTS_TESTUTIL_RESIDUALS_H_
#define LUMBRA_TESTS_TESTUTIL_RESIDUALS_H_

#include <set>
#include <string>
#include <vector>

namespace residuals {

using Strings = std::vector<std::string>;
using Set = std::set<std::string>;

// --- Install targets ---

inline constexpr char kToolInBin[] = "Target: tool installed in bin (not among the seventeen tools)";
// A GOROOT command that the toolchain installs among its tools
// (pkg/tool/linux_amd64/NAME) but that lumbra, with its list of seventeen,
// installs in GOROOT's bin (cmd/buildid and cmd/test2json; from 21
// cmd/covdata, cmd/distpack and the vendored bisect; from 23 cmd/preprofile,
// from 24 cmd/relnote, ...).
bool ToolInBin(const std::string& path, const std::string& goroot, const std::string& ours,
               const std::string& theirs);

// --- Implicit dependencies ---

inline constexpr char kImplicitRuntime[] = "Deps: implicit runtime dependencies";
// Below release 24, the dependencies that lumbra's implicit imports add to
// package `path` beyond the toolchain's: "runtime" (with `runtime_closure`,
// its own dependencies) for every package outside runtime's closure (the
// toolchain: for commands only), and "runtime/internal/sys" (with
// `sys_closure`) for runtime and its internal packages. From 24 on lumbra
// takes the toolchain's own implicit imports, and this adds nothing.
void ImplicitRuntimeDeps(int release, const std::string& path, const Set& runtime_closure,
                         const Set& sys_closure, Set* out);

// --- Errors ---

inline constexpr char kPathAtVersion[] = "Error: the toolchain refuses path@version outside module mode";
// The toolchain refuses "@" in a GOPATH import path; lumbra lists the
// directory like any other (with no error, or the one its files give).
bool PathAtVersion(const std::string& path, const std::string& their_error);

inline constexpr char kNonCSourcesWithoutCgo[] =
    "Error: the toolchain also refuses C++, Objective-C and Fortran files without cgo";
// lumbra refuses only C files in a package without cgo or SWIG files; the
// toolchain (with cgo enabled) also refuses the package's CXXFiles, MFiles
// or FFiles, with "C++ source files not allowed when not using cgo or SWIG:
// a.cc b.cc" and the like.
bool NonCSourcesWithoutCgo(bool ours_error, const std::string& their_error, const Strings& cxx,
                           const Strings& m, const Strings& f);

inline constexpr char kSyntaxPosition[] = "Err: syntax error's position kept in the message";
// The toolchain moves a syntax error's position out of the message, which
// lumbra keeps as "\n" + position + ": " + message.
bool SyntaxErrorPosition(const std::string& ours, const std::string& theirs);

inline constexpr char kImportCollision[] =
    "case-insensitive import collision: compared in a run of its own (the error depends on load order)";
// Whether a record's error texts name a case-insensitive import collision:
// which of the two spellings fails depends on the order in which a run loads
// them, and go list loads a pattern's packages in an order of its own.
bool NamesImportCollision(const std::string& error, const Strings& deps_errors);

// --- Staleness ---

inline constexpr char kStaleByTargets[] =
    "Stale, StaleReason: by the install targets (before release 20 the toolchain asks its build cache)";
// Before release 20 lumbra's staleness follows the install targets, where
// the toolchain asks its build cache: whether `reason`, lumbra's, is one
// that rule gives.
bool StaleByTargets(int release, const std::string& reason);

// --- Error records: import stacks and positions ---

// An error record's members as both sides write them.
struct ErrorRecord {
  Strings ImportStack;
  std::string Pos, Err;
};

inline constexpr char kStackEndsAtMissing[] =
    "ImportStack: a missing package's ends with its path (the toolchain's before it)";
inline constexpr char kOwnCollisionStack[] =
    "ImportStack: a path's own import collision error holds the path (the toolchain's is empty)";
inline constexpr char kNamedImportColumn[] =
    "Pos: a named import's column is its path's (the toolchain's: its name's)";
inline constexpr char kFirstImportPos[] =
    "Pos: of the import that first reached a missing or empty package (the toolchain: none)";
inline constexpr char kSharedErrorStack[] =
    "ImportStack: a dependency's error keeps the chain of another listing that reached it";
// Whether the differences between lumbra's error record `ours` and the
// toolchain's `theirs`, which must have the same message, are all of the
// classes above; each class found goes to `classes`. Relative positions
// start at `cwd`.
//   - a missing package: lumbra's stack ends with the missing path, the
//     toolchain's before it;
//   - a path's own collision error: lumbra's stack is the path, the
//     toolchain's empty;
//   - a named import: the same line, lumbra's column at the path's quote,
//     the toolchain's before it, at the name;
//   - a package that cannot be found or has no Go files, reached by an
//     import: lumbra's cached error keeps that import's position where the
//     toolchain gives none;
//   - a dependency's error shared by its importers: what remains of the
//     stacks differs, both being chains (lumbra's may be the listing of the
//     missing path itself, which leaves nothing once the path is cut).
bool ErrorRecordDifference(const ErrorRecord& ours, const ErrorRecord& theirs,
                           const std::string& cwd, Set* classes);

inline constexpr char kDepsErrorsOrder[] =
    "DepsErrors: in the order of Deps (the toolchain's, from release 21, in an order of its own)";

inline constexpr char kUnlistedIncomplete[] =
    "Incomplete: an unlistable path's, which the toolchain leaves off for an import collision";
// lumbra's line of a path that cannot be listed always says Incomplete; the
// toolchain leaves it off when the error is a case-insensitive import
// collision.
bool UnlistedIncomplete(const std::string& their_error);

// --- Patterns ---

inline constexpr char kRuntimeCgoPattern[] = "runtime/cgo left out of a pattern by the toolchain with cgo disabled";
// With cgo disabled the toolchain leaves runtime/cgo out of every pattern,
// though the directory holds buildable files; lumbra keeps it.
bool RuntimeCgoInPattern(bool cgo, const Strings& ours, const Strings& theirs);

inline constexpr char kVendoredCommandInCmd[] =
    "a command vendored under cmd/vendor left out of \"cmd\" by the toolchain (from release 21)";
// The toolchain's "cmd" leaves out the main packages vendored under
// cmd/vendor (golang.org/x/tools/cmd/bisect from 21), though it lists the
// other vendored packages there and "all" lists them too; lumbra's "cmd" is
// every package below GOROOT's src/cmd.
bool VendoredCommandInCmd(const std::string& pattern, const std::string& path,
                          const std::string& name, const Strings& theirs);

// --- Directory scans ---

inline constexpr char kHiddenIgnored[] = "hidden names in IgnoredGoFiles";
// Names beginning with "_" or "." are ignored files here; the toolchain
// leaves them out of every list.
bool HiddenName(const std::string& name);

inline constexpr char kForFiles[] = ".for files in FFiles";
// ".for" is no Fortran extension here; the toolchain lists such files.
bool ForFile(const std::string& name);

// --- Package synopses ---

inline constexpr char kDocFromTest[] = "Doc from a test file";
inline constexpr char kDocNewerSyntax[] = "Doc by the newer doc-comment syntax";
inline constexpr char kDocNoBreakSpace[] = "Doc with a no-break space";

// Whether the toolchain's newer doc-comment syntax could make the first
// sentence of the comment `text` differ from lumbra's: it would end at the
// paragraph break, or the first paragraph has an indented line (a code
// block), a heading, a list, a link or a non-ASCII space.
bool NewerSyntaxMatters(const std::string& text);

// The text (CommentGroup::Text) of the first package comment with a
// non-empty synopsis among the Go files `files` of `dir`, in name order; ""
// if none.
std::string PackageCommentText(const std::string& dir, Strings files);

// The class of the difference between lumbra's Doc `ours` (the first
// package comment among all files, test files included) and the toolchain's
// `theirs`, given `text`, the first package comment among the non-test files
// (PackageCommentText of GoFiles and CgoFiles); null when none explains it.
//   - from a test file: `text`'s synopsis is the toolchain's;
//   - newer syntax: NewerSyntaxMatters(text), and the toolchain's synopsis is
//     empty (its first block is no paragraph), begins `text`'s (cut sooner)
//     or is `text`'s with its doc links "[x]" as bare "x";
//   - no-break space: the toolchain turns U+00A0 into a blank.
const char* DocDifference(const std::string& ours, const std::string& theirs,
                          const std::string& text);

}  // namespace residuals

#endif  // LUMBRA_TESTS_TESTUTIL_RESIDUALS_H_
