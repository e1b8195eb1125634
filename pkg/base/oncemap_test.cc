#include "pkg/base/oncemap.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace lumbra {
namespace {

// Many threads ask for the same keys at once: each answer is computed once,
// everyone gets the same object, and it holds the computed value.
TEST(OnceMapTest, EachKeyComputedOnceUnderContention) {
  constexpr int kThreads = 12, kKeys = 200;
  OnceMap<std::string> map;
  std::vector<std::atomic<int>> computed(kKeys);
  std::vector<std::vector<const std::string*>> seen(kThreads, std::vector<const std::string*>(kKeys));
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int j = 0; j < kKeys; ++j) {
        // Half the threads walk the keys backwards, and some only prefetch.
        int k = t % 2 ? kKeys - 1 - j : j;
        auto fill = [&](std::string& out) {
          computed[k].fetch_add(1);
          std::this_thread::yield();
          out = "value " + std::to_string(k);
        };
        if (t % 3 == 0) map.Prefetch(std::to_string(k), fill);
        seen[t][k] = &map.Get(std::to_string(k), fill);
      }
    });
  }
  go.store(true);
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kKeys; ++k) {
    EXPECT_EQ(computed[k].load(), 1) << k;
    EXPECT_EQ(*seen[0][k], "value " + std::to_string(k));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][k], seen[0][k]) << t << " " << k;
    EXPECT_EQ(map.Peek(std::to_string(k)), seen[0][k]);
  }
  EXPECT_EQ(map.Peek("absent"), nullptr);
}

// Prefetch never waits and never computes twice; Peek sees only finished
// answers.
TEST(OnceMapTest, PrefetchAndPeek) {
  OnceCell<int> cell;
  EXPECT_EQ(cell.Peek(), nullptr);
  std::atomic<bool> inside{false}, release{false};
  std::thread worker([&] {
    EXPECT_TRUE(cell.Prefetch([&](int& v) {
      inside.store(true);
      while (!release.load()) std::this_thread::yield();
      v = 7;
    }));
  });
  while (!inside.load()) std::this_thread::yield();
  EXPECT_EQ(cell.Peek(), nullptr);                       // still being computed
  EXPECT_FALSE(cell.Prefetch([](int& v) { v = 8; }));   // claimed: returns at once
  release.store(true);
  EXPECT_EQ(cell.Get([](int& v) { v = 9; }), 7);        // waits for the worker's answer
  worker.join();
  EXPECT_EQ(*cell.Peek(), 7);
  EXPECT_FALSE(cell.Prefetch([](int& v) { v = 8; }));
}

// A computation that throws leaves the cell empty: the error reaches its
// caller, and the next caller computes the answer itself rather than wait.
TEST(OnceMapTest, FailedComputationLeavesCellEmpty) {
  OnceCell<std::string> cell;
  EXPECT_THROW(cell.Get([](std::string& v) {
    v = "half";
    throw std::runtime_error("no");
  }), std::runtime_error);
  EXPECT_EQ(cell.Peek(), nullptr);
  EXPECT_EQ(cell.Get([](std::string& v) { v = "whole"; }), "whole");
}

// Whether thread `tid` of this process is asleep in the kernel ('S'), which
// a thread of this test only is while it waits on a cell.
bool Sleeping(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');  // the name may hold blanks and parentheses
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// A thread that waits on a cell whose computation then fails is woken and
// computes the answer itself. The waiter is seen asleep on the cell before
// the computation fails, so the wake-up is what ends its wait; without it
// the waiter is still asleep at the deadline and the test fails (rather
// than hang).
TEST(OnceMapTest, WaiterTakesOverFailedComputation) {
  // Leaked on failure: a waiter that is never woken still refers to it.
  auto* shared = new OnceCell<int>;
  std::atomic<bool> inside{false}, release{false}, done{false};
  std::atomic<pid_t> waiter_tid{0};
  std::thread failing([&] {
    EXPECT_THROW(shared->Get([&](int&) {
      inside.store(true);
      while (!release.load()) std::this_thread::yield();
      throw std::runtime_error("no");
    }), std::runtime_error);
  });
  while (!inside.load()) std::this_thread::yield();
  std::thread waiter([&] {
    waiter_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    EXPECT_EQ(shared->Get([](int& v) { v = 3; }), 3);
    done.store(true);
  });
  while (waiter_tid.load() == 0 || !Sleeping(waiter_tid.load())) std::this_thread::yield();
  release.store(true);
  failing.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!done.load()) {
    waiter.detach();
    FAIL() << "the waiter was not woken when the computation failed";
  }
  waiter.join();
  EXPECT_EQ(*shared->Peek(), 3);
  delete shared;
}

// Keeps the calling thread (and the threads it starts) to the first two
// processors it may use, where a waiter and the thread it waits for take
// turns closely.
void UseTwoProcessors() {
  cpu_set_t allowed, two;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  CPU_ZERO(&two);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++n;
    }
  }
  sched_setaffinity(0, sizeof two, &two);
}

// A computation ends just as a thread starts to wait for it, over and over,
// on two processors: every waiter sees the end. A lost wake-up leaves the
// taker asleep, and the test fails at the deadline instead of hanging.
TEST(OnceMapTest, NoEndIsMissedByItsWaiter) {
  constexpr int kRounds = 20000;
  UseTwoProcessors();
  // Leaked on failure: a thread left asleep still refers to them.
  auto* cells = new std::vector<OnceCell<int>>(kRounds);
  std::atomic<int> claimed{-1}, taken{0};
  std::atomic<bool> stop{false};
  std::thread filler([&] {
    for (int i = 0; i < kRounds; ++i) {
      (*cells)[i].Prefetch([&](int& v) {
        claimed.store(i);
        for (int spin = 0; spin < (i % 64) * 8; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
        v = i;
      });
      while (taken.load() <= i && !stop.load()) std::this_thread::yield();
    }
  });
  std::thread taker([&] {
    for (int i = 0; i < kRounds; ++i) {
      while (claimed.load() < i) std::this_thread::yield();
      int got = (*cells)[i].Get([](int& v) { v = -1; });
      if (got != i) ADD_FAILURE() << "round " << i << " took " << got;
      taken.store(i + 1);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (taken.load() < kRounds && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop.store(true);
  filler.join();
  if (taken.load() < kRounds) {
    taker.detach();
    FAIL() << "a waiter was not woken in round " << taken.load();
  }
  taker.join();
  delete cells;
}

}  // namespace
}  // namespace lumbra
