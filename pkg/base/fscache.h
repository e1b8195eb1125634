// A cache of file-system answers kept for the whole run: every status query
// and directory listing is made once. Nothing is ever removed, so a file
// changed during the run is not seen again.
//
//   lumbra::FsCache fs;                 // one per run, owned by the caller
//   if (fs.Stat(path).IsDir()) ...
//   for (const lumbra::DirEntry& e : fs.ReadDir(dir).entries) ...
//
// A path below a directory that does not exist, or below what is no
// directory, is answered from that status without an entry of its own, so
// that the cache grows with what exists rather than with what is asked for
// (a search through many missing trees keeps one answer per tree).
//
// Every answer is a pure function of the file system at the time it is first
// asked for, so whoever asks first (the one thread of control, or a worker
// reading ahead of it) gets the same answer as any later caller. Each answer
// is computed once: a caller that asks while another thread computes it
// waits for that answer.
#ifndef LUMBRA_PKG_BASE_FSCACHE_H_
#define LUMBRA_PKG_BASE_FSCACHE_H_

#include <sys/stat.h>

#include <string>
#include <vector>

#include "pkg/base/oncemap.h"

namespace lumbra {

// The status of one path, or why it could not be had.
struct FileStatus {
  int err = 0;  // errno of the failed query; 0 on success
  struct stat st {};

  bool ok() const { return err == 0; }
  bool IsDir() const { return ok() && S_ISDIR(st.st_mode); }
  bool IsRegular() const { return ok() && S_ISREG(st.st_mode); }
};

// One entry of a directory listing, examined without following links.
struct DirEntry {
  std::string name;
  bool is_dir = false;      // a directory (a link to one is not)
  bool is_regular = false;  // a regular file (a link to one is not)
  bool is_symlink = false;
};

// A directory listing, sorted by name in byte order, or why it failed.
struct DirListing {
  int err = 0;  // errno; 0 on success
  std::vector<DirEntry> entries;
};

// The cache of one run. Answers are handed out by reference and stay valid
// (and unchanged) for the cache's life. Thread-safe: every method may be
// called from any thread; the calls it makes never block on a special file
// (no file is opened).
class FsCache {
 public:
  const FileStatus& Stat(const std::string& path);   // links followed
  const FileStatus& Lstat(const std::string& path);  // links not followed
  const DirListing& ReadDir(const std::string& dir);
  bool IsDir(const std::string& path) { return Stat(path).IsDir(); }

 private:
  void List(const std::string& dir, DirListing* out);
  // ENOENT or ENOTDIR when the status of the directory holding `path` says
  // that `path` has that answer; else 0.
  int ErrorBelow(const std::string& path);

  OnceMap<FileStatus> stat_;
  OnceMap<FileStatus> lstat_;
  OnceMap<DirListing> dirs_;
};

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_FSCACHE_H_
