#include "pkg/base/fscache.h"

#include <dirent.h>
#include <errno.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "pkg/base/ahead.h"

namespace lumbra {
namespace {

const FileStatus kMissingStatus{ENOENT, {}};
const FileStatus kNotDirStatus{ENOTDIR, {}};
const DirListing kMissingListing{ENOENT, {}};
const DirListing kNotDirListing{ENOTDIR, {}};

// The directory `path` is named in, when it names an entry of it: an
// absolute path whose last element is a name (not ".", ".." or empty).
// Returns false otherwise.
bool ParentOf(const std::string& path, std::string* parent) {
  size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) {
    return false;
  }
  std::string_view name(path.data() + slash + 1, path.size() - slash - 1);
  if (name == "." || name == "..") return false;
  parent->assign(path, 0, slash == 0 ? 1 : slash);
  return true;
}

}  // namespace

// What a path below `dir` is known to be from `dir`'s status alone: below a
// directory that does not exist nothing does, below what is no directory
// nothing can be looked up. Null when the path needs a look of its own.
int FsCache::ErrorBelow(const std::string& path) {
  std::string parent;
  if (!ParentOf(path, &parent)) return 0;
  const FileStatus& up = Stat(parent);
  if (up.err == ENOENT || up.err == ENOTDIR) return up.err;
  if (up.ok() && !S_ISDIR(up.st.st_mode)) return ENOTDIR;
  return 0;
}

const FileStatus& FsCache::Stat(const std::string& path) {
  if (const FileStatus* known = stat_.Peek(path)) return *known;
  if (int err = ErrorBelow(path)) return err == ENOENT ? kMissingStatus : kNotDirStatus;
  return stat_.Get(path, [&](FileStatus& out) {
    // A path already examined without following links that is no link has
    // that same status (the walk examines every directory so before loading
    // it).
    if (const FileStatus* l = lstat_.Peek(path); l != nullptr && l->ok() && !S_ISLNK(l->st.st_mode)) {
      out = *l;
    } else if (::stat(path.c_str(), &out.st) != 0) {
      out.err = errno;
      CheckLasting(out.err);
    }
  });
}

const FileStatus& FsCache::Lstat(const std::string& path) {
  if (const FileStatus* known = lstat_.Peek(path)) return *known;
  if (int err = ErrorBelow(path)) return err == ENOENT ? kMissingStatus : kNotDirStatus;
  return lstat_.Get(path, [&](FileStatus& out) {
    if (::lstat(path.c_str(), &out.st) != 0) {
      out.err = errno;
      CheckLasting(out.err);
    }
  });
}

const DirListing& FsCache::ReadDir(const std::string& dir) {
  if (const DirListing* known = dirs_.Peek(dir)) return *known;
  if (int err = ErrorBelow(dir)) return err == ENOENT ? kMissingListing : kNotDirListing;
  return dirs_.Get(dir, [&](DirListing& out) { List(dir, &out); });
}

void FsCache::List(const std::string& dir, DirListing* listing) {
  DirListing& out = *listing;
  WorkerFd slot;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) {
    out.err = errno;
    CheckLasting(out.err);
    return;
  }
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d.get());
    if (e == nullptr) {
      if (errno != 0) {
        out.err = errno;
        CheckLasting(out.err);
      }
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = std::move(name);
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      const FileStatus& st = Lstat(prefix + entry.name);
      if (st.ok()) {
        if (S_ISDIR(st.st.st_mode)) type = DT_DIR;
        else if (S_ISREG(st.st.st_mode)) type = DT_REG;
        else if (S_ISLNK(st.st.st_mode)) type = DT_LNK;
      }
    }
    entry.is_dir = type == DT_DIR;
    entry.is_regular = type == DT_REG;
    entry.is_symlink = type == DT_LNK;
    out.entries.push_back(std::move(entry));
  }
  std::sort(out.entries.begin(), out.entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

}  // namespace lumbra
