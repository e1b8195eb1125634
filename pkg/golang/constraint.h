// Build constraints: which files of a package are built on the configured
// platform, judged by their names and by the constraint comments at their top.
#ifndef LUMBRA_PKG_GOLANG_CONSTRAINT_H_
#define LUMBRA_PKG_GOLANG_CONSTRAINT_H_

#include <string>
#include <string_view>

namespace golang {

// What holds on the configured platform: the tags GOOS, GOARCH, "gc", "cgo"
// when cgo is enabled, the release tags go1.1..go1.N, the usual implications
// (android => linux, illumos => solaris, ios => darwin), and, when N >= 19,
// "unix" on the Unix systems.
struct BuildContext {
  std::string goos = "linux", goarch = "amd64";
  bool cgo_enabled = true;
  int release = 9;
  bool MatchTag(std::string_view tag) const;
};

// Whether the name's _GOOS, _GOARCH, _GOOS_GOARCH suffixes hold (known
// systems and architectures of current Go). `name` has no directory.
bool MatchFileName(const BuildContext& ctx, std::string_view name);

// Whether a "// +build" style expression holds: space-separated alternatives
// of comma-separated terms, each optionally negated by "!" (also used for
// #cgo conditions).
bool MatchPlusBuildExpr(const BuildContext& ctx, std::string_view expr);

// What a Go file's leading comments say about building it.
struct HeaderConstraints {
  bool should_build = true;
  bool binary_only = false;  // "//go:binary-only-package" in the leading block
  std::string error;         // a malformed //go:build line, as Go reports it
                             // ("" when none)
};

// `text` is the file's text (at least up to the package clause).
HeaderConstraints EvalHeader(const BuildContext& ctx, std::string_view text);

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_CONSTRAINT_H_
