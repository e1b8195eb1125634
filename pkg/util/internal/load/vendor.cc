/*
 * Maps an import path, as written in a package, to the vendor directory that serves it, and finds
 * packages in GOROOT and the GOPATH trees. Resolve asks Find for the importer's record, which is
 * checked and built once and then kept, and tries its vendor directories from the innermost out.
 * VendorDirsTried makes a similar walk on its own, without that record, to list where a search
 * looked. Directory lookups go through the FsCache that the caller supplies.
 */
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

std::string DirInTree(lumbra::FsCache& fs, const std::string& tree, std::string_view rel) {
  std::string src = lumbra::JoinPath({tree, "src"});
  // A path that climbs out of "src" may still name something in the tree.
  if (!fs.IsDir(src) && rel.find("..") == std::string_view::npos) return "";
  std::string dir = lumbra::JoinPath({src, rel});
  return fs.IsDir(dir) ? dir : "";
}

std::optional<TreeDir> FindInTrees(const Settings& settings, lumbra::FsCache& fs,
                                   std::string_view path) {
  // GOROOT comes first, so a path present in both GOROOT and a GOPATH tree is reported with goroot
  // set to true.
  if (!settings.goroot.empty()) {
    std::string dir = lumbra::JoinPath({settings.goroot, "src", path});
    if (fs.IsDir(dir)) return TreeDir{std::move(dir), settings.goroot, true};
  }
  for (const std::string& tree : settings.gopath) {
    std::string dir = DirInTree(fs, tree, path);
    if (!dir.empty()) return TreeDir{std::move(dir), tree, false};
  }
  return std::nullopt;
}

bool HasGoFiles(lumbra::FsCache& fs, const std::string& dir) {
  const lumbra::DirListing& listing = fs.ReadDir(dir);
  for (const lumbra::DirEntry& e : listing.entries) {
    // Entries are examined without following links: a link counts as a file.
    if (!e.is_dir && e.name.ends_with(".go")) return true;
  }
  return false;
}

// Links are resolved only when the cleaned paths do not match as they stand. Both sides are then
// expanded, since either one may be reached through a link.
std::optional<std::string> RelativeSubdir(PathExpander& paths, const std::string& root,
                                          const std::string& dir) {
  auto try_pair = [](const std::string& r, const std::string& d) -> std::optional<std::string> {
    if (!lumbra::PathHasPrefix(d, r)) return std::nullopt;
    if (d.size() == r.size()) return std::string();
    // Skips the root and the slash after it: "/a/b/c" below "/a/b" is cut at 5, giving "c". The
    // root "/" is itself that slash, so only one character is skipped.
    return d.substr(r == "/" ? 1 : r.size() + 1);
  };
  std::string r = lumbra::CleanPath(root), d = lumbra::CleanPath(dir);
  if (std::optional<std::string> rel = try_pair(r, d)) return rel;
  return try_pair(paths.Expand(r), paths.Expand(d));
}

std::string VendorResolver::Resolve(const VendorParent& parent, const std::string& path) {
  // A package in no tree returns before Find, whose layout check would end the run for it.
  if (parent.root.empty()) return path;
  const Importer& from = Find(parent);
  for (size_t i : from.vendor_ends) {
    std::string target = from.dir.substr(0, i);
    target += "/vendor/";
    target += path;
    if (!fs_.IsDir(target) || !HasGoFiles(fs_, target)) continue;
    if (i == from.root_size) return "vendor/" + path;
    // The part of the directory below the vendor's parent is cut from the import path as well. For
    // "/gp/src/ex/app/sub/deep" with the vendor directory in "sub", i is 18 and chopped is 5
    // ("/deep"), so "ex/app/sub/deep" becomes "ex/app/sub" and the result is
    // "ex/app/sub/vendor/lib".
    const size_t chopped = from.dir.size() - i;
    // A local importer's path need not mirror its directory and may be shorter than the cut;
    // without this test the unsigned subtraction below could wrap.
    if (chopped >= from.importer.size()) return "vendor/" + path;
    return from.importer.substr(0, from.importer.size() - chopped) + "/vendor/" + path;
  }
  return path;
}

// The importer's directory checked against its tree and import path (the
// run ends when they do not fit), and the vendor directories above it.
const VendorResolver::Importer& VendorResolver::Find(const VendorParent& parent) {
  std::string key = parent.root;
  key += '\n';
  key += parent.dir;
  key += '\n';
  key += parent.import_path;
  // The local flag is part of the key because it decides whether a mismatched import path ends the
  // run.
  key += parent.local ? "\n1" : "\n0";
  auto [it, inserted] = importers_.try_emplace(std::move(key));
  if (!inserted) return it->second;
  Importer& from = it->second;
  const bool cmdline = parent.import_path == kCmdlinePath;
  std::string dir = lumbra::CleanPath(parent.dir);
  std::string root = lumbra::JoinPath({parent.root, "src"});
  // True when the path check is asked for and the import path does not lead to dir. It captures
  // dir and root by reference, so the second call sees the expanded paths.
  auto fits = [&](bool check_path) {
    return check_path && lumbra::JoinPath({root, parent.import_path}) != dir;
  };
  if (!lumbra::PathHasPrefix(dir, root) || fits(!cmdline)) {
    dir = ExpandPath(dir);
    root = ExpandPath(root);
  }
  // Named files are exempt from the path check and local packages are exempt here, but both must
  // lie strictly below "src". That also keeps the substr for named files within range.
  if (!lumbra::PathHasPrefix(dir, root) || dir.size() <= root.size() ||
      fits(!cmdline && !parent.local)) {
    LayoutFatal(parent, lumbra::JoinPath({parent.root, "src"}), lumbra::CleanPath(parent.dir),
                root, dir);
  }
  // Stops at dir itself and at each slash down to root: for "/gp/src/ex/app" the ends tried are
  // 14, 10 and 7. Resolve relies on this innermost-first order.
  for (size_t i = dir.size(); i >= root.size(); --i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (fs_.IsDir(dir.substr(0, i) + "/vendor")) from.vendor_ends.push_back(i);
  }
  from.root_size = root.size();
  // Named files share a placeholder import path, so their directory below "src" takes its place.
  // This must come before dir is moved from.
  from.importer = cmdline ? dir.substr(root.size() + 1) : parent.import_path;
  from.dir = std::move(dir);
  return from;
}

std::vector<std::string> VendorDirsTried(const Settings& settings, lumbra::FsCache& fs,
                                         PathExpander& paths, const std::string& src_dir,
                                         const std::string& path) {
  std::vector<std::string> tried;
  auto search = [&](const std::string& tree) {
    if (tree.empty()) return;
    std::optional<std::string> below = RelativeSubdir(paths, tree, src_dir);
    if (!below) return;
    std::string sub = std::move(*below);
    // Only directories at or below the tree's "src" are searched, so the walk up always ends at
    // "src".
    if (sub != "src" && sub.rfind("src/", 0) != 0) return;
    if (sub.find("/testdata/") != std::string::npos) return;
    for (;;) {
      std::string vendor = lumbra::JoinPath({tree, sub, "vendor"});
      // Added whether or not the path exists inside the vendor directory, since the list tells
      // where a search looked.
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
