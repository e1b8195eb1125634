// Whole-file parses of Go files, taken by one thread (the taker) while
// worker threads parse ahead of it. Files are handed in as soon as they are
// known (the project walk hands in each package's files) and taken later by
// path, in any order. Each file is parsed once: by a worker when one got to
// it first, else by the taker; a taker whose file a worker is still parsing
// parses files that no one has started meanwhile, so that it never waits
// while there is parsing left to do. Every result is the one ParseFiled
// gives, whoever computed it.
//
//   ParseAhead files(pool);      // pool may be null: no parsing ahead
//   files.Add({"/p/a.go", "/p/b.go"});
//   ParsedFile f = files.Take("/p/a.go");
//   if (f.error) return f.error;  // the parses still queued are dropped
#ifndef LUMBRA_PKG_UTIL_PARSEAHEAD_H_
#define LUMBRA_PKG_UTIL_PARSEAHEAD_H_

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/base/oncemap.h"
#include "pkg/base/workpool.h"

namespace util {

// What the reports read of one whole-file parse.
struct ParsedFile {
  lumbra::ErrorPtr error;    // the syntax errors or the read error; null for none
  bool is_main = false;      // the package clause names "main"
  // The import paths as written (each literal without its delimiters,
  // escapes left as they are); kept only for package main.
  std::vector<std::string> imports;
};

// golang::ParseFile(path), cut to what ParsedFile keeps.
ParsedFile ParseFiled(const std::string& path);

// The parses of one run. Add, Take and the destructor are called by the
// taker only; the workers only fill results.
class ParseAhead {
 public:
  explicit ParseAhead(lumbra::WorkPool* pool);
  ~ParseAhead();
  ParseAhead(const ParseAhead&) = delete;
  ParseAhead& operator=(const ParseAhead&) = delete;

  // Queues the parses of the files not handed in before.
  void Add(const std::vector<std::string>& paths);

  // The parse of `path`; each path is taken once.
  ParsedFile Take(const std::string& path);

 private:
  struct Entry {
    explicit Entry(std::string p) : path(std::move(p)) {}
    const std::string path;
    lumbra::OnceCell<ParsedFile> parse;
  };
  // What the queued parses share with the taker; it lives as long as the
  // last of them. Entries never move once added.
  struct Shared {
    std::deque<Entry> entries;
    std::atomic<bool> abandoned{false};
  };

  // Parses one file handed in that no thread has started; false when there
  // is none.
  bool ParseOneAhead();
  // Hands the parses queued here to the pool.
  void Flush();

  std::shared_ptr<Shared> shared_;
  lumbra::WorkPool* pool_;
  std::unordered_map<std::string, Entry*> by_path_;
  // Parses not yet handed to the pool: handed in batches, each of which
  // wakes the workers once.
  static constexpr size_t kBatch = 64;
  std::vector<lumbra::WorkPool::Task> pending_;
  // Every entry before this index has been started by some thread.
  size_t unstarted_ = 0;
};

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_PARSEAHEAD_H_
