#include "pkg/util/internal/load/vendor.h"

#include <stdlib.h>

#include <memory>

#include "pkg/base/fatal.h"
#include "pkg/base/path.h"
#include "pkg/util/internal/load/importpath.h"

namespace load {
namespace {


[[noreturn]] void LayoutFatal(const VendorParent& parent, const std::string& root,
                              const std::string& dir, const std::string& expand_root,
                              const std::string& expand_dir) {
  lumbra::Fatal("unexpected directory layout:\n\timport path: " + parent.import_path + "\n\troot: " + root +
        "\n\tdir: " + dir + "\n\texpand root: " + expand_root + "\n\texpand dir: " + expand_dir +
        "\n\tseparator: /");
}

}  // namespace

std::string ExpandPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), ::free);
  if (!real) return path;
  return real.get();
}

bool HasGoFiles(lumbra::FsCache& fs, const std::string& dir) {
  const lumbra::DirListing& listing = fs.ReadDir(dir);
  for (const lumbra::DirEntry& e : listing.entries) {
    // Entries are examined without following links: a link counts as a file.
    if (!e.is_dir && e.name.ends_with(".go")) return true;
  }
  return false;
}

std::optional<std::string> RelativeSubdir(const std::string& root, const std::string& dir) {
  auto try_pair = [](const std::string& r, const std::string& d) -> std::optional<std::string> {
    if (!lumbra::PathHasPrefix(d, r)) return std::nullopt;
    if (d.size() == r.size()) return std::string();
    return d.substr(r == "/" ? 1 : r.size() + 1);
  };
  std::string r = lumbra::CleanPath(root), d = lumbra::CleanPath(dir);
  if (std::optional<std::string> rel = try_pair(r, d)) return rel;
  return try_pair(ExpandPath(r), ExpandPath(d));
}

std::string VendoredImportPath(lumbra::FsCache& fs, const VendorParent& parent,
                               const std::string& path) {
  if (parent.root.empty()) return path;
  const bool cmdline = parent.import_path == kCmdlinePath;
  std::string dir = lumbra::CleanPath(parent.dir);
  std::string root = lumbra::JoinPath({parent.root, "src"});
  auto fits = [&](bool check_path) {
    return check_path && lumbra::JoinPath({root, parent.import_path}) != dir;
  };
  if (!lumbra::PathHasPrefix(dir, root) || fits(!cmdline)) {
    dir = ExpandPath(dir);
    root = ExpandPath(root);
  }
  if (!lumbra::PathHasPrefix(dir, root) || dir.size() <= root.size() ||
      fits(!cmdline && !parent.local)) {
    LayoutFatal(parent, lumbra::JoinPath({parent.root, "src"}), lumbra::CleanPath(parent.dir),
                root, dir);
  }
  for (size_t i = dir.size(); i >= root.size(); --i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string base = dir.substr(0, i);
    if (!fs.IsDir(base + "/vendor")) continue;
    const std::string target = base + "/vendor/" + path;
    if (!fs.IsDir(target) || !HasGoFiles(fs, target)) continue;
    if (i == root.size()) return "vendor/" + path;
    std::string importer = cmdline ? dir.substr(root.size() + 1) : parent.import_path;
    const size_t chopped = dir.size() - i;
    if (chopped >= importer.size()) return "vendor/" + path;
    return importer.substr(0, importer.size() - chopped) + "/vendor/" + path;
  }
  return path;
}

std::vector<std::string> VendorDirsTried(const Settings& settings, lumbra::FsCache& fs,
                                         const std::string& src_dir, const std::string& path) {
  std::vector<std::string> tried;
  auto search = [&](const std::string& tree) {
    if (tree.empty()) return;
    std::optional<std::string> below = RelativeSubdir(tree, src_dir);
    if (!below) return;
    std::string sub = std::move(*below);
    if (sub != "src" && sub.rfind("src/", 0) != 0) return;
    if (sub.find("/testdata/") != std::string::npos) return;
    for (;;) {
      std::string vendor = lumbra::JoinPath({tree, sub, "vendor"});
      if (fs.IsDir(vendor)) tried.push_back(lumbra::JoinPath({vendor, path}));
      size_t slash = sub.rfind('/');
      if (slash == std::string::npos) break;
      sub.resize(slash);
    }
  };
  search(settings.goroot);
  for (const std::string& tree : settings.gopath) search(tree);
  return tried;
}

}  // namespace load
