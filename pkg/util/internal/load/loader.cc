#include "pkg/util/internal/load/loader.h"

#include <algorithm>

#include "pkg/base/path.h"
#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/buildid.h"
#include "pkg/util/internal/load/fscache.h"
#include "pkg/util/internal/load/importpath.h"
#include "pkg/util/internal/load/loaderrors.h"
#include "pkg/util/internal/load/stale.h"
#include "pkg/util/internal/load/target.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {
namespace {

constexpr char kCmdlinePath[] = "command-line-arguments";

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Whether the chain `a` should replace `b` in a cached error: shorter, or as
// long and smaller element by element.
bool ShorterThan(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// The commands of the Go tools repository under their retired location.
bool IsMovedCommand(const std::string& path) {
  return path == "code.google.com/p/go.tools/cmd/cover" ||
         path == "code.google.com/p/go.tools/cmd/godoc" ||
         path == "code.google.com/p/go.tools/cmd/vet";
}

bool HasVendorElement(std::string_view path) {
  return StartsWith(path, "vendor/") || path.find("/vendor/") != std::string_view::npos;
}

VendorParent ParentOf(const Package& p) {
  return VendorParent{p.Root, p.Dir, p.ImportPath, p.local};
}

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

std::string ScanKey(const std::string& dir, const ScanOptions& options) {
  return dir + '\n' + options.import_path + (options.check_import_comment ? "\n1" : "\n0");
}

}  // namespace

Package* Loader::NewPackage() {
  owned_.push_back(std::make_unique<Package>());
  return owned_.back().get();
}

PackageErrorPtr Loader::NewError(std::string err) const {
  auto e = std::make_shared<PackageError>();
  e->ImportStack = stack_;
  e->Err = std::move(err);
  return e;
}

void Loader::SetError(Package* p, std::string err) { p->Error = NewError(std::move(err)); }

std::string Loader::PosString(const golang::Position& pos) const {
  golang::Position shortened = pos;
  shortened.filename = ShortPath(settings_, pos.filename);
  return shortened.String();
}

std::string Loader::FirstPos(const Package& p, const std::string& path) const {
  auto it = p.import_pos.find(path);
  if (it == p.import_pos.end() || it->second.empty()) return "";
  return PosString(it->second.front());
}

DirScan Loader::TakeScan(const std::string& dir, const ScanOptions& options) {
  if (!options.named_files) {
    auto it = scans_.find(ScanKey(dir, options));
    if (it != scans_.end()) {
      DirScan scan = std::move(it->second);
      scans_.erase(it);
      return scan;
    }
  }
  return ScanDir(settings_, dir, options);
}

const DirScan& Loader::PeekScan(const std::string& dir, const std::string& import_path,
                                bool check) {
  ScanOptions options;
  options.import_path = import_path;
  options.check_import_comment = check;
  auto [it, inserted] = scans_.try_emplace(ScanKey(dir, options));
  if (inserted) it->second = ScanDir(settings_, dir, options);
  return it->second;
}

// The import path that a directory has in its tree: below GOROOT's "src",
// or below a GOPATH tree's "src" when no earlier tree has a directory for the
// same path; "" otherwise.
std::string Loader::TreeImportPath(const std::string& dir) {
  std::string rel;
  if (!settings_.goroot.empty() &&
      HasSubdir(lumbra::JoinPath({settings_.goroot, "src"}), dir, &rel) && !rel.empty()) {
    return rel;
  }
  FsCache& fs = FsCache::Get();
  for (size_t i = 0; i < settings_.gopath.size(); ++i) {
    if (!HasSubdir(lumbra::JoinPath({settings_.gopath[i], "src"}), dir, &rel) || rel.empty()) {
      continue;
    }
    if (!settings_.goroot.empty() && fs.IsDir(lumbra::JoinPath({settings_.goroot, "src", rel}))) {
      return "";
    }
    for (size_t j = 0; j < i; ++j) {
      if (fs.IsDir(lumbra::JoinPath({settings_.gopath[j], "src", rel}))) return "";
    }
    return rel;
  }
  return "";
}

// Fills the tree fields of a package in directory `dir` reached by a local
// path: GOROOT when it lies there, else the first GOPATH tree holding it
// unless an earlier tree has the same import path (then ConflictDir).
void Loader::LocateLocal(Package* p, const std::string& dir) {
  p->Dir = dir;
  std::string rel;
  if (!settings_.goroot.empty() &&
      HasSubdir(lumbra::JoinPath({settings_.goroot, "src"}), dir, &rel) && !rel.empty()) {
    p->Goroot = true;
    p->Root = settings_.goroot;
    return;
  }
  FsCache& fs = FsCache::Get();
  for (size_t i = 0; i < settings_.gopath.size(); ++i) {
    if (!HasSubdir(lumbra::JoinPath({settings_.gopath[i], "src"}), dir, &rel) || rel.empty()) {
      continue;
    }
    std::string other;
    if (!settings_.goroot.empty() && fs.IsDir(lumbra::JoinPath({settings_.goroot, "src", rel}))) {
      other = lumbra::JoinPath({settings_.goroot, "src", rel});
    }
    for (size_t j = 0; j < i && other.empty(); ++j) {
      std::string d = lumbra::JoinPath({settings_.gopath[j], "src", rel});
      if (fs.IsDir(d)) other = d;
    }
    if (other.empty()) {
      p->Root = settings_.gopath[i];
    } else {
      p->ConflictDir = other;
    }
    return;
  }
}

// Finds the directory of a new package; on failure sets its error.
void Loader::Locate(Package* p, const ImportCall& call, const std::string& lookup) {
  FsCache& fs = FsCache::Get();
  if (p->local) {
    std::string dir = lumbra::JoinPath({call.src_dir, call.path});
    LocateLocal(p, dir);
    if (!fs.IsDir(dir)) {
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
  if (!settings_.goroot.empty()) {
    std::string dir = lumbra::JoinPath({settings_.goroot, "src", lookup});
    if (fs.IsDir(dir)) {
      p->Dir = dir;
      p->Goroot = true;
      p->Root = settings_.goroot;
      return;
    }
  }
  for (const std::string& tree : settings_.gopath) {
    std::string dir = lumbra::JoinPath({tree, "src", lookup});
    if (fs.IsDir(dir)) {
      p->Dir = dir;
      p->Root = tree;
      return;
    }
  }
  std::vector<std::string> tried;
  if (call.use_vendor && lookup == call.path) {
    tried = VendorDirsTried(settings_, call.src_dir, call.path);
  }
  SetError(p, CannotFindMessage(settings_, lookup, tried));
}

void Loader::Scan(Package* p, const ScanOptions& options) {
  DirScan scan = TakeScan(p->Dir, options);
  CopyScanned(std::move(scan.pkg), p);
  p->import_pos = std::move(scan.import_pos);
  p->is_cmd = p->Name == "main";
  if (scan.error) SetError(p, scan.error->Message());
}

Package* Loader::LoadImport(const ImportCall& call) { return Drive(Begin(call)); }

Package* Loader::Begin(const ImportCall& call) {
  stack_.push_back(call.path);
  const bool local = IsLocalImport(call.path);
  std::string import_path = call.path;
  std::string lookup = call.path;
  if (local) {
    import_path = DirToImportPath(lumbra::JoinPath({call.src_dir, call.path}));
  } else if (call.use_vendor && call.parent != nullptr && !call.path.empty()) {
    lookup = import_path = VendoredImportPath(ParentOf(*call.parent), call.path);
  }
  auto cached = cache_.find(import_path);
  if (cached != cache_.end()) return End(call, Reuse(cached->second), false);

  Package* p = NewPackage();
  p->ImportPath = import_path;
  p->local = local;
  cache_.emplace(import_path, p);
  Locate(p, call, lookup);
  p->Standard = p->Goroot && !p->ImportPath.empty() && IsStandardImportPath(p->ImportPath);
  if (!p->Error) {
    ScanOptions options;
    options.import_path = local ? "" : lookup;
    options.check_import_comment = !local && !HasVendorElement(lookup);
    Scan(p, options);
  }
  return Launch(call, p);
}

// Continues with a new package whose directory was scanned: stops at its
// error, or starts loading its imports (a frame is pushed; null returned).
Package* Loader::Launch(const ImportCall& call, Package* p) {
  if (p->Error) {
    p->Incomplete = true;
    return End(call, p, true);
  }
  if (!StartImports(call, p)) return End(call, p, true);
  return nullptr;
}

bool Loader::StartImports(const ImportCall& call, Package* p) {
  if (p->is_cmd && IsMovedCommand(p->ImportPath)) {
    std::string moved = p->ImportPath;
    moved.replace(0, std::string("code.google.com/p/go.").size(), "golang.org/x/");
    SetError(p, "the " + p->ImportPath + " command has moved; use " + moved + " instead.");
    return false;
  }
  ComputeTarget(settings_, p);
  InitStaleAtLoad(settings_, p);
  Frame frame;
  frame.call = call;
  frame.pkg = p;
  if (!p->Imports) p->Imports.emplace();
  frame.paths = *p->Imports;
  frame.written = frame.paths.size();
  for (std::string& implicit : ImplicitImports(*p)) frame.paths.push_back(std::move(implicit));
  p->loading = true;
  frames_.push_back(std::move(frame));
  return true;
}

// Whether the standard package `path` is among the packages that the
// standard package `dep` imports, directly or indirectly (as written,
// vendor-resolved). Kept per `dep` for the run.
bool Loader::DependsOn(const std::string& dep, const std::string& path) {
  if (settings_.goroot.empty()) return false;
  auto [it, inserted] = closures_.try_emplace(dep);
  if (inserted) {
    std::unordered_set<std::string>& seen = it->second;
    std::vector<std::string> work = {dep};
    const std::string src = lumbra::JoinPath({settings_.goroot, "src"});
    while (!work.empty()) {
      std::string q = std::move(work.back());
      work.pop_back();
      std::string dir = src + "/" + q;
      if (!FsCache::Get().IsDir(dir)) continue;
      std::vector<std::string> imports;
      auto loaded = cache_.find(q);
      if (loaded != cache_.end() && loaded->second->Imports) {
        imports = *loaded->second->Imports;
      } else {
        const DirScan& scan = PeekScan(dir, q, !HasVendorElement(q));
        if (scan.pkg.Imports) imports = *scan.pkg.Imports;
      }
      if (q == "runtime" || (StartsWith(q, "runtime/internal/") && q != "runtime/internal/sys")) {
        imports.push_back("runtime/internal/sys");
      }
      VendorParent parent{settings_.goroot, dir, q, false};
      for (const std::string& imp : imports) {
        if (imp == "C" || IsLocalImport(imp) || lumbra::IsAbsPath(imp) || imp.empty()) continue;
        std::string resolved = VendoredImportPath(parent, imp);
        if (!IsStandardImportPath(resolved)) continue;
        if (seen.insert(resolved).second) work.push_back(resolved);
      }
    }
  }
  return it->second.count(path) != 0;
}

// The implicit dependencies of a package, in loading order. An implicit
// dependency is left out of a standard package that it itself depends on:
// adding it would make a cycle that the sources do not have.
std::vector<std::string> Loader::ImplicitImports(const Package& p) {
  const std::string& path = p.ImportPath;
  const bool std_pkg = p.Standard && !p.cmdline;
  auto is = [&](std::string_view name) { return std_pkg && path == name; };
  auto cyclic = [&](const std::string& dep) {
    return std_pkg && (path == dep || DependsOn(dep, path));
  };
  std::vector<std::string> out;
  const bool cgo = p.CgoFiles && !p.CgoFiles->empty();
  if (cgo && !is("runtime/cgo") && !cyclic("runtime/cgo")) out.push_back("runtime/cgo");
  if (cgo && !is("runtime/cgo") && !is("runtime/race") && !is("runtime/msan") &&
      !cyclic("syscall")) {
    out.push_back("syscall");
  }
  const bool runtime_internal = std_pkg && StartsWith(path, "runtime/internal/");
  if (!is("runtime") && !is("unsafe") && !runtime_internal && !cyclic("runtime")) {
    out.push_back("runtime");
    if (p.is_cmd && settings_.goarch == "arm" && !cyclic("math")) out.push_back("math");
  }
  if ((is("runtime") || runtime_internal) && path != "runtime/internal/sys" &&
      !cyclic("runtime/internal/sys")) {
    out.push_back("runtime/internal/sys");
  }
  return out;
}

Package* Loader::Drive(Package* result) {
  while (!frames_.empty()) {
    if (result != nullptr) {
      Accept(frames_.back(), result);
      result = nullptr;
    }
    Frame& top = frames_.back();
    while (top.next < top.paths.size() && top.next < top.written && top.paths[top.next] == "C") {
      ++top.next;
    }
    if (top.next < top.paths.size()) {
      const std::string& path = top.paths[top.next++];
      ImportCall call;
      call.path = path;
      call.src_dir = top.pkg->Dir;
      call.parent = top.pkg;
      auto pos = top.pkg->import_pos.find(path);
      if (pos != top.pkg->import_pos.end()) call.pos = &pos->second;
      call.use_vendor = true;
      result = Begin(call);  // may push a frame
      continue;
    }
    Finish(top);
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    result = End(done.call, done.pkg, true);
  }
  return result;
}

// Takes the loaded import `child` of the frame's package (the import at
// frame.next - 1).
void Loader::Accept(Frame& frame, Package* child) {
  Package* p = frame.pkg;
  const size_t i = frame.next - 1;
  const std::string& written = frame.paths[i];
  if (p->Standard && !p->Error && !child->Standard && !child->Error) {
    SetError(p, "non-standard import " + golang::Quote(written) + " in standard package " +
                    golang::Quote(p->ImportPath));
    p->Error->Pos = FirstPos(*p, written);
  }
  auto save = [&frame](Package* dep) {
    auto [it, inserted] = frame.deps.try_emplace(dep->ImportPath, dep);
    if (inserted) return;
    const Package* old = it->second;
    if (dep->Error && (!old->Error || old->Error->ImportStack.size() > dep->Error->ImportStack.size())) {
      it->second = dep;
    }
  };
  save(child);
  for (Package* dep : child->deps) save(dep);
  if (i < frame.written) (*p->Imports)[i] = child->ImportPath;
  frame.imports.push_back(child);
  if (child->Incomplete) p->Incomplete = true;
}

// Completes a package once all its imports are loaded: dependencies, the
// checks made after loading, and the build identifier.
void Loader::Finish(Frame& frame) {
  Package* p = frame.pkg;
  p->imports = std::move(frame.imports);
  p->Deps.emplace();
  p->Deps->reserve(frame.deps.size());
  p->deps.clear();
  p->deps.reserve(frame.deps.size());
  std::vector<PackageErrorPtr> errors;
  for (const auto& [path, dep] : frame.deps) {
    p->Deps->emplace_back(path);
    p->deps.push_back(dep);
    if (dep->Error) errors.push_back(dep->Error);
  }
  if (!errors.empty()) p->DepsErrors = std::move(errors);
  p->loading = false;
  p->loaded = true;
  std::string msg = CaseCollision(*p);
  if (msg.empty()) msg = CFilesWithoutCgo(*p);
  if (!msg.empty()) {
    SetError(p, std::move(msg));
    return;
  }
  if (!p->cmdline || p->ImportPath != ".") {
    auto [it, inserted] = fold_.try_emplace(ToFold(p->ImportPath), p->ImportPath);
    if (!inserted && it->second != p->ImportPath) {
      SetError(p, "case-insensitive import collision: " + golang::Quote(p->ImportPath) + " and " +
                      golang::Quote(it->second));
      return;
    }
  }
  p->build_id = ComputeBuildID(settings_, *p);
}

// A package reached again: while its imports are still being loaded (or
// after its loading stopped short) it is part of an import cycle; a cached
// error takes the current chain when that is shorter.
Package* Loader::Reuse(Package* p) {
  if (!p->loaded) {
    if (!p->Error) {
      p->Error = NewError("import cycle not allowed");
      p->Error->IsImportCycle = true;
    }
    p->Incomplete = true;
  }
  if (p->Error && !p->Error->IsImportCycle && ShorterThan(stack_, p->Error->ImportStack)) {
    p->Error->ImportStack = stack_;
  }
  return p;
}

// Ends the loading of one import: the position of a new package's error,
// the checks that depend on the importer, and the chain popped.
Package* Loader::End(const ImportCall& call, Package* p, bool is_new) {
  if (is_new && call.parent != nullptr) {
    if (CleanImport(call.path) != call.path) {
      SetError(p, "non-canonical import path: " + golang::Quote(call.path) + " should be " +
                      golang::Quote(lumbra::CleanPath(call.path)));
      p->Incomplete = true;
    }
    if (p->Error && p->Error->Pos.empty() && call.pos != nullptr && !call.pos->empty()) {
      p->Error->Pos = PosString(call.pos->front());
    }
  }
  p = PostChecks(call, p);
  stack_.pop_back();
  return p;
}

// A copy of `p` that carries an error of this import alone; the cached
// record stays as it is.
Package* Loader::WithError(const ImportCall& call, Package* p, std::string err, bool incomplete) {
  Package* copy = NewPackage();
  *copy = *p;
  copy->Error = NewError(std::move(err));
  if (call.pos != nullptr && !call.pos->empty()) copy->Error->Pos = PosString(call.pos->front());
  if (incomplete) copy->Incomplete = true;
  return copy;
}

// The checks made on every import, because they depend on the importer:
// internal and vendor visibility, vendor paths written out, programs and
// local packages imported.
Package* Loader::PostChecks(const ImportCall& call, Package* p) {
  if (stack_.size() <= 1 || call.parent == nullptr) return p;
  auto visible = [&](std::optional<size_t> index) {
    if (!index) return true;
    size_t i = *index;
    if (i > 0) --i;
    const long cut = static_cast<long>(i) + static_cast<long>(p->Dir.size()) -
                     static_cast<long>(p->ImportPath.size());
    if (cut < 0 || static_cast<size_t>(cut) > p->Dir.size()) return true;
    std::string parent = lumbra::CleanPath(p->Dir.substr(0, static_cast<size_t>(cut)));
    std::string src = lumbra::CleanPath(call.src_dir);
    if (lumbra::PathHasPrefix(src, parent)) return true;
    return lumbra::PathHasPrefix(ExpandPath(src), ExpandPath(parent));
  };
  if (!visible(FindInternal(p->ImportPath))) {
    return WithError(call, p, "use of internal package not allowed", true);
  }
  if (call.use_vendor) {
    if (!visible(FindVendor(p->ImportPath))) {
      return WithError(call, p, "use of vendored package not allowed", true);
    }
    if (auto i = FindVendor(call.path)) {
      return WithError(call, p, "must be imported as " + call.path.substr(*i + 7), true);
    }
  }
  if (p->is_cmd && call.parent->Dir != p->Dir) {
    return WithError(call, p, "import " + golang::Quote(call.path) +
                                  " is a program, not an importable package", false);
  }
  if (p->local && !call.parent->local) {
    return WithError(call, p, "local import " + golang::Quote(call.path) + " in non-local package",
                     false);
  }
  return p;
}

Package* Loader::LoadArg(const std::string& arg) {
  if (StartsWith(arg, "cmd/") && arg.size() > 4 && arg.find('/', 4) == std::string::npos) {
    auto cached = cmd_cache_.find(arg);
    if (cached != cmd_cache_.end()) return cached->second;
    Package* p = NewPackage();
    cmd_cache_.emplace(arg, p);
    p->ImportPath = arg;
    p->Dir = lumbra::JoinPath({settings_.goroot, "src", arg});
    p->Goroot = true;
    p->Root = settings_.goroot;
    p->Standard = IsStandardImportPath(arg);
    ImportCall call;
    call.path = arg;
    call.src_dir = settings_.cwd;
    stack_.push_back(arg);
    if (!FsCache::Get().IsDir(p->Dir)) {
      SetError(p, "cannot find package \".\" in:\n\t" + p->Dir);
    } else {
      ScanOptions options;
      options.import_path = arg;
      Scan(p, options);
    }
    Drive(Launch(call, p));
    if (!p->Error && p->Name != "main") {
      stack_.push_back(arg);
      SetError(p, "expected package main but found package " + p->Name + " in " + p->Dir);
      stack_.pop_back();
    }
    return p;
  }
  std::string path = arg;
  if (IsLocalImport(arg)) {
    std::string rel = TreeImportPath(lumbra::JoinPath({settings_.cwd, arg}));
    if (!rel.empty()) path = rel;
  }
  ImportCall call;
  call.path = path;
  call.src_dir = settings_.cwd;
  return LoadImport(call);
}

Package* Loader::LoadFiles(const std::string& file) {
  const std::string abs = lumbra::IsAbsPath(file) ? lumbra::CleanPath(file)
                                                  : lumbra::JoinPath({settings_.cwd, file});
  const FileStatus& st = FsCache::Get().Stat(abs);
  if (!st.ok()) Fatal("stat " + file + ": " + ErrnoText(st.err));
  if (st.IsDir()) Fatal(file + " is a directory, should be a Go file");
  const std::string dir = lumbra::DirPath(abs);
  Package* p = NewPackage();
  p->local = true;
  p->cmdline = true;
  LocateLocal(p, dir);
  std::string rel = TreeImportPath(dir);
  p->ImportPath = rel.empty() || p->Root.empty() ? "." : rel;
  p->Standard = p->Goroot && IsStandardImportPath(p->ImportPath);
  ImportCall call;
  call.path = "main";
  call.src_dir = settings_.cwd;
  stack_.push_back(call.path);
  ScanOptions options;
  options.import_path = p->ImportPath;
  options.named_files = true;
  options.files = {lumbra::BasePath(abs)};
  Scan(p, options);
  Drive(Launch(call, p));
  p->ImportPath = kCmdlinePath;
  if (!p->Error) ComputeTarget(settings_, p);
  return p;
}

}  // namespace load
