/*
 * Each path handed in becomes one entry in a deque shared by the taker and the queued tasks, and
 * whichever thread claims its cell first parses it. Add queues tasks, Flush submits them, and Take
 * flushes, then claims the wanted entry or parses others until that result appears.
 */
#include "pkg/util/parseahead.h"

#include <utility>

#include "pkg/golang/parser.h"

namespace util {

ParsedFile ParseFiled(const std::string& path) {
  lumbra::Result<golang::File> parsed = golang::ParseFile(path);
  ParsedFile out;
  out.error = std::move(parsed.error);
  out.is_main = parsed.value.package_name == "main";
  if (out.is_main) {
    out.imports.reserve(parsed.value.imports.size());
    for (const golang::ImportSpec& spec : parsed.value.imports) {
      const std::string& lit = spec.path;
      // A literal "fmt" has 5 characters, so substr(1, 3) gives fmt; below 2 characters size() - 2
      // would wrap around.
      out.imports.push_back(lit.size() >= 2 ? lit.substr(1, lit.size() - 2) : std::string());
    }
  }
  return out;
}

ParseAhead::ParseAhead(lumbra::WorkPool* pool)
    : shared_(std::make_shared<Shared>()),
      pool_(pool != nullptr && pool->workers() > 0 ? pool : nullptr) {}

// Each queued task holds its own reference to the shared state, so it can still read the flag
// after this object is gone.
ParseAhead::~ParseAhead() { shared_->abandoned.store(true, std::memory_order_relaxed); }

void ParseAhead::Add(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    auto [it, added] = by_path_.try_emplace(path, nullptr);
    if (!added) continue;
    Entry* e = &shared_->entries.emplace_back(path);
    it->second = e;
    if (pool_ == nullptr) continue;
    pending_.push_back([s = shared_, e] {
      if (s->abandoned.load(std::memory_order_relaxed)) return;
      e->parse.Prefetch([&](ParsedFile& out) { out = ParseFiled(e->path); });
    });
  }
  if (pending_.size() >= kBatch) Flush();
}

void ParseAhead::Flush() {
  if (pending_.empty()) return;
  pool_->Submit(std::move(pending_), lumbra::WorkPool::kLater);
  // A moved-from vector has an unspecified value; clearing makes it a known empty batch.
  pending_.clear();
}

bool ParseAhead::ParseOneAhead() {
  std::deque<Entry>& entries = shared_->entries;
  while (unstarted_ < entries.size()) {
    // The index advances even when another thread has the entry, so repeated calls never rescan.
    Entry& e = entries[unstarted_++];
    if (e.parse.Prefetch([&](ParsedFile& out) { out = ParseFiled(e.path); })) return true;
  }
  return false;
}

ParsedFile ParseAhead::Take(const std::string& path) {
  Flush();
  auto it = by_path_.find(path);
  if (it == by_path_.end()) return ParseFiled(path);
  Entry& e = *it->second;
  auto fill = [&](ParsedFile& out) { out = ParseFiled(e.path); };
  // Started by a worker and not finished: parse others meanwhile.
  if (!e.parse.Prefetch(fill)) {
    while (e.parse.Peek() == nullptr && ParseOneAhead()) {
    }
  }
  return std::move(e.parse.Get(fill));
}

}  // namespace util
