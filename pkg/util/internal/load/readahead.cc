#include "pkg/util/internal/load/readahead.h"

#include <algorithm>

#include "pkg/base/path.h"
#include "pkg/base/stack.h"
#include "pkg/base/workerlimits.h"
#include "pkg/util/internal/load/importpath.h"
#include "pkg/util/internal/load/vendor.h"

namespace load {
namespace {

// Whether the walk prunes the directory `name`, below the project's own.
bool Pruned(const std::string& name) { return name.ends_with(".git") || name == "vendor"; }

}  // namespace

ReadAhead::ReadAhead(const Settings& settings, lumbra::FsCache& fs)
    : settings_(settings), fs_(fs) {
  if (!settings_.goroot.empty()) roots_.push_back(lumbra::JoinPath({settings_.goroot, "src"}));
  for (const std::string& tree : settings_.gopath) roots_.push_back(lumbra::JoinPath({tree, "src"}));
  // The thread of control's parse stack comes first, whatever the thread
  // count, so that the workers never decide whether it can be had.
  golang::ReserveLargeStack();
  size_t workers = lumbra::FitWorkersToLimits(static_cast<size_t>(std::max(settings_.threads, 1) - 1));
  if (workers > 0) pool_ = std::make_unique<lumbra::WorkPool>(workers);
}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
  if (pool_) pool_->Stop();
}

DirScan ReadAhead::Scan(const std::string& dir) const {
  return ScanDir(settings_, fs_, dir, ScanOptions{});
}

void ReadAhead::SeedTree(const std::string& dir) {
  if (pool() == nullptr) return;
  pool_->Submit({[this, dir] { Tree(dir); }}, lumbra::WorkPool::kNext);
}

void ReadAhead::SeedImports(const std::string& dir, const std::vector<std::string>& imports) {
  if (pool() == nullptr || imports.empty()) return;
  std::vector<lumbra::WorkPool::Task> tasks;
  tasks.reserve(imports.size());
  for (const std::string& path : imports) {
    if (path == "C" || path.empty()) continue;
    tasks.push_back([this, dir, path] { Probe(dir, path); });
  }
  pool_->Submit(std::move(tasks), lumbra::WorkPool::kNext);
}

DirScan ReadAhead::TakeScan(const std::string& dir) {
  if (pool() == nullptr) return Scan(dir);
  std::vector<std::string> imports;
  bool made_here = false;
  Slot& slot = scans_.Get(dir, [&](Slot& s) {
    s.scan = Scan(dir);
    if (s.scan.pkg.Imports) imports = *s.scan.pkg.Imports;
    made_here = true;
  });
  if (made_here) SeedImports(dir, imports);
  if (slot.taken) return Scan(dir);
  slot.taken = true;
  return std::move(slot.scan);
}

// The walk visits a directory, examines each entry, and lists the package
// in it before it goes on to the subdirectories: the scan (and the imports
// it seeds) comes first, then the subdirectories in order.
void ReadAhead::Tree(const std::string& dir) {
  const lumbra::DirListing& listing = fs_.ReadDir(dir);
  std::vector<lumbra::WorkPool::Task> subdirs;
  for (const lumbra::DirEntry& e : listing.entries) {
    std::string path = dir + "/" + e.name;
    fs_.Lstat(path);
    if (e.is_dir && !Pruned(e.name)) subdirs.push_back([this, path] { Tree(path); });
  }
  pool_->Submit(std::move(subdirs), lumbra::WorkPool::kNext);
  PrefetchScan(dir);
}

void ReadAhead::PrefetchScan(const std::string& dir) {
  std::vector<std::string> imports;
  bool made = scans_.Prefetch(dir, [&](Slot& s) {
    s.scan = Scan(dir);
    if (s.scan.pkg.Imports) imports = *s.scan.pkg.Imports;
  });
  if (made) SeedImports(dir, imports);
}

std::string ReadAhead::RootOf(const std::string& dir) const {
  for (const std::string& root : roots_) {
    if (lumbra::PathHasPrefix(dir, root)) return root;
  }
  return "";
}

// The loader's search for an import, without its decisions: a vendor
// directory with Go files up the importer's tree, else GOROOT's directory,
// else the first GOPATH tree's. The one found is scanned.
void ReadAhead::Probe(const std::string& dir, const std::string& path) {
  if (IsLocalImport(path)) {
    std::string target = lumbra::JoinPath({dir, path});
    if (fs_.IsDir(target)) PrefetchScan(target);
    return;
  }
  if (lumbra::IsAbsPath(path)) return;
  if (std::string root = RootOf(dir); !root.empty()) {
    for (size_t i = dir.size(); i >= root.size(); --i) {
      if (i < dir.size() && dir[i] != '/') continue;
      const std::string base = dir.substr(0, i);
      if (!fs_.IsDir(base + "/vendor")) continue;
      const std::string target = base + "/vendor/" + path;
      if (fs_.IsDir(target) && HasGoFiles(fs_, target)) {
        PrefetchScan(target);
        return;
      }
    }
  }
  if (std::optional<TreeDir> found = FindInTrees(settings_, fs_, path)) PrefetchScan(found->dir);
}

}  // namespace load
