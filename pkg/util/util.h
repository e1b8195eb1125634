// The project collector: finds a Go project on GOPATH, walks it under the
// ignore rules, keeps the package record of every package directory and the
// files gathered by extension, and computes the four reports over them.
//
// Of the package loader below it, this package exports exactly two things:
// the package record (load::PackagePublic, from load/record.h, which the
// reports print) and the run context, opaque here (run.h starts it). Every
// other loader header is private to pkg/util, and the build enforces it.
#ifndef LUMBRA_PKG_UTIL_UTIL_H_
#define LUMBRA_PKG_UTIL_UTIL_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/util/ignore.h"
#include "pkg/util/parseahead.h"
#include "pkg/util/internal/load/record.h"

namespace load {
struct RunContext;
}  // namespace load

namespace util {

// Files gathered by extension during the walk, as walked paths in walk order.
struct OtherResources {
  std::vector<std::string> ProtoFiles;
  std::vector<std::string> MDFiles;
  std::vector<std::string> Other;
};

// The JSON artifact record.
struct ProjectData {
  std::vector<std::string> Packages;                           // "packages"
  std::map<std::string, std::vector<std::string>> Dependencies;  // "dependencies"
  std::map<std::string, std::vector<std::string>> Tests;         // "tests"
  std::map<std::string, std::vector<std::string>> MainFiles;     // "main"
};

// The per-run state of the collection.
struct PackageInfoCollector {
  // A collector for one run: every listing goes through `the_run` (its
  // caches, its records), whose settings also give the GOPATH the project is
  // looked for on; `rules` rule paths out and `exts` chooses the files
  // gathered by extension. `the_run` and `rules` must outlive the collector.
  PackageInfoCollector(load::RunContext& the_run, const Ignore& rules,
                       std::vector<std::string> exts);
  // A collector whose records the caller fills in (tests of the reports).
  PackageInfoCollector() = default;

  std::map<std::string, load::PackagePublic*> packageInfos;  // relative path -> record
  // With allPlatforms only: the walked directories without a stored record
  // whose Go files the build constraints all exclude (relative path ->
  // record, which may carry the listing's "build constraints exclude all Go
  // files" error).
  std::map<std::string, load::PackagePublic*> excludedInfos;
  // Main-file key ("IMPORTPATH/FILE.go") -> its imports as written. Filled
  // by BuildPackageTree (not in tests mode), read by BuildArtifact.
  std::map<std::string, std::vector<std::string>> mainFiles;
  std::string packagePath;
  const Ignore* ignore = nullptr;
  std::vector<std::string> extensions;
  // Whether CollectInstalledResources adds every platform's files: each
  // record's IgnoredGoFiles and the directories of excludedInfos, and
  // whether it leaves out a gathered file that a record already names.
  bool allPlatforms = false;
  std::unique_ptr<OtherResources> otherResources;
  std::map<std::string, bool> isStdPackages;
  // The run every listing goes through (its caches, its records).
  load::RunContext* run = nullptr;
  // Set by the front end when the report parses every file of the project's
  // packages (BuildPackageTree outside tests mode): the walk then hands
  // each package's files to `parses` as it lists the package, so that
  // workers parse them while the walk goes on.
  bool parseDuringWalk = false;
  std::unique_ptr<ParseAhead> parses;

  // Locates the project on GOPATH and walks it.
  lumbra::ErrorPtr CollectPackageInfos(const std::string& packagePath);

  // The reports' operations.

  // The provided packages. Besides its result, unless `tests` is set, it
  // records in `mainFiles` every file of package main (doc.go aside) that it
  // parses, with the file's imports: BuildArtifact relies on that.
  lumbra::Result<std::vector<std::string>> BuildPackageTree(bool includeMain, bool tests);
  lumbra::Result<std::vector<std::string>> CollectProjectDeps(bool standard, bool skipSelf,
                                                              bool tests);
  lumbra::Result<std::vector<std::string>> CollectInstalledResources();
  // The JSON artifact. Its "main" part comes from `mainFiles`, which it has
  // BuildPackageTree(false, false) fill first.
  lumbra::Result<ProjectData> BuildArtifact();

  // Whether `pkg` is a standard-library package; successful answers are kept.
  lumbra::Result<bool> isStandard(const std::string& pkg);
};

// The paths of a package's files that BuildPackageTree parses (its Go and
// cgo files), in that order.
std::vector<std::string> SourceFiles(const load::PackagePublic& pkg);

// Lists one path through the package loader. On success the record is the
// run's own, shared with its cache.
lumbra::Result<load::PackagePublic*> ListPackage(load::RunContext& run, const std::string& path);

// As ListPackage, except that a package refused for an error of its own is
// handed out too, as the value beside the error (the walk reads the files
// such a record still names).
lumbra::Result<load::PackagePublic*> ListPackageKeepingRecord(load::RunContext& run,
                                                              const std::string& path);

// Lists one import path: ListPackage (the reports) or
// ListPackageKeepingRecord (the walk) in the program, a stand-in in tests.
using ListFunc = std::function<lumbra::Result<load::PackagePublic*>(const std::string& path)>;

// Whether a name of IgnoredGoFiles is a file that some platform builds: not
// one whose name begins with "_" or ".", which no platform builds.
bool isPlatformFile(const std::string& name);

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_UTIL_H_
