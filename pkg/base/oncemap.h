// Answers computed once and shared between threads: a single cell, and a
// map of cells by key. Whoever asks first computes the answer; a thread that
// asks while another computes it waits for that answer; nothing is ever
// removed, so references handed out stay valid for the container's life.
//
//   lumbra::OnceMap<Listing> listings;
//   const Listing& l = listings.Get(dir, [&](Listing& out) { out = List(dir); });
//   listings.Prefetch(dir, ...);  // from a worker: computes, or returns at once
//
// A thread that is the only one ever asking never waits and never sees
// another thread's work: the one-thread run does exactly what it did before.
#ifndef LUMBRA_PKG_BASE_ONCEMAP_H_
#define LUMBRA_PKG_BASE_ONCEMAP_H_

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumbra {

// Where threads wait for cells being computed: a few mutexes and condition
// variables shared by every cell, chosen by the cell's address. A cell's
// computation ends (done, or given up) by changing its state while holding
// its mutex, and a waiter reads the state under that same mutex before it
// sleeps, so no ending goes unseen.
struct CellWaits {
  struct alignas(64) Slot {
    std::mutex mu;
    std::condition_variable ended;
  };
  static Slot& For(const void* cell) {
    static Slot slots[32];
    return slots[(reinterpret_cast<uintptr_t>(cell) >> 4) % 32];
  }
};

// One answer, computed at most once at a time and kept once computed.
// Thread-safe: Get, Prefetch and Peek may be called from any thread. A
// computation that throws leaves the cell empty (and wakes any waiter, who
// then computes it itself), so no thread waits on work that will not finish.
template <class V>
class OnceCell {
 public:
  // The answer: computed here by `fill(V&)` when no thread has started it,
  // else waited for.
  template <class F>
  V& Get(F&& fill) {
    for (;;) {
      int s = state_.load(std::memory_order_acquire);
      if (s == kDone) return value_;
      if (s == kEmpty && Claim()) {
        Run(fill);
        return value_;
      }
      if (s == kBusy) WaitWhileBusy();
    }
  }

  // Computes the answer when no thread has started it; returns whether this
  // call computed it. Never waits.
  template <class F>
  bool Prefetch(F&& fill) {
    if (state_.load(std::memory_order_acquire) != kEmpty || !Claim()) return false;
    Run(fill);
    return true;
  }

  // The answer when it is complete, else null. Never waits.
  V* Peek() { return state_.load(std::memory_order_acquire) == kDone ? &value_ : nullptr; }

 private:
  enum : int { kEmpty, kBusy, kDone };

  bool Claim() {
    int expected = kEmpty;
    return state_.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel);
  }

  template <class F>
  void Run(F& fill) {
    try {
      fill(value_);
    } catch (...) {
      value_ = V{};
      End(kEmpty);
      throw;
    }
    End(kDone);
  }

  // Ends the computation: the new state is set under the waiters' mutex.
  void End(int state) {
    CellWaits::Slot& w = CellWaits::For(this);
    {
      std::lock_guard<std::mutex> lock(w.mu);
      state_.store(state, std::memory_order_release);
    }
    w.ended.notify_all();
  }

  void WaitWhileBusy() {
    CellWaits::Slot& w = CellWaits::For(this);
    std::unique_lock<std::mutex> lock(w.mu);
    w.ended.wait(lock, [this] { return state_.load(std::memory_order_acquire) != kBusy; });
  }

  std::atomic<int> state_{kEmpty};
  V value_{};
};

// Cells by text key, in shards that each have their own lock, so that
// threads asking for different keys seldom meet. The lock is held only to
// find or add a cell, never while an answer is computed. Thread-safe: every
// method may be called from any thread.
template <class V>
class OnceMap {
 public:
  template <class F>
  V& Get(const std::string& key, F&& fill) {
    return Cell(key).Get(fill);
  }
  template <class F>
  bool Prefetch(const std::string& key, F&& fill) {
    return Cell(key).Prefetch(fill);
  }
  // The complete answer for `key`, else null; adds no cell.
  V* Peek(const std::string& key) {
    const size_t h = std::hash<std::string>{}(key);
    Shard& s = shards_[h % kShards];
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.cells.find(key);
    return it == s.cells.end() ? nullptr : it->second.Peek();
  }

 private:
  static constexpr size_t kShards = 64;
  struct Shard {
    std::mutex mu;
    std::unordered_map<std::string, OnceCell<V>> cells;  // nodes never move
  };

  OnceCell<V>& Cell(const std::string& key) {
    const size_t h = std::hash<std::string>{}(key);
    Shard& s = shards_[h % kShards];
    std::lock_guard<std::mutex> lock(s.mu);
    return s.cells.try_emplace(key).first->second;
  }

  std::array<Shard, kShards> shards_;
};

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_ONCEMAP_H_
