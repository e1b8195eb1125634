// The loader's engine: the package cache of a run and the loading of a package
// with everything it imports, on an explicit work stack so that no import
// chain, however long, deepens the call stack.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADER_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pkg/base/fscache.h"
#include "pkg/golang/parser.h"
#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/loaded.h"
#include "pkg/util/internal/load/dirscan.h"
#include "pkg/util/internal/load/modpath.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// Whether `path` has a "vendor" element followed by more elements.
inline bool HasVendorElement(std::string_view path) {
  return path.starts_with("vendor/") || path.find("/vendor/") != std::string_view::npos;
}

// How one import (or one listed path) is being loaded.
struct ImportCall {
  std::string path;       // as written in the source, or the listed argument
  std::string src_dir;    // the importer's directory, or the working directory
  Package* parent = nullptr;                           // null for a listed path
  const std::vector<golang::Position>* pos = nullptr;  // where the import is written
  bool use_vendor = false;                             // resolve against vendor trees
  bool implicit = false;  // an implicit dependency: no rule of the importer's applies
};

// A dependency as Deps holds it, and a list of them.
using DepRecord = const PackagePublic*;
using DepRecords = std::vector<DepRecord>;

// The state of the loader for the run. Records are owned here, for the life of
// the run context.
class Loader {
 public:
  // The loader of `run`, reading its settings and file-system caches.
  explicit Loader(RunContext& run) : run_(run), settings_(run.settings), fs_(run.fs) {}

  // Loads the package `call` names, with its whole import closure.
  Package* LoadImport(const ImportCall& call);
  // The listing of one argument that is neither a pattern nor a file name:
  // a "cmd/" command, a local directory or an import path.
  Package* LoadArg(const std::string& arg);
  // A record made from one named Go file (never cached). May end the run.
  Package* LoadFiles(const std::string& file);

  // The scan of `dir` under `import_path`, kept for the package's load when
  // it was made earlier (by a pattern walk).
  const DirScan& PeekScan(const std::string& dir, const std::string& import_path, bool check);

  // The major-version rule of import paths, with its answers for the run.
  ModuleImports& modules() { return modules_; }

 private:
  // One package whose imports are being loaded.
  struct Frame {
    ImportCall call;  // how the package was reached; call.path is on stack_
    Package* pkg = nullptr;
    std::vector<std::string> paths;  // Imports as written, then the implicit ones
    size_t written = 0;              // how many of `paths` come from Imports
    size_t next = 0;
    DepRecords deps;  // every dependency so far, by import path
    // Dependencies met since `deps` was last merged, none of them in it, in
    // arrival order, with an index by import path.
    DepRecords extra;
    std::unordered_map<std::string_view, size_t> extra_index;
    std::vector<Package*> imports;
    // From release 20: which of the implicit paths the toolchain itself
    // adds, whose records go to the package's build_imports.
    std::vector<std::string> toolchain_implicit;
    // From release 20: the indexes in `paths` of the imports whose loading
    // reached this package again (each closes an import cycle); they are
    // left out of build_imports.
    std::vector<size_t> closes_cycle;
  };

  // The work stack (see listing.h for the life of one frame). Each of Begin,
  // Launch and End returns the loaded record when the import is done, or
  // null when a frame was pushed for its imports; Drive then carries on.

  // Starts one import: pushes call.path on stack_, resolves and looks it up;
  // a new path gets a located and scanned record, then goes to Launch.
  Package* Begin(const ImportCall& call);
  // A new record after its scan: ends it at its own error, else pushes its
  // frame (StartImports).
  Package* Launch(const ImportCall& call, Package* p);
  // Runs the work stack until the frame below which `result` was begun is
  // done, feeding each loaded import to its importer's frame; returns the
  // record that the outermost Begin loaded.
  Package* Drive(Package* result);
  // Takes the loaded import `child` (the import at frame.next - 1) into the
  // frame: the standard-package check, the resolved path, the dependencies.
  void Accept(Frame& frame, Package* child);
  // Adds [first, last), sorted by import path, to the frame's dependencies.
  void AddDeps(Frame& frame, DepRecord const* first, DepRecord const* last);
  // Merges the frame's pending dependencies (extra) into its sorted list.
  void FlushDeps(Frame& frame);
  // Completes a package whose imports are all loaded: Deps, DepsErrors, the
  // checks made after loading, and the build identifier.
  void Finish(Frame& frame);
  // Ends one import: the error position of a new record, PostChecks, and
  // stack_ popped. Returns the record the importer gets.
  Package* End(const ImportCall& call, Package* p, bool is_new);
  // A cached record met again: an import cycle while it is still loading; a
  // cached error takes the current chain when that is shorter.
  Package* Reuse(Package* p);
  // The checks that depend on the importer (internal and vendor visibility,
  // vendor paths written out, programs and local packages imported). Returns
  // `p`, or a copy carrying the error of this import.
  Package* PostChecks(const ImportCall& call, Package* p);
  // A copy of `p` with error `err` (at the import's position); the cached
  // record is left as it is.
  Package* WithError(const ImportCall& call, Package* p, std::string err, bool incomplete);

  // Finding and scanning a new package (loadlocate.cc, loadimplicit.cc).

  // Sets Dir, Root and Goroot from GOROOT, then the GOPATH trees, in order
  // (a local path from its directory); sets the error when none has it.
  void Locate(Package* p, const ImportCall& call, const std::string& lookup);
  // Sets Dir to `dir` and, when a tree holds it, Root and Goroot (ConflictDir
  // instead of Root when an earlier tree has the same import path).
  void LocateLocal(Package* p, const std::string& dir);
  // Scans p's directory (or takes the scan a pattern walk made) and copies
  // what the files say into the record; a scan error becomes its error.
  void Scan(Package* p, const ScanOptions& options);
  // Computes the target and load-time staleness and pushes p's frame; false
  // (with p's error set) for a command that has moved.
  bool StartImports(const ImportCall& call, Package* p);
  // The dependencies p has without importing them, in loading order:
  // runtime/cgo and syscall for a cgo package, runtime (and math for a
  // command on arm), runtime/internal/sys for the runtime's own packages;
  // none that would make a cycle the sources do not have.
  std::vector<std::string> ImplicitImports(const Package& p);
  // The implicit dependencies the toolchain itself adds: unsafe,
  // runtime/cgo and syscall for a cgo or SWIG package, sync for SWIG,
  // simd/internal/bridge beside simd (release 27 on amd64, arm64, wasm),
  // runtime (and math on arm) for a command; none that makes a cycle.
  std::vector<std::string> ToolchainImplicitImports(const Package& p);
  // Whether the standard package `dep` imports the standard `path`, directly
  // or not (closures_ keeps each dep's answer set).
  bool DependsOn(const std::string& dep, const std::string& path);

  // Records and errors.

  // A record owned for the run.
  Package* NewPackage();
  // An error with `err` and the current import chain.
  PackageErrorPtr NewError(std::string err) const;
  // Sets p's error (NewError).
  void SetError(Package* p, std::string err);
  // "file:line:col" with the file name shortened against the working
  // directory.
  std::string PosString(const golang::Position& pos) const;
  // The position of the first import of `path` in p, or "".
  std::string FirstPos(const Package& p, const std::string& path) const;
  // The scan of `dir`: the one a pattern walk kept (removed from scans_), else
  // a new one.
  DirScan TakeScan(const std::string& dir, const ScanOptions& options);
  // A scan not kept from a pattern walk: read ahead where it can be.
  DirScan ScanAnew(const std::string& dir, const ScanOptions& options);
  // The import path `dir` has below a tree's "src" (GOROOT first, then
  // GOPATH, unless an earlier tree has the same path); "" outside them.
  std::string TreeImportPath(const std::string& dir);

  RunContext& run_;
  const Settings& settings_;  // run_.settings
  lumbra::FsCache& fs_;       // run_.fs
  ModuleImports modules_{settings_, fs_};                 // major-version resolution
  std::vector<std::unique_ptr<Package>> owned_;          // every record made
  uint64_t id_places_ = 0;  // the records whose loading ran to its end
  std::unordered_map<std::string, Package*> cache_;      // import path -> record
  std::unordered_map<std::string, Package*> cmd_cache_;  // listed "cmd/X" -> record
  std::unordered_map<std::string, std::string> fold_;    // folded path -> first path
  std::unordered_map<std::string, DirScan> scans_;       // ScanKey -> scan made ahead
  std::unordered_map<std::string, std::unordered_set<std::string>> closures_;  // see DependsOn
  std::vector<std::string> stack_;  // the import chain being loaded
  std::vector<Frame> frames_;
  DepRecords merged_;  // scratch space of Accept
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADER_H_
