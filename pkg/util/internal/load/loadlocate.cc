// Where a new package's directory is, and what its scan says.
#include "pkg/util/internal/load/loader.h"

#include <optional>

#include "pkg/base/path.h"
#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/loaderrors.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {
namespace {

// Moves the scan's fields one by one, so that what Locate has already stored in the package, such
// as Dir, Root and Goroot, stays as it is. A field that a scan fills reaches the package only if
// it is listed here.
void CopyScanned(PackagePublic&& from, Package* to) {
  to->ImportComment = std::move(from.ImportComment);
  to->Name = std::move(from.Name);
  to->Doc = std::move(from.Doc);
  to->BinaryOnly = from.BinaryOnly;
  to->GoFiles = std::move(from.GoFiles);
  to->CgoFiles = std::move(from.CgoFiles);
  to->IgnoredGoFiles = std::move(from.IgnoredGoFiles);
  to->CFiles = std::move(from.CFiles);
  to->CXXFiles = std::move(from.CXXFiles);
  to->MFiles = std::move(from.MFiles);
  to->HFiles = std::move(from.HFiles);
  to->FFiles = std::move(from.FFiles);
  to->SFiles = std::move(from.SFiles);
  to->SwigFiles = std::move(from.SwigFiles);
  to->SwigCXXFiles = std::move(from.SwigCXXFiles);
  to->SysoFiles = std::move(from.SysoFiles);
  to->CgoCFLAGS = std::move(from.CgoCFLAGS);
  to->CgoCPPFLAGS = std::move(from.CgoCPPFLAGS);
  to->CgoCXXFLAGS = std::move(from.CgoCXXFLAGS);
  to->CgoFFLAGS = std::move(from.CgoFFLAGS);
  to->CgoLDFLAGS = std::move(from.CgoLDFLAGS);
  to->CgoPkgConfig = std::move(from.CgoPkgConfig);
  to->Imports = std::move(from.Imports);
  to->TestGoFiles = std::move(from.TestGoFiles);
  to->TestImports = std::move(from.TestImports);
  to->XTestGoFiles = std::move(from.XTestGoFiles);
  to->XTestImports = std::move(from.XTestImports);
}

// For directory "/go/src/a", import path "a" and the check on, the key is "/go/src/a\na\n1". One
// directory can therefore have several entries, since the outcome of the import comment check
// depends on the path and the flag. The key says nothing of named files.
std::string ScanKey(const std::string& dir, const ScanOptions& options) {
  return dir + '\n' + options.import_path + (options.check_import_comment ? "\n1" : "\n0");
}

}  // namespace

// Hands over a scan that PeekScan kept, or makes a new one. The entry is erased because its
// contents are moved out, which also ends any reference that PeekScan returned for it.
DirScan Loader::TakeScan(const std::string& dir, const ScanOptions& options) {
  // A scan of named files would share its key with the scan of the whole directory, so it never
  // touches the kept ones.
  if (!options.named_files) {
    auto it = scans_.find(ScanKey(dir, options));
    if (it != scans_.end()) {
      DirScan scan = std::move(it->second);
      scans_.erase(it);
      return scan;
    }
  }
  return ScanAnew(dir, options);
}

// The readahead is asked by directory alone, so the check that depends on the import path is
// applied here, to the scan it returns.
DirScan Loader::ScanAnew(const std::string& dir, const ScanOptions& options) {
  if (options.named_files) return ScanDir(settings_, fs_, dir, options);
  DirScan scan = run_.readahead->TakeScan(dir);
  CheckImportComment(&scan, options);
  return scan;
}

// Leaves the scan in scans_, where a later TakeScan with the same directory, path and check finds
// it. The reference holds until then.
const DirScan& Loader::PeekScan(const std::string& dir, const std::string& import_path,
                                bool check) {
  ScanOptions options;
  options.import_path = import_path;
  options.check_import_comment = check;
  auto [it, inserted] = scans_.try_emplace(ScanKey(dir, options));
  if (inserted) it->second = ScanAnew(dir, options);
  return it->second;
}

// The import path that a directory has in its tree: below GOROOT's "src",
// or below a GOPATH tree's "src" when no earlier tree has a directory for the
// same path; "" otherwise.
std::string Loader::TreeImportPath(const std::string& dir) {
  std::optional<std::string> rel;
  // An empty relative path means the "src" directory itself, which has no import path.
  if (!settings_.goroot.empty() &&
      (rel = RelativeSubdir(modules_.paths(), lumbra::JoinPath({settings_.goroot, "src"}), dir)) && !rel->empty()) {
    return *rel;
  }
  for (size_t i = 0; i < settings_.gopath.size(); ++i) {
    if (!(rel = RelativeSubdir(modules_.paths(), lumbra::JoinPath({settings_.gopath[i], "src"}), dir)) || rel->empty()) {
      continue;
    }
    if (!settings_.goroot.empty() && fs_.IsDir(lumbra::JoinPath({settings_.goroot, "src", *rel}))) {
      return "";
    }
    // Only trees before this one can hide the directory: with GOPATH trees /a and /b, /b/src/x
    // yields "" when /a has a directory for "x", while /a/src/x yields "x" whatever /b holds.
    for (size_t j = 0; j < i; ++j) {
      if (!DirInTree(fs_, settings_.gopath[j], *rel).empty()) return "";
    }
    return *rel;
  }
  return "";
}

// Fills the tree fields of a package in directory `dir` reached by a local
// path: GOROOT when it lies there, else the first GOPATH tree holding it
// unless an earlier tree has the same import path (then ConflictDir).
void Loader::LocateLocal(Package* p, const std::string& dir) {
  // Set before any tree is tried, so a directory outside all trees, or one that does not exist, is
  // still recorded.
  p->Dir = dir;
  std::optional<std::string> rel;
  if (!settings_.goroot.empty() &&
      (rel = RelativeSubdir(modules_.paths(), lumbra::JoinPath({settings_.goroot, "src"}), dir)) && !rel->empty()) {
    p->Goroot = true;
    p->Root = settings_.goroot;
    return;
  }
  for (size_t i = 0; i < settings_.gopath.size(); ++i) {
    if (!(rel = RelativeSubdir(modules_.paths(), lumbra::JoinPath({settings_.gopath[i], "src"}), dir)) || rel->empty()) {
      continue;
    }
    std::string other;
    if (!settings_.goroot.empty() && fs_.IsDir(lumbra::JoinPath({settings_.goroot, "src", *rel}))) {
      other = lumbra::JoinPath({settings_.goroot, "src", *rel});
    }
    // A directory found in GOROOT stops this loop before it starts, so ConflictDir names the first
    // tree in search order.
    for (size_t j = 0; j < i && other.empty(); ++j) other = DirInTree(fs_, settings_.gopath[j], *rel);
    if (other.empty()) {
      p->Root = settings_.gopath[i];
    } else {
      // Root is not set here: the import path leads to the other directory.
      p->ConflictDir = other;
    }
    return;
  }
}

// Finds the directory of a new package; on failure sets its error.
void Loader::Locate(Package* p, const ImportCall& call, const std::string& lookup) {
  if (p->local) {
    std::string dir = lumbra::JoinPath({call.src_dir, call.path});
    LocateLocal(p, dir);
    if (!fs_.IsDir(dir)) {
      SetError(p, "cannot find package " + golang::Quote(call.path) + " in:\n\t" + dir);
    }
    return;
  }
  if (lookup.empty()) {
    SetError(p, "import \"\": invalid import path");
    return;
  }
  if (lumbra::IsAbsPath(lookup)) {
    SetError(p, "import " + golang::Quote(lookup) + ": cannot import absolute path");
    return;
  }
  if (std::optional<TreeDir> found = FindInTrees(settings_, fs_, lookup)) {
    p->Dir = std::move(found->dir);
    p->Root = std::move(found->root);
    if (found->goroot) p->Goroot = true;
    return;
  }
  std::vector<std::string> tried;
  // The vendor directories are listed only when the lookup path is still the path as written.
  if (call.use_vendor && lookup == call.path) {
    tried = VendorDirsTried(settings_, fs_, modules_.paths(), call.src_dir, call.path);
  }
  SetError(p, CannotFindMessage(settings_, lookup, tried));
}

// Needs p->Dir, so Locate comes first. The scanned fields are copied even when the scan has an
// error, so the package keeps whatever was read.
void Loader::Scan(Package* p, const ScanOptions& options) {
  DirScan scan = TakeScan(p->Dir, options);
  CopyScanned(std::move(scan.pkg), p);
  p->import_pos = std::move(scan.import_pos);
  // Read from the package, since the scan's own name has been moved away. ImplicitImports relies
  // on this flag and on uses_swig.
  p->is_cmd = p->Name == "main";
  p->uses_swig = scan.uses_swig;
  if (!scan.error) return;
  SetError(p, scan.error->Message());
  // SetError has to run first, as this line and the ones below change the error it stored.
  if (scan.no_go_files) p->Error->kind = PackageError::Kind::kNoGoFiles;
  if (scan.error_has_position) {
    p->Error->ImportStack.pop_back();
    p->Error->chain_ends_at_importer = true;
  }
}

}  // namespace load
