// Reading ahead of the loader: worker threads list directories, take file
// statuses and scan package directories before the loader asks for them,
// so that its answers are ready when it gets there. The loader stays the
// one thread of control: it makes every decision and every error in its own
// order, and only takes answers that it would otherwise have computed
// itself (pure functions of the file system and the settings).
//
//   ReadAhead ahead(settings, fs);   // settings.threads - 1 workers
//   ahead.SeedTree(project_dir);     // the walk's directories
//   DirScan scan = ahead.TakeScan(dir);  // ready, waited for, or made here
//
// With one thread there is no worker: seeds do nothing and TakeScan scans
// on the calling thread, exactly as ScanDir does.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_READAHEAD_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_READAHEAD_H_

#include <memory>
#include <string>
#include <vector>

#include "pkg/base/fscache.h"
#include "pkg/base/oncemap.h"
#include "pkg/base/workpool.h"
#include "pkg/util/internal/load/dirscan.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// The read-ahead of one run. Thread-safe: the seeds may be called from any
// thread; TakeScan and Stop only from the loader's thread.
class ReadAhead {
 public:
  // Reads ahead with settings.threads - 1 workers (fewer when the process's
  // limits allow fewer: FitWorkersToLimits), filling `fs`; both must outlive
  // the read-ahead. Reserves the calling thread's parse stack first.
  ReadAhead(const Settings& settings, lumbra::FsCache& fs);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The workers, for other work done ahead; null when there are none.
  lumbra::WorkPool* pool() { return pool_ && pool_->workers() > 0 ? pool_.get() : nullptr; }

  // Queues the tree below `dir` as the project walk visits it: every
  // directory's listing, the status of each of its entries, and its scan
  // (whose imports are seeded in turn). ".git" and "vendor" subtrees are
  // left out, as the walk leaves them out.
  void SeedTree(const std::string& dir);

  // Queues, for each of `imports` written in the package in `dir`, the
  // directories the loader probes for it (vendor directories up the tree,
  // GOROOT's, each GOPATH tree's), and the scan of the first that holds it.
  void SeedImports(const std::string& dir, const std::vector<std::string>& imports);

  // The scan of `dir` (its listing, not named files; no import-comment
  // check): the one made ahead, waited for while a worker makes it, or made
  // here. A directory taken before is scanned again.
  DirScan TakeScan(const std::string& dir);

  // Stops the workers (waiting tasks dropped). Idempotent.
  void Stop();

 private:
  // A scan made ahead, until the loader takes it.
  struct Slot {
    DirScan scan;
    bool taken = false;  // the loader's alone
  };

  void Tree(const std::string& dir);
  void Probe(const std::string& dir, const std::string& path);
  void PrefetchScan(const std::string& dir);
  DirScan Scan(const std::string& dir) const;
  // The tree's "src" directory `dir` lies in, or "".
  std::string RootOf(const std::string& dir) const;

  const Settings& settings_;
  lumbra::FsCache& fs_;
  std::vector<std::string> roots_;  // GOROOT/src, then each GOPATH tree's src
  lumbra::OnceMap<Slot> scans_;
  std::unique_ptr<lumbra::WorkPool> pool_;  // last: stopped before the rest goes
};

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_READAHEAD_H_
