// A fixed set of worker threads that run small tasks handed to them, for
// work done ahead of the one thread of control. Tasks are advisory: a pool
// may drop a task (when its queue is full, or once it is stopping), so a
// task must only fill answers that the thread of control would otherwise
// compute itself.
//
//   lumbra::WorkPool pool(3);             // three workers
//   pool.Submit({[] { Prefetch(a); }}, lumbra::WorkPool::kNext);
//   ...
//   pool.Stop();                          // or the destructor
//
// Each worker runs on a stack of its own of kWorkerStackSize bytes, marked as
// a worker (OnWorker); a task that gives up (AbandonedTask) or fails in any
// way ends quietly.
//
// Every pool is stopped by StopWorkPools(), which the process calls before
// it ends (also from the run-ending paths), so that no worker runs while the
// process tears down.
#ifndef LUMBRA_PKG_BASE_WORKPOOL_H_
#define LUMBRA_PKG_BASE_WORKPOOL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <pthread.h>

#include <thread>
#include <vector>

namespace lumbra {

// The stack of each worker. Deep recursion (the parser's) checks its depth
// against what fits here and gives the work back to the thread of control
// when it does not fit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr size_t kWorkerStackSize = size_t{32} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr size_t kWorkerStackSize = size_t{32} << 20;
#else
inline constexpr size_t kWorkerStackSize = size_t{4} << 20;
#endif
#else
inline constexpr size_t kWorkerStackSize = size_t{4} << 20;
#endif

// The pool. Submit and Stop may be called from any thread, the workers'
// own included; the destructor from any thread but a worker.
class WorkPool {
 public:
  using Task = std::function<void()>;
  enum Order {
    kNext,   // before every queued task (the last batch handed in runs first)
    kLater,  // after every queued task
  };

  // A pool of at most `workers` threads (none for 0). Threads start as work
  // comes: one more whenever the queue holds more than kTasksPerWorker tasks
  // for each thread running, so that a little work keeps few threads. A
  // thread the system refuses (a limit on threads or on memory) ends the
  // growth; the tasks are advisory anyway. At most `max_queued` tasks wait;
  // more are dropped.
  explicit WorkPool(size_t workers, size_t max_queued = 1 << 16);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // The most threads the pool runs.
  size_t workers() const { return max_workers_.load(std::memory_order_relaxed); }
  // The threads started so far.
  size_t started();

  static constexpr size_t kTasksPerWorker = 4;

  // Queues the tasks, keeping their order among themselves. Returns how many
  // were queued; the rest were dropped.
  size_t Submit(std::vector<Task> tasks, Order order);

  // Drops the waiting tasks, lets the running ones end and joins the
  // workers. Idempotent. Not to be called from a worker.
  void Stop();

 private:
  void Work();
  static void* Start(void* pool);
  // Starts threads for the queue as it is now; under mu_.
  void Grow();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  size_t max_queued_;
  bool stopping_ = false;
  std::atomic<size_t> max_workers_;  // lowered (under mu_) when a start fails
  std::vector<pthread_t> threads_;  // under mu_; only added to
  bool joined_ = false;  // under join_mu_
  std::mutex join_mu_;  // one Stop joins at a time
};

// Stops every pool that exists. For the process's last steps; afterwards no
// worker runs.
void StopWorkPools();

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_WORKPOOL_H_
