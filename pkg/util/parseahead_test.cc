#include "pkg/util/parseahead.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "pkg/golang/parser.h"
#include "tests/testutil/testutil.h"

namespace util {
namespace {

std::string Show(const ParsedFile& f) {
  if (f.error) return "error: " + f.error->Message();
  std::string out = f.is_main ? "main" : "other";
  for (const std::string& path : f.imports) out += " " + path;
  return out;
}

// What ParseFile says of a file, cut as ParsedFile cuts it.
std::string ShowParseFile(const std::string& path) {
  lumbra::Result<golang::File> r = golang::ParseFile(path);
  if (!r.ok()) return "error: " + r.error->Message();
  if (r.value.package_name != "main") return "other";
  std::string out = "main";
  for (const golang::ImportSpec& spec : r.value.imports) {
    out += " " + spec.path.substr(1, spec.path.size() - 2);
  }
  return out;
}

// Every result taken, with or without workers, in the order handed in or
// another, is ParseFile's: the parses, the syntax errors, a file that is
// missing, a directory and a FIFO (which no worker waits on), and a path
// never handed in.
TEST(ParseAheadTest, ResultsAreParseFiles) {
  testutil::TempDir t;
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i) + ".go";
    if (i % 7 == 3) {
      t.Write(name, "package p\nfunc (");
    } else if (i % 5 == 1) {
      t.Write(name, "package main\nimport (\n\t\"fmt\"\n\tx `a\\b`\n)\n");
    } else {
      t.Write(name, "package p" + std::to_string(i) + "\nimport \"fmt\"\n");
    }
    paths.push_back(t.Sub(name));
  }
  t.Mkdir("dir.go");
  ASSERT_EQ(::mkfifo(t.Sub("fifo.go").c_str(), 0644), 0);
  paths.insert(paths.begin() + 10, {t.Sub("missing.go"), t.Sub("dir.go"), t.Sub("fifo.go")});
  std::vector<std::string> want;
  for (const std::string& p : paths) want.push_back(ShowParseFile(p));

  for (size_t workers : {0, 1, 7}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::to_string(workers) + (reversed ? " reversed" : ""));
      lumbra::WorkPool pool(workers);
      ParseAhead files(&pool);
      // Handed in in two parts, the second repeating some of the first.
      files.Add(std::vector<std::string>(paths.begin(), paths.begin() + 150));
      files.Add(std::vector<std::string>(paths.begin() + 100, paths.end()));
      for (size_t k = 0; k < paths.size(); ++k) {
        size_t i = reversed ? paths.size() - 1 - k : k;
        EXPECT_EQ(Show(files.Take(paths[i])), want[i]) << paths[i];
      }
    }
  }
  ParseAhead alone(nullptr);
  EXPECT_EQ(Show(alone.Take(paths[5])), want[5]);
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
    ParseAhead files(&pool);
    files.Add(paths);
    EXPECT_EQ(Show(files.Take(paths[0])), "other");
  }
  std::atomic<bool> ran{false};
  pool.Submit({[&] { ran = true; }}, lumbra::WorkPool::kLater);
  while (!ran.load()) std::this_thread::yield();
  pool.Stop();
}

// One worker and the taker on two processors, run after run: the taker
// waits for parses the worker is making just as it finishes them, and every
// wait ends. A lost wake-up leaves the taker asleep; the test then fails at
// the deadline instead of hanging.
TEST(ParseAheadTest, OneWorkerOnTwoProcessorsNeverStalls) {
  cpu_set_t allowed, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  CPU_ZERO(&two);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++n;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  testutil::TempDir t;
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    std::string name = "f" + std::to_string(i) + ".go";
    std::string body = "package main\n\nimport \"fmt\"\n\nfunc F() {\n";
    for (int j = 0; j < (i % 5) * 40; ++j) body += "\tfmt.Println(" + std::to_string(j) + ")\n";
    t.Write(name, body + "}\n");
    paths.push_back(t.Sub(name));
  }
  constexpr int kRuns = 400;
  // Leaked on failure: a taker left asleep still refers to them.
  auto* pool = new lumbra::WorkPool(1);
  std::atomic<int> runs{0};
  std::thread taker([&] {
    for (int r = 0; r < kRuns; ++r) {
      ParseAhead files(pool);
      files.Add(paths);
      for (const std::string& path : paths) {
        ParsedFile f = files.Take(path);
        if (f.error || !f.is_main || f.imports != std::vector<std::string>{"fmt"}) ADD_FAILURE() << path;
      }
      runs.store(r + 1);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (runs.load() < kRuns && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (runs.load() < kRuns) {
    taker.detach();
    FAIL() << "the taker stalled in run " << runs.load();
  }
  taker.join();
  delete pool;
}

}  // namespace
}  // namespace util
