// Package patterns: "..." wildcards matched against import paths, and the
// walks that expand a pattern over the trees or over local directories.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_MATCH_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_MATCH_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/fscache.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// Whether `name` matches `pattern`: "..." matches any text, a final "/..."
// also matches the empty text, and no wildcard matches a "vendor" element
// that has elements after it (only a literal "vendor" in the pattern does).
bool MatchPattern(std::string_view pattern, std::string_view name);

// Whether a directory named `name` could hold matches of `pattern` in its
// subtree (a pruning test for walks).
bool TreeCanMatch(std::string_view pattern, std::string_view name);

// Answers whether `dir`, known under import path `name`, holds a package
// (any listing other than "no buildable Go file").
using HasPackageFn = std::function<bool(const std::string& dir, const std::string& name)>;

// The import paths of the packages in GOROOT and the GOPATH trees that match
// `pattern` ("all", "std", "cmd" or a pattern with "..."), in walk order,
// each once. Directories named "testdata" or beginning with "." or "_" are
// passed over.
std::vector<std::string> MatchPackages(const Settings& settings, lumbra::FsCache& fs,
                                       const std::string& pattern, const HasPackageFn& has_package);

// The local directories ("./a", "../b/c") below the working directory that
// match the local `pattern`, in walk order.
std::vector<std::string> MatchPackagesInFS(const Settings& settings, lumbra::FsCache& fs,
                                           const std::string& pattern,
                                           const HasPackageFn& has_package);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_MATCH_H_
