// Staleness: whether a package's installed target is out of date, and why.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_STALE_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_STALE_H_

#include <cstdint>
#include <string>

#include "pkg/base/error.h"
#include "pkg/util/internal/load/loaded.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

struct RunContext;

// What the staleness evaluation keeps for the run besides each record's
// StaleState.
struct StaleMemo {
  uint64_t epoch = 0;  // counts the listings evaluated
  // Counts packages turning stale after their flag could have been read by
  // a package that was already settled; a settled package re-checks its
  // dependencies only when this moved.
  uint64_t flips = 0;
  // Counts the package errors made (by the loader): a record evaluated
  // before may have gained one.
  uint64_t errors = 0;
};

// Called after the scan of a package: sets the reasons known at loading.
// A package made from files named on the command line is stale with "files
// named on command line". The standard "runtime/internal/sys" without
// "zversion.go" is stale with "missing zversion.go"; when the file exists
// but cannot be read the run ends with "go: <error>". The file's content is
// kept for the build identifier (run.build_ids.zversion).
void InitStaleAtLoad(RunContext& run, Package* p);

// Called after every listing: evaluates `listed` and every package reachable
// from it through `imports`, dependencies first, and sets Stale and
// StaleReason on each by the first of these rules that applies ("newer"
// means a modification time strictly after the target's; "target" is the
// internal install target):
//
//   1. the standard "unsafe": not stale, "builtin package";
//   2. an error of its own: "errors loading package";
//   3. already stale (at loading or earlier in the run): the reason is kept;
//   4. BinaryOnly without target: "no source code for package, but no
//      install target";
//   5. BinaryOnly, target cannot be examined: "no source code for package,
//      but cannot access install target: " and the error;
//   6. BinaryOnly: not stale, "no source code for package";
//   7. no target: "no install target";
//   8. target cannot be examined: "cannot stat install target";
//   9. the identifier recorded in the target can be read and differs from
//      build_id: "build ID mismatch";
//  10. a dependency (deps order) is stale: "stale dependency";
//  11. standard: not stale, "standard package in Go release distribution";
//  12. a dependency's non-empty target cannot be examined or is newer:
//      "newer dependency";
//  13. Root is not GOROOT and the compiler (GOROOT/pkg/tool/linux_amd64/
//      compile) cannot be examined or is newer: "newer compiler";
//  14. as 13 for a command and the linker ("link"): "newer linker";
//  15. a source file (GoFiles, CFiles, CXXFiles, MFiles, HFiles, FFiles,
//      SFiles, CgoFiles, SysoFiles, SwigFiles, SwigCXXFiles) cannot be
//      examined or is newer: "newer source file";
//  16. otherwise: not stale, "".
//
// When the compiler or linker that rule 13 or 14 needs does not exist, the
// evaluation stops there and returns a NoSuchToolError, which ends the run
// (see PackagesAndErrors); otherwise it returns null.
//
// A package found not stale is not examined again at full cost: all its
// inputs are fixed for the run except its dependencies' flags, which are
// looked at again only when some package turned stale late. Nor is a
// package walked again whose whole closure was evaluated with no package
// turning stale and no error made (StaleMemo's counts) since: whoever gives
// a record an error counts it in StaleMemo::errors.
//
// From release 20 GOROOT holds no archives and the build cache is taken to
// be empty, so these rules give way to the following, evaluated anew for
// each listing, and no tool is examined:
//
//   - the standard "unsafe", and the listed package itself when it has no
//     Go or cgo files and no error: not stale, "";
//   - any other package is stale. Its reason is that of the first of its
//     stale imports (in loading order: Imports, then the implicit
//     dependencies) whose reason begins "stale dependency: "; else, when
//     some import is stale, "stale dependency: " and the first such
//     import's path; else "build ID mismatch".
//
// Such an answer is kept, and the package's closure not walked again, once
// it can no longer change: every package the package reaches was evaluated
// before its importers (no import cycle is reached), none of them is one
// without Go or cgo files, and no error was made since (StaleMemo::errors).
lumbra::ErrorPtr ComputeStale(RunContext& run, Package* listed);

// The error of a missing toolchain tool ("compile" or "link"). Its message
// is the line that ends the run, "go tool: no such tool \"compile\"", with
// kExitStatus; nothing else in the run reports it.
class NoSuchToolError final : public lumbra::Error {
 public:
  static constexpr int kExitStatus = 2;
  explicit NoSuchToolError(std::string tool) : tool_(std::move(tool)) {}
  std::string Message() const override { return "go tool: no such tool \"" + tool_ + "\""; }
  const std::string& tool() const { return tool_; }

 private:
  std::string tool_;
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_STALE_H_
