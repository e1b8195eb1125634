/*
 * Hands out parses in order while pool workers run ahead: Take first tops up the queue past the
 * wanted index, then uses the worker's parse or makes it itself.
 */
#include "pkg/util/parseahead.h"

#include <algorithm>

namespace util {

// One worker gives a window of 256 files and seven give 448; with no workers it is 0 and Queue
// does nothing.
ParseAhead::ParseAhead(lumbra::WorkPool* pool, std::vector<std::string> paths)
    : shared_(std::make_shared<Shared>(std::move(paths))),
      pool_(pool != nullptr && pool->workers() > 0 ? pool : nullptr),
      window_(pool_ != nullptr ? std::max<size_t>(256, 64 * pool_->workers()) : 0) {}

ParseAhead::~ParseAhead() { shared_->abandoned.store(true, std::memory_order_relaxed); }

void ParseAhead::Queue(size_t end) {
  end = std::min(end, shared_->paths.size());
  if (pool_ == nullptr || queued_ >= end) return;
  std::vector<lumbra::WorkPool::Task> tasks;
  tasks.reserve(end - queued_);
  for (size_t i = queued_; i < end; ++i) {
    tasks.push_back([s = shared_, i] {
      if (s->abandoned.load(std::memory_order_relaxed)) return;
      s->parses[i].Prefetch(
          [&](lumbra::Result<golang::File>& out) { out = golang::ParseFile(s->paths[i]); });
    });
  }
  queued_ = end;
  pool_->Submit(std::move(tasks), lumbra::WorkPool::kLater);
}

lumbra::Result<golang::File> ParseAhead::Take(size_t i) {
  Queue(i + 1 + window_);
  lumbra::Result<golang::File>& parsed = shared_->parses[i].Get(
      [&](lumbra::Result<golang::File>& out) { out = golang::ParseFile(shared_->paths[i]); });
  // Moves the result out of its cell, which leaves nothing useful for a second Take of i.
  return std::move(parsed);
}

}  // namespace util
