#include "pkg/base/workpool.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumbra {
namespace {

// Blocks the workers of a pool until released, so that what is queued
// meanwhile can be examined.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> waiting{0};
  void Wait() {
    std::unique_lock<std::mutex> lock(mu);
    ++waiting;
    cv.wait(lock, [this] { return open; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu);
    open = true;
    cv.notify_all();
  }
};

TEST(WorkPoolTest, RunsEveryTaskOnItsWorkers) {
  WorkPool pool(4);
  EXPECT_EQ(pool.workers(), 4u);
  std::atomic<int> sum{0};
  std::vector<WorkPool::Task> tasks;
  for (int i = 1; i <= 1000; ++i) tasks.push_back([&sum, i] { sum += i; });
  EXPECT_EQ(pool.Submit(std::move(tasks), WorkPool::kLater), 1000u);
  // Tasks may submit more tasks; a failing task ends nothing.
  pool.Submit({[&] {
                 pool.Submit({[&sum] { sum += 1; }}, WorkPool::kNext);
                 throw std::runtime_error("ignored");
               }},
              WorkPool::kNext);
  while (sum.load() != 500500 + 1) std::this_thread::yield();
  pool.Stop();
  pool.Stop();  // idempotent
  EXPECT_EQ(pool.Submit({[&sum] { sum += 1; }}, WorkPool::kLater), 0u);  // stopped
}

// One worker, held at a gate: the queue's order is what it runs.
TEST(WorkPoolTest, OrderOfBatches) {
  WorkPool pool(1);
  Gate gate;
  std::mutex mu;
  std::string order;
  auto note = [&](char c) {
    return [&, c] {
      std::lock_guard<std::mutex> lock(mu);
      order.push_back(c);
    };
  };
  pool.Submit({[&] { gate.Wait(); }}, WorkPool::kLater);
  while (gate.waiting.load() == 0) std::this_thread::yield();
  pool.Submit({note('a'), note('b')}, WorkPool::kLater);
  pool.Submit({note('c'), note('d')}, WorkPool::kLater);
  pool.Submit({note('e'), note('f')}, WorkPool::kNext);
  pool.Submit({note('g')}, WorkPool::kNext);
  std::atomic<bool> done{false};
  pool.Submit({[&] { done = true; }}, WorkPool::kLater);
  gate.Open();
  while (!done.load()) std::this_thread::yield();
  EXPECT_EQ(order, "gefabcd");
}

// A full queue drops what does not fit; stopping drops what waits and
// joins the running tasks; a pool without workers takes nothing.
TEST(WorkPoolTest, BoundedQueueAndStop) {
  WorkPool pool(1, /*max_queued=*/3);
  Gate gate;
  std::atomic<int> ran{0};
  pool.Submit({[&] {
                 gate.Wait();
                 ++ran;
               }},
              WorkPool::kLater);
  while (gate.waiting.load() == 0) std::this_thread::yield();
  std::vector<WorkPool::Task> five(5, [&] { ++ran; });
  EXPECT_EQ(pool.Submit(five, WorkPool::kLater), 3u);
  EXPECT_EQ(pool.Submit(five, WorkPool::kNext), 0u);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  pool.Stop();  // waits for the task at the gate, drops the three queued
  opener.join();
  EXPECT_EQ(ran.load(), 1);

  WorkPool none(0);
  EXPECT_EQ(none.workers(), 0u);
  EXPECT_EQ(none.Submit(five, WorkPool::kLater), 0u);
}

// StopWorkPools stops every pool there is; each can still be destroyed.
TEST(WorkPoolTest, StopWorkPoolsStopsAll) {
  WorkPool a(2), b(3);
  std::atomic<int> ran{0};
  a.Submit({[&] { ++ran; }}, WorkPool::kLater);
  StopWorkPools();
  EXPECT_EQ(a.Submit({[&] { ++ran; }}, WorkPool::kLater), 0u);
  EXPECT_EQ(b.Submit({[&] { ++ran; }}, WorkPool::kLater), 0u);
  EXPECT_LE(ran.load(), 1);
}

}  // namespace
}  // namespace lumbra
