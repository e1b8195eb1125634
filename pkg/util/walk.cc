#include "pkg/util/walk.h"

#include <errno.h>
#include <string.h>

#include <cctype>
#include <vector>

#include "pkg/base/errno.h"
#include "pkg/base/path.h"

namespace util {

namespace {

// A directory whose entries are being visited.
struct Frame {
  std::string path;                    // walked path of the directory
  const lumbra::DirListing* listing;     // kept by the cache for the run
  size_t next = 0;                     // index of the next entry to visit
  bool root = false;
};

std::string ChildPath(const Frame& f, const std::string& name) {
  // Below the root every walked path is already clean, so joining is a plain
  // concatenation; the root itself may carry a trailing "/" or other noise.
  if (f.root) return lumbra::JoinPath({f.path, name});
  return f.path + "/" + name;
}

class Walker {
 public:
  Walker(lumbra::FsCache& fs, const WalkFunc& fn) : fn_(fn), cache_(fs) {}

  lumbra::ErrorPtr Run(const std::string& root) {
    WalkStep step = Visit(root, /*root=*/true);
    if (step.kind == WalkStep::kError) return step.error;
    while (!stack_.empty()) {
      Frame& top = stack_.back();
      if (top.next == top.listing->entries.size()) {
        stack_.pop_back();
        continue;
      }
      std::string child = ChildPath(top, top.listing->entries[top.next++].name);
      // `top` may dangle after Visit pushes a frame.
      step = Visit(child, /*root=*/false);
      if (step.kind == WalkStep::kError) return step.error;
      if (step.kind == WalkStep::kSkipDir && !step_was_dir_) stack_.pop_back();
    }
    return nullptr;
  }

 private:
  // Examines one entry, calls the callback, and pushes a frame for a
  // directory whose entries are to be visited. The answer returned is the
  // callback's, for the caller to act on errors and skips of non-directories.
  WalkStep Visit(const std::string& path, bool root) {
    step_was_dir_ = false;
    const lumbra::FileStatus& st = cache_.Lstat(path);
    if (!st.ok()) {
      return fn_(path, nullptr, lumbra::MakeError("lstat " + path + ": " + lumbra::ErrnoText(st.err)));
    }
    WalkStep step = fn_(path, &st.st, nullptr);
    if (!S_ISDIR(st.st.st_mode) || step.kind == WalkStep::kError) return step;
    step_was_dir_ = true;
    if (step.kind == WalkStep::kSkipDir) return WalkStep::Continue();
    // The root's trailing "/" only matters for examining it; its contents are
    // read under the clean name the loader uses too.
    const lumbra::DirListing& listing = cache_.ReadDir(root ? lumbra::CleanPath(path) : path);
    if (listing.err != 0) {
      WalkStep again =
          fn_(path, &st.st, lumbra::MakeError("open " + path + ": " + lumbra::ErrnoText(listing.err)));
      step_was_dir_ = true;
      return again.kind == WalkStep::kError ? again : WalkStep::Continue();
    }
    stack_.push_back(Frame{path, &listing, 0, root});
    return WalkStep::Continue();
  }

  const WalkFunc& fn_;
  lumbra::FsCache& cache_;
  std::vector<Frame> stack_;
  bool step_was_dir_ = false;
};

}  // namespace

lumbra::ErrorPtr Walk(lumbra::FsCache& fs, const std::string& root, const WalkFunc& fn) {
  return Walker(fs, fn).Run(root);
}

}  // namespace util
