// The scan of one package directory: classifies its files under the build
// constraints, reads the package clause, imports and comments of each Go
// file, and fills the fields of a package record that come from the
// directory itself.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_DIRSCAN_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_DIRSCAN_H_

#include <map>
#include <string>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/base/fscache.h"
#include "pkg/golang/parser.h"
#include "pkg/util/internal/load/record.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// Import path -> the positions of its import specs, in file-name and source order.
using ImportPositions = std::map<std::string, std::vector<golang::Position>>;

// What one directory's files say.
struct DirScan {
  // Filled from the directory: Dir, Name, ImportComment, Doc, BinaryOnly, every
  // file list, the cgo lists, and Imports, TestImports and XTestImports as
  // written (unique, sorted; "C" kept in Imports). Imports is present (maybe
  // empty) once the files were read.
  PackagePublic pkg;
  ImportPositions import_pos;
  ImportPositions test_import_pos;
  ImportPositions xtest_import_pos;

  // A directory-level error (the message only, no position or import stack):
  // no buildable Go file, two packages, import comments, cgo in a test,
  // unreadable file, bad #cgo line, syntax errors, code expecting another
  // import path. Null when the scan succeeded.
  lumbra::ErrorPtr error;
  bool no_go_files = false;  // `error` is one of the two "no buildable file" messages
  // `error` gives its own file position ("FILE:LINE:COL: invalid import
  // path: PATH", from release 21): the package's import chain is not shown.
  bool error_has_position = false;
  // The directory has SWIG files that the build constraints take, listed or
  // not (without cgo the lists leave them out).
  bool uses_swig = false;
};

// How to scan.
struct ScanOptions {
  // The import path the directory is loaded under; when `check_import_comment`
  // is set, an import comment naming another path is an error.
  std::string import_path;
  bool check_import_comment = false;
  // Named-files mode: only these files (names in `dir`), every build
  // constraint disregarded.
  bool named_files = false;
  std::vector<std::string> files;
};

// Scans `dir` under `settings`, asking `fs` for its listing and the status
// of any entry the listing does not say is a regular file. The result is a
// pure function of the file system, the settings and the options.
DirScan ScanDir(const Settings& settings, lumbra::FsCache& fs, const std::string& dir,
                const ScanOptions& options);

// The check of a scan against the import path it is loaded under: when
// `options` ask for it, a scan without error whose import comment names
// another path (outside vendor trees) gets the error "code in directory DIR
// expects import PATH". ScanDir makes it last; a scan made without it (a
// default ScanOptions) is a pure function of the file system and the
// settings, and takes it later.
void CheckImportComment(DirScan* scan, const ScanOptions& options);

// The per-directory checks made after the scan, in the loader's order:
// "case-insensitive file name collision: %q and %q", then
// "C source files not allowed when not using cgo or SWIG: %s". Returns the
// first error that applies, or null.
lumbra::ErrorPtr CaseCollision(const PackagePublic& pkg);
lumbra::ErrorPtr CFilesWithoutCgo(const PackagePublic& pkg);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_DIRSCAN_H_
