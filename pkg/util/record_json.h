// Package records as JSON in the form `go list -json` writes them, one
// compact object per record: for each field the record has, the toolchain's
// name, place and value shape, and the fields that are empty left out.
#ifndef LUMBRA_PKG_UTIL_RECORD_JSON_H_
#define LUMBRA_PKG_UTIL_RECORD_JSON_H_

#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/util/internal/load/record.h"

namespace util {

// Appends the record as one JSON object. The fields come in the toolchain's
// order (Dir, ImportPath, ImportComment, Name, Doc, Target, Shlib, Root,
// ConflictDir, Goroot, Standard, BinaryOnly, Incomplete, Stale, StaleReason,
// the file lists, the cgo directives, Imports, Deps, Error, DepsErrors, then
// the test lists); an empty text, a false flag, a null error and an absent
// or empty list are left out. An error is
// {"ImportStack":[...],"Pos":"...","Err":"..."}, all three always written.
void AppendPackageJSON(std::string* out, const load::PackagePublic& pkg);

// Appends the object of a path that could not be listed, as the toolchain
// shows a package it cannot find: {"ImportPath":path,"Incomplete":true,
// "Error":{...}} with the listing's error, whose ImportStack and Pos are
// empty when it is not a package's error.
void AppendUnlistedJSON(std::string* out, std::string_view path, const lumbra::Error& err);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_RECORD_JSON_H_
