#include "pkg/util/parseahead.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/testutil/testutil.h"

namespace util {
namespace {

std::string Show(const lumbra::Result<golang::File>& r) {
  if (!r.ok()) return "error: " + r.error->Message();
  std::string out = r.value.package_name;
  for (const golang::ImportSpec& spec : r.value.imports) out += " " + spec.path;
  return out;
}

// Every result taken, with or without workers, is ParseFile's: the parses,
// the syntax errors, a file that is missing, a directory and a FIFO (which
// no worker waits on).
TEST(ParseAheadTest, ResultsAreParseFilesInOrder) {
  testutil::TempDir t;
  std::vector<std::string> paths;
  for (int i = 0; i < 60; ++i) {
    std::string name = "f" + std::to_string(i) + ".go";
    t.Write(name, i % 7 == 3 ? "package p\nfunc (" : "package p" + std::to_string(i) + "\nimport \"fmt\"\n");
    paths.push_back(t.Sub(name));
  }
  t.Mkdir("dir.go");
  ASSERT_EQ(::mkfifo(t.Sub("fifo.go").c_str(), 0644), 0);
  paths.insert(paths.begin() + 10, {t.Sub("missing.go"), t.Sub("dir.go"), t.Sub("fifo.go")});
  std::vector<std::string> want;
  for (const std::string& p : paths) want.push_back(Show(golang::ParseFile(p)));

  for (size_t workers : {0, 1, 7}) {
    SCOPED_TRACE(workers);
    lumbra::WorkPool pool(workers);
    ParseAhead files(&pool, paths);
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(Show(files.Take(i)), want[i]) << paths[i];
  }
  ParseAhead alone(nullptr, paths);
  EXPECT_EQ(Show(alone.Take(0)), want[0]);
}

// A taker that stops early (at an error) leaves the queued parses to do
// nothing; the pool can be stopped or go on with other work.
TEST(ParseAheadTest, AbandonedEarly) {
  testutil::TempDir t;
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) {
    t.Write("f" + std::to_string(i) + ".go", "package p\n");
    paths.push_back(t.Sub("f" + std::to_string(i) + ".go"));
  }
  lumbra::WorkPool pool(3);
  {
    ParseAhead files(&pool, paths);
    EXPECT_EQ(Show(files.Take(0)), "p");
  }
  std::atomic<bool> ran{false};
  pool.Submit({[&] { ran = true; }}, lumbra::WorkPool::kLater);
  while (!ran.load()) std::this_thread::yield();
  pool.Stop();
}

}  // namespace
}  // namespace util
