// Whole-file parses of a list of Go files, taken in order, with worker
// threads parsing ahead of the taker: each file is parsed once, by a worker
// when one got to it first, else by the taker, and every result (errors
// included) is the one golang::ParseFile gives.
//
//   ParseAhead files(pool, paths);  // pool may be null: no parsing ahead
//   for (size_t i = 0; i < paths.size(); ++i) {
//     lumbra::Result<golang::File> f = files.Take(i);
//     if (!f.ok()) return f.error;   // the parses still queued are dropped
//   }
#ifndef LUMBRA_PKG_UTIL_PARSEAHEAD_H_
#define LUMBRA_PKG_UTIL_PARSEAHEAD_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/base/oncemap.h"
#include "pkg/base/workpool.h"
#include "pkg/golang/parser.h"

namespace util {

// The parses of one list. Take and the destructor are called by one thread
// (the taker); the workers only fill the results. A bounded number of files
// (some dozens per worker, so that one large file does not leave the other
// workers idle) is parsed ahead of the last one taken; a parse keeps only
// the package clause and the imports, so memory stays small.
class ParseAhead {
 public:
  ParseAhead(lumbra::WorkPool* pool, std::vector<std::string> paths);
  ~ParseAhead();
  ParseAhead(const ParseAhead&) = delete;
  ParseAhead& operator=(const ParseAhead&) = delete;

  // The parse of paths[i]; each index is taken once, best in ascending order.
  lumbra::Result<golang::File> Take(size_t i);

 private:
  // What the queued parses share with the taker; it lives as long as the
  // last of them.
  struct Shared {
    explicit Shared(std::vector<std::string> p) : paths(std::move(p)), parses(paths.size()) {}
    const std::vector<std::string> paths;
    std::vector<lumbra::OnceCell<lumbra::Result<golang::File>>> parses;
    std::atomic<bool> abandoned{false};
  };

  // Queues the parses of the files before `end` not yet queued.
  void Queue(size_t end);

  std::shared_ptr<Shared> shared_;
  lumbra::WorkPool* pool_;
  size_t window_;
  size_t queued_ = 0;
};

}  // namespace util

#endif  // LUMBRA_PKG_UTIL_PARSEAHEAD_H_
