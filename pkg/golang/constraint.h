// Build constraints: which files of a package are built on the configured
// platform, judged by their names and by the constraint comments at their top.
#ifndef LUMBRA_PKG_GOLANG_CONSTRAINT_H_
#define LUMBRA_PKG_GOLANG_CONSTRAINT_H_

#include <string>
#include <string_view>
#include <vector>

namespace golang {

// What holds on the configured platform: the tags GOOS, GOARCH, "gc", "cgo"
// when cgo is enabled, the release tags go1.1..go1.N, the usual implications
// (android => linux, illumos => solaris, ios => darwin), and, when N >= 19,
// "unix" on the Unix systems; goexperiment.NAME for each experiment NAME that
// is on, and, when N >= 19, "boringcrypto" as another name of
// goexperiment.boringcrypto; the architecture feature tags (amd64.v1 ...);
// and every tag the user gave, as it is written (so "-tags windows" makes
// *_windows.go files hold too).
struct BuildContext {
  std::string goos = "linux", goarch = "amd64";
  bool cgo_enabled = true;
  int release = 9;
  std::vector<std::string> experiments;    // the toolchain experiments that are on
  std::vector<std::string> arch_features;  // the feature tags that hold
  std::vector<std::string> build_tags;     // the user's tags
  bool MatchTag(std::string_view tag) const;
};

// Whether the name's _GOOS, _GOARCH, _GOOS_GOARCH suffixes hold (known
// systems and architectures of current Go; wasip1 from release 21). `name` has no directory. The
// name is cut at its first "." and only what follows its first "_" counts;
// a final "_test" is passed over.
bool MatchFileName(const BuildContext& ctx, std::string_view name);

// Whether a "// +build" style expression holds: space-separated alternatives
// of comma-separated terms, each optionally negated by "!" (also used for
// #cgo conditions). A term whose tag has characters other than letters,
// digits, "_" and "." is false ("!" of it is true); "!!x", "!" and an empty
// term are false; an expression without alternatives is false.
bool MatchPlusBuildExpr(const BuildContext& ctx, std::string_view expr);

// Whether a //go:build expression (without the "//go:build") holds; false
// when it is malformed.
bool MatchGoBuildExpr(const BuildContext& ctx, std::string_view expr);

// What a Go file's leading comments say about building it.
struct HeaderConstraints {
  bool should_build = true;
  bool binary_only = false;  // "//go:binary-only-package" in the leading block
  std::string error;         // a malformed //go:build line, as Go reports it
                             // ("" when none)
};

// `text` is the file's text (at least up to the package clause).
//
// "// +build" lines count in the leading run of line comments and blank lines
// that ends with a blank line; a block comment ends that run. All of them must
// hold, and a line holds when one of its options does.
//
// Before release 17 that run is all there is: "//go:build" lines are plain
// comments and "//go:binary-only-package" counts only inside the run. From
// release 17 on, a leading byte-order mark is skipped, every line comment that
// begins its line before the package clause (block comments may come between)
// is read for "//go:binary-only-package" and "//go:build", and a "//go:build"
// line, when there is one, alone decides. A second one gives the error
// "multiple //go:build comments", a malformed one "parsing //go:build line: "
// and the reason (such as "unexpected end of expression" or "missing close
// paren"); then `should_build` stays true. The file's name is not part of
// the error: Go reports it as the name, ": " and this text.
HeaderConstraints EvalHeader(const BuildContext& ctx, std::string_view text);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_CONSTRAINT_H_
