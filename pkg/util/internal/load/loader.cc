#include "pkg/util/internal/load/loader.h"

#include <algorithm>

#include "pkg/base/path.h"
#include "pkg/golang/quote.h"
#include "pkg/util/internal/load/buildid.h"
#include "pkg/util/internal/load/importpath.h"
#include "pkg/util/internal/load/stale.h"
#include "pkg/util/internal/load/target.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {
namespace {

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

// Whether `dep` takes the place of `old`, a record of the same import path
// met earlier, among a package's dependencies: it carries an error and
// `old` none, or one reached by a shorter chain.
bool Replaces(const PackagePublic* dep, const PackagePublic* old) {
  return dep->Error &&
         (!old->Error || old->Error->ImportStack.size() > dep->Error->ImportStack.size());
}

// Merges the records [first, last), sorted by import path without repeats,
// into `into`, sorted likewise; `out` is scratch space.
void MergeDeps(DepRecords* into, DepRecord const* first, DepRecord const* last,
               DepRecords* out) {
  out->clear();
  out->reserve(into->size() + static_cast<size_t>(last - first));
  auto a = into->begin();
  while (a != into->end() && first != last) {
    // Mostly the same record, reached through another import.
    if (*a == *first) {
      out->push_back(*a++);
      ++first;
      continue;
    }
    const int c = (*a)->ImportPath.compare((*first)->ImportPath);
    if (c < 0) {
      out->push_back(*a++);
    } else if (c > 0) {
      out->push_back(*first++);
    } else {
      out->push_back(Replaces(*first, *a) ? *first : *a);
      ++a;
      ++first;
    }
  }
  out->insert(out->end(), a, into->end());
  out->insert(out->end(), first, last);
  into->swap(*out);
}

VendorParent ParentOf(const Package& p) {
  return VendorParent{p.Root, p.Dir, p.ImportPath, p.local};
}

}  // namespace

Package* Loader::NewPackage() {
  owned_.push_back(std::make_unique<Package>());
  return owned_.back().get();
}

PackageErrorPtr Loader::NewError(std::string err) const {
  // A record whose staleness was evaluated may be the one to gain it.
  ++run_.stale.errors;
  auto e = std::make_shared<PackageError>();
  e->ImportStack = stack_;
  e->Err = std::move(err);
  return e;
}

void Loader::SetError(Package* p, std::string err) { p->Error = NewError(std::move(err)); }

std::string Loader::PosString(const golang::Position& pos) const {
  golang::Position shortened = pos;
  shortened.filename = lumbra::ShortPath(settings_.cwd, pos.filename);
  return shortened.String();
}

std::string Loader::FirstPos(const Package& p, const std::string& path) const {
  auto it = p.import_pos.find(path);
  if (it == p.import_pos.end() || it->second.empty()) return "";
  return PosString(it->second.front());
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
    lookup = import_path = ResolveImportPath(&modules_, ParentOf(*call.parent), call.path);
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
    // The import comment is held against the path as the importer wrote it,
    // and the exemption of vendor trees is decided on that path too: a
    // vendored x/y imported as "x/y" is checked against "x/y", and code
    // reached through a major-version path against that path.
    ScanOptions options;
    options.import_path = local ? "" : call.path;
    options.check_import_comment = !local && !HasVendorElement(call.path);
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
  InitStaleAtLoad(run_, p);
  Frame frame;
  frame.call = call;
  frame.pkg = p;
  if (!p->Imports) p->Imports.emplace();
  frame.paths = *p->Imports;
  frame.written = frame.paths.size();
  std::vector<std::string> implicit = ImplicitImports(*p);
  if (settings_.release >= 24) {
    frame.toolchain_implicit = implicit;
  } else if (settings_.release >= 20) {
    frame.toolchain_implicit = ToolchainImplicitImports(*p);
  }
  for (std::string& path : implicit) frame.paths.push_back(std::move(path));
  p->loading = true;
  frames_.push_back(std::move(frame));
  return true;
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
      call.implicit = top.next > top.written;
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
  // The child first, then its dependencies (already sorted).
  const PackagePublic* self = child;
  AddDeps(frame, &self, &self + 1);
  const std::vector<const PackagePublic*>& deps = child->Deps.records();
  AddDeps(frame, deps.data(), deps.data() + deps.size());
  if (i < frame.written) (*p->Imports)[i] = child->ImportPath;
  frame.imports.push_back(child);
  if (settings_.release >= 20 &&
      (i < frame.written || std::find(frame.toolchain_implicit.begin(),
                                      frame.toolchain_implicit.end(),
                                      written) != frame.toolchain_implicit.end()) &&
      std::find(frame.closes_cycle.begin(), frame.closes_cycle.end(), i) ==
          frame.closes_cycle.end()) {
    p->build_imports.push_back(child);
  }
  if (child->Incomplete) p->Incomplete = true;
}

// Adds the records [first, last), sorted by import path without repeats, to
// the frame's dependencies; a record whose path is there already takes its
// place when Replaces says so. A list about as long as the dependencies so
// far is merged in one pass; a short one is looked up record by record, so
// that a package with very many imports costs no pass over all its
// dependencies per import.
void Loader::AddDeps(Frame& frame, DepRecord const* first, DepRecord const* last) {
  const size_t n = static_cast<size_t>(last - first);
  if (n * 16 >= frame.deps.size()) {
    FlushDeps(frame);
    MergeDeps(&frame.deps, first, last, &merged_);
    return;
  }
  for (; first != last; ++first) {
    DepRecord dep = *first;
    auto at = std::lower_bound(frame.deps.begin(), frame.deps.end(), dep->ImportPath,
                               [](DepRecord a, const std::string& b) { return a->ImportPath < b; });
    if (at != frame.deps.end() && (*at)->ImportPath == dep->ImportPath) {
      if (Replaces(dep, *at)) *at = dep;
      continue;
    }
    auto [it, inserted] = frame.extra_index.try_emplace(dep->ImportPath, frame.extra.size());
    if (inserted) {
      frame.extra.push_back(dep);
    } else if (Replaces(dep, frame.extra[it->second])) {
      frame.extra[it->second] = dep;
    }
  }
  if (frame.extra.size() > frame.deps.size() / 2) FlushDeps(frame);
}

// Merges the frame's extra dependencies into its sorted list.
void Loader::FlushDeps(Frame& frame) {
  if (frame.extra.empty()) return;
  std::sort(frame.extra.begin(), frame.extra.end(),
            [](DepRecord a, DepRecord b) { return a->ImportPath < b->ImportPath; });
  MergeDeps(&frame.deps, frame.extra.data(), frame.extra.data() + frame.extra.size(), &merged_);
  frame.extra.clear();
  frame.extra_index.clear();
}

// Completes a package once all its imports are loaded: dependencies, the
// checks made after loading, and the build identifier.
void Loader::Finish(Frame& frame) {
  Package* p = frame.pkg;
  FlushDeps(frame);
  p->imports = std::move(frame.imports);
  std::vector<PackageErrorPtr> errors;
  for (DepRecord dep : frame.deps) {
    if (dep->Error) errors.push_back(dep->Error);
  }
  // An exact copy: no spare capacity kept.
  p->Deps = DepList(DepRecords(frame.deps.begin(), frame.deps.end()));
  if (!errors.empty()) p->DepsErrors = std::move(errors);
  p->loading = false;
  p->loaded = true;
  lumbra::ErrorPtr dir_error = CaseCollision(*p);
  if (!dir_error) dir_error = CFilesWithoutCgo(*p);
  if (dir_error) {
    SetError(p, dir_error->Message());
    if (settings_.release >= 21) p->Incomplete = true;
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
  // The identifier is made when first asked for (BuildIDOf), that of the
  // one package that reads zversion.go at once.
  p->id_place = ++id_places_;
  if ((p->Goroot || p->Standard) && p->ImportPath == "runtime/internal/sys") {
    BuildIDOf(settings_, run_.build_ids, *p);
  }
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
    // The import of p that led back to it closes the cycle: a build of p
    // would not wait for it.
    if (p->loading && settings_.release >= 20) {
      for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
        if (f->pkg != p) continue;
        f->closes_cycle.push_back(f->next - 1);
        break;
      }
    }
  }
  if (p->Error && !p->Error->IsImportCycle) {
    std::vector<std::string> chain = stack_;
    if (p->Error->chain_ends_at_importer) chain.pop_back();
    if (ShorterThan(chain, p->Error->ImportStack)) p->Error->ImportStack = std::move(chain);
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
// record stays as it is. From release 21 the error is the importer's own
// instead, at the import's position, and `p` is left as it is.
Package* Loader::WithError(const ImportCall& call, Package* p, std::string err, bool incomplete) {
  if (settings_.release >= 21) {
    Package* importer = call.parent;
    if (!importer->Error) {
      importer->Error = NewError(std::move(err));
      importer->Error->ImportStack.pop_back();  // the chain ends at the importer
      if (call.pos != nullptr && !call.pos->empty()) {
        importer->Error->Pos = PosString(call.pos->front());
      }
    }
    importer->Incomplete = true;
    return p;
  }
  Package* copy = NewPackage();
  *copy = *p;
  copy->Error = NewError(std::move(err));
  if (call.pos != nullptr && !call.pos->empty()) copy->Error->Pos = PosString(call.pos->front());
  if (incomplete) copy->Incomplete = true;
  return copy;
}

// The checks made on every import, because they depend on the importer:
// internal and vendor visibility, vendor paths written out, programs and
// local packages imported. From release 21 the texts name the package.
Package* Loader::PostChecks(const ImportCall& call, Package* p) {
  if (stack_.size() <= 1 || call.parent == nullptr || call.implicit) return p;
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
    PathExpander& paths = modules_.paths();
    return lumbra::PathHasPrefix(paths.Expand(src), paths.Expand(parent));
  };
  const bool named = settings_.release >= 21;
  if (!visible(FindInternal(p->ImportPath))) {
    return WithError(call, p,
                     named ? "use of internal package " + p->ImportPath + " not allowed"
                           : std::string("use of internal package not allowed"),
                     true);
  }
  if (call.use_vendor) {
    if (!visible(FindVendor(p->ImportPath))) {
      return WithError(call, p, "use of vendored package not allowed", true);
    }
    if (auto i = FindVendor(call.path)) {
      std::string as = "must be imported as " + call.path.substr(*i + 7);
      return WithError(call, p, named ? call.path + " " + as : as, true);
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

}  // namespace load
