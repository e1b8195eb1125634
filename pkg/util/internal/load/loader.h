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

inline constexpr char kCmdlinePath[] = "command-line-arguments";

// How one import (or one listed path) is being loaded.
struct ImportCall {
  std::string path;       // as written in the source, or the listed argument
  std::string src_dir;    // the importer's directory, or the working directory
  Package* parent = nullptr;                           // null for a listed path
  const std::vector<golang::Position>* pos = nullptr;  // where the import is written
  bool use_vendor = false;                             // resolve against vendor trees
};

// The state of the loader for the run. Records are owned here and never freed.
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
    std::vector<Package*> deps;  // every dependency so far, by import path
    // Dependencies met since `deps` was last merged, none of them in it, in
    // arrival order, with an index by import path.
    std::vector<Package*> extra;
    std::unordered_map<std::string_view, size_t> extra_index;
    std::vector<Package*> imports;
  };

  Package* Begin(const ImportCall& call);
  Package* Launch(const ImportCall& call, Package* p);
  Package* Drive(Package* result);
  void Accept(Frame& frame, Package* child);
  void AddDeps(Frame& frame, Package* const* first, Package* const* last);
  void FlushDeps(Frame& frame);
  void Finish(Frame& frame);
  Package* End(const ImportCall& call, Package* p, bool is_new);
  Package* Reuse(Package* p);
  Package* PostChecks(const ImportCall& call, Package* p);
  Package* WithError(const ImportCall& call, Package* p, std::string err, bool incomplete);

  void Locate(Package* p, const ImportCall& call, const std::string& lookup);
  void LocateLocal(Package* p, const std::string& dir);
  void Scan(Package* p, const ScanOptions& options);
  bool StartImports(const ImportCall& call, Package* p);
  std::vector<std::string> ImplicitImports(const Package& p);
  bool DependsOn(const std::string& dep, const std::string& path);

  Package* NewPackage();
  PackageErrorPtr NewError(std::string err) const;
  void SetError(Package* p, std::string err);
  std::string PosString(const golang::Position& pos) const;
  std::string FirstPos(const Package& p, const std::string& path) const;
  DirScan TakeScan(const std::string& dir, const ScanOptions& options);
  // A scan not kept from a pattern walk: read ahead where it can be.
  DirScan ScanAnew(const std::string& dir, const ScanOptions& options);
  std::string TreeImportPath(const std::string& dir);

  RunContext& run_;
  const Settings& settings_;  // run_.settings
  lumbra::FsCache& fs_;       // run_.fs
  ModuleImports modules_{settings_, fs_};
  std::vector<std::unique_ptr<Package>> owned_;
  std::unordered_map<std::string, Package*> cache_;
  std::unordered_map<std::string, Package*> cmd_cache_;
  std::unordered_map<std::string, std::string> fold_;
  std::unordered_map<std::string, DirScan> scans_;
  std::unordered_map<std::string, std::unordered_set<std::string>> closures_;
  std::vector<std::string> stack_;  // the import chain being loaded
  std::vector<Frame> frames_;
  std::vector<Package*> merged_;  // scratch space of Accept
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LOADER_H_
