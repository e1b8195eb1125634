// Lexical rules for import paths and listing arguments: cleaning, the local
// and standard forms, the pseudo import path of a directory outside every
// tree, and the "internal" and "vendor" elements.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_IMPORTPATH_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_IMPORTPATH_H_

#include <optional>
#include <string>
#include <string_view>

namespace load {

// The import path of a listing of named Go files.
inline constexpr char kCmdlinePath[] = "command-line-arguments";

// A listing argument in canonical form: a path beginning "./" keeps that
// prefix and has the rest cleaned ("./." becomes "."); any other path is
// cleaned (the empty path becomes ".").
std::string CleanArg(std::string_view arg);

// An import path as written, cleaned like a listing argument, except that
// "./" survives only in front of a path that does not climb out ("./../x"
// becomes "../x"). An import path is canonical when this leaves it unchanged.
std::string CleanImport(std::string_view path);

// Whether `path` is relative to a directory: ".", "..", or beginning "./"
// or "../".
bool IsLocalImport(std::string_view path);

// Whether the first element of `path` (up to the first "/") holds no ".".
bool IsStandardImportPath(std::string_view path);

// The pseudo import path of a directory that lies in no tree: "_" joined
// with `dir`, every character that is not graphic, is white space, is
// U+FFFD (an invalid byte counts as one), or is ASCII punctuation other than
// "+-./@_~" replaced by "_".
std::string DirToImportPath(std::string_view dir);

// The index of the last "internal" element of `path` ("internal" itself, a
// leading "internal/", an inner "/internal/" or a final "/internal").
std::optional<size_t> FindInternal(std::string_view path);

// The index of the last "vendor" element of `path` that is followed by more
// elements (a leading "vendor/" or an inner "/vendor/").
std::optional<size_t> FindVendor(std::string_view path);

// A form of `s` equal for texts that differ only in letter case.
std::string ToFold(std::string_view s);

// Whether `arg` is one of the names of package sets: "all", "std", "cmd".
bool IsMetaPackage(std::string_view arg);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_IMPORTPATH_H_
