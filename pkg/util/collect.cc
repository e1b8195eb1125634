#include "pkg/util/collect.h"

#include <errno.h>
#include <stdlib.h>

#include <string_view>

#include "pkg/base/errno.h"
#include "pkg/base/path.h"
#include "pkg/util/internal/load/context.h"
#include "pkg/util/walk.h"

namespace util {

namespace {

// A package path whose join below "src" climbs out of it (through ".."
// elements, also after a leading "/") names a directory outside the
// workspace's "src" directory, whose walked paths would not lie below the
// prefix that relative paths are cut from.
bool OutsideSrc(const std::string& packagePath) {
  std::string joined = lumbra::JoinPath({"src", packagePath});
  return joined != "src" && joined.rfind("src/", 0) != 0;
}

// A package path written as a file-system path rather than an import path.
bool LooksLikeFilePath(const std::string& packagePath) {
  return packagePath.starts_with("/") || packagePath.starts_with("./") ||
         packagePath.find("/src/") != std::string::npos;
}

// The walk callback: holds the collector, the "src" directory and the
// listing function for one walk.
class Collector {
 public:
  Collector(PackageInfoCollector& c, const std::string& pathPrefix, const ListFunc& list)
      : c_(c), prefix_len_(pathPrefix.size()), list_(list) {}

  WalkStep operator()(const std::string& path, const struct stat* info,
                      const lumbra::ErrorPtr& err) {
    if (info == nullptr) return WalkStep::Fail(err);
    if (!S_ISDIR(info->st_mode)) {
      Gather(path);
      return WalkStep::Continue();
    }
    return Directory(RelativePath(path));
  }

 private:
  // The walked path without the prefix and the "/" after it, and without one
  // trailing "/".
  std::string RelativePath(const std::string& path) const {
    if (path.size() <= prefix_len_) return "";
    std::string rel = path.substr(prefix_len_ + 1);
    if (!rel.empty() && rel.back() == '/') rel.pop_back();
    return rel;
  }

  WalkStep Directory(const std::string& rel) {
    if (rel.ends_with(".git") || rel.ends_with("/vendor")) return WalkStep::SkipDir();
    if (c_.ignore != nullptr && c_.ignore->ignore(rel)) return WalkStep::Continue();
    // The "src" directory itself (a package path of ".") has no import path:
    // listing the empty path would list the working directory instead.
    if (rel.empty()) return WalkStep::Continue();
    lumbra::Result<load::PackagePublic*> listed = list_(rel);
    if (!listed.ok()) {
      // A directory without Go files to build is passed over; any other
      // error ends the walk.
      auto* error = dynamic_cast<const load::PackageError*>(listed.error.get());
      if (error != nullptr && error->kind == load::PackageError::Kind::kNoGoFiles) {
        KeepExcluded(rel, listed.value);
        return WalkStep::Continue();
      }
      return WalkStep::Fail(listed.error);
    }
    load::PackagePublic* p = listed.value;
    if (p != nullptr && ((p->GoFiles && !p->GoFiles->empty()) ||
                         (p->CgoFiles && !p->CgoFiles->empty()))) {
      c_.packageInfos[rel] = p;
      if (c_.parses) c_.parses->Add(SourceFiles(*p));
    } else {
      KeepExcluded(rel, p);
    }
    return WalkStep::Continue();
  }

  // A directory without Go files to build holds another platform's package
  // when the build constraints exclude some of its Go files.
  void KeepExcluded(const std::string& rel, load::PackagePublic* p) {
    if (!c_.allPlatforms || p == nullptr || !p->IgnoredGoFiles) return;
    for (const std::string& name : *p->IgnoredGoFiles) {
      if (isPlatformFile(name)) {
        c_.excludedInfos[rel] = p;
        return;
      }
    }
  }

  void Gather(const std::string& path) {
    OtherResources& res = *c_.otherResources;
    for (const std::string& ext : c_.extensions) {
      if (!path.ends_with(ext)) continue;
      if (ext == ".md") {
        res.MDFiles.push_back(path);
      } else if (ext == ".proto") {
        res.ProtoFiles.push_back(path);
      } else {
        res.Other.push_back(path);
      }
    }
  }

  PackageInfoCollector& c_;
  size_t prefix_len_;
  const ListFunc& list_;
};

}  // namespace

lumbra::Result<bool> exists(lumbra::FsCache& fs, const std::string& path) {
  const lumbra::FileStatus& st = fs.Stat(path);
  if (st.ok()) return {true, nullptr};
  if (st.err == ENOENT) return {false, nullptr};
  return {true, lumbra::MakeError("stat " + path + ": " + lumbra::ErrnoText(st.err))};
}

lumbra::Result<PackageLocation> findPackageLocation(lumbra::FsCache& fs, const std::string& gopath,
                                                   const std::string& packagePath) {
  if (gopath.empty()) return {{}, lumbra::MakeError("GOPATH not set")};
  std::string_view rest = gopath;
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    std::string abspath = lumbra::JoinPath({entry, "src", packagePath});
    lumbra::Result<bool> found = exists(fs, abspath);
    if (found.ok() && found.value) return {{abspath, lumbra::JoinPath({entry, "src"})}, nullptr};
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  std::string message = "Path " + packagePath + " not found on " + gopath;
  if (LooksLikeFilePath(packagePath)) {
    message += "\n--package-path takes an import path below the src directory of a GOPATH entry";
  }
  return {{}, lumbra::MakeError(message)};
}

lumbra::ErrorPtr CollectPackageInfosWith(PackageInfoCollector& c, lumbra::FsCache& fs,
                                         const std::string& gopath, const std::string& packagePath,
                                         const ListFunc& list) {
  lumbra::Result<PackageLocation> loc = findPackageLocation(fs, gopath, packagePath);
  if (!loc.ok()) return loc.error;
  // Located like any other path; only the walk would go wrong.
  if (OutsideSrc(packagePath)) {
    return lumbra::MakeError("invalid package path " + packagePath +
                             ": not below the src directory of a workspace");
  }
  c.otherResources = std::make_unique<OtherResources>();
  Collector callback(c, loc.value.pathPrefix, list);
  if (lumbra::ErrorPtr err = Walk(fs, loc.value.abspath + "/", std::ref(callback))) return err;
  c.packagePath = packagePath;
  return nullptr;
}

PackageInfoCollector::PackageInfoCollector(load::RunContext& the_run, const Ignore& rules,
                                           std::vector<std::string> exts)
    : ignore(&rules), extensions(std::move(exts)), run(&the_run) {}

lumbra::ErrorPtr PackageInfoCollector::CollectPackageInfos(const std::string& path) {
  load::RunContext& r = *run;
  if (parseDuringWalk && !parses) parses = std::make_unique<ParseAhead>(r.readahead->pool());
  const std::string& gopath = r.settings.gopath_env;
  // Workers list and scan the project's directories ahead of the walk.
  if (lumbra::Result<PackageLocation> loc = findPackageLocation(r.fs, gopath, path);
      loc.ok() && !OutsideSrc(path)) {
    r.readahead->SeedTree(lumbra::CleanPath(loc.value.abspath));
  }
  return CollectPackageInfosWith(*this, r.fs, gopath, path,
                                 [&r](const std::string& dir) {
                                   return ListPackageKeepingRecord(r, dir);
                                 });
}

}  // namespace util
