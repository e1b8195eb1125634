#include "pkg/base/workpool.h"

#include <algorithm>
#include <unordered_set>

#include "pkg/base/ahead.h"

namespace lumbra {
namespace {

// The pools that exist, for StopWorkPools. Never destroyed, so that it is
// still there whenever the process ends.
struct Registry {
  std::mutex mu;
  std::unordered_set<WorkPool*> pools;
};

Registry& Pools() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

WorkPool::WorkPool(size_t workers, size_t max_queued)
    : max_queued_(max_queued), max_workers_(workers) {
  {
    std::lock_guard<std::mutex> lock(Pools().mu);
    Pools().pools.insert(this);
  }
  threads_.reserve(workers);
}

size_t WorkPool::started() {
  std::lock_guard<std::mutex> lock(mu_);
  return threads_.size();
}

void WorkPool::Grow() {
  while (threads_.size() < workers() && queue_.size() > kTasksPerWorker * threads_.size()) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
      max_workers_.store(threads_.size(), std::memory_order_relaxed);
      return;
    }
    pthread_attr_setstacksize(&attr, kWorkerStackSize);
    pthread_t t;
    int err = pthread_create(&t, &attr, &WorkPool::Start, this);
    pthread_attr_destroy(&attr);
    if (err != 0) {
      // No more than the system gives.
      max_workers_.store(threads_.size(), std::memory_order_relaxed);
      return;
    }
    threads_.push_back(t);
  }
}

void* WorkPool::Start(void* pool) {
  MarkWorkerThread();
  static_cast<WorkPool*>(pool)->Work();
  return nullptr;
}

WorkPool::~WorkPool() {
  Stop();
  std::lock_guard<std::mutex> lock(Pools().mu);
  Pools().pools.erase(this);
}

size_t WorkPool::Submit(std::vector<Task> tasks, Order order) {
  if (workers() == 0) return 0;
  size_t n = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return 0;
    n = std::min(tasks.size(), max_queued_ - std::min(max_queued_, queue_.size()));
    if (order == kLater) {
      for (size_t i = 0; i < n; ++i) queue_.push_back(std::move(tasks[i]));
    } else {
      for (size_t i = n; i-- > 0;) queue_.push_front(std::move(tasks[i]));
    }
    Grow();
  }
  if (n == 1) {
    ready_.notify_one();
  } else if (n > 1) {
    ready_.notify_all();
  }
  return n;
}

void WorkPool::Stop() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  ready_.notify_all();
  std::lock_guard<std::mutex> joining(join_mu_);
  if (!joined_) {
    for (pthread_t t : threads_) pthread_join(t, nullptr);
    joined_ = true;
  }
  // `dropped` is destroyed here, outside the lock: a task's captures may
  // themselves own things that take time to free.
}

void WorkPool::Work() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task that gives up or fails leaves its answers to the thread of
    // control; nothing escapes the worker.
    try {
      task();
    } catch (...) {
    }
    task = nullptr;  // its captures go before the worker sleeps
  }
}

void StopWorkPools() {
  std::lock_guard<std::mutex> lock(Pools().mu);
  for (WorkPool* pool : Pools().pools) pool->Stop();
}

}  // namespace lumbra
