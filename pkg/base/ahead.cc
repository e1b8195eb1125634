/*
 * Keeps a per-thread worker flag that decides how a failure ends: a worker unwinds by exception,
 * while another thread returns or exits. One atomic counter, shared by all threads, holds the
 * descriptor slots left.
 */
#include "pkg/base/ahead.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace lumbra {
namespace {

thread_local bool tls_worker = false;

std::atomic<long> worker_fds_left{1L << 30};

}  // namespace

bool OnWorker() { return tls_worker; }

void MarkWorkerThread() { tls_worker = true; }

void AbandonTask() { throw AbandonedTask{}; }

bool IsPassingError(int err) {
  return err == EMFILE || err == ENFILE || err == ENOMEM || err == EAGAIN || err == ENOBUFS ||
         err == EINTR;
}

void CheckLasting(int err) {
  if (tls_worker) {
    if (IsPassingError(err)) AbandonTask();
  } else if (err == ENOMEM) {
    OutOfMemory();
  }
}

void OutOfMemory() {
  if (tls_worker) throw std::bad_alloc();
  static const char kMessage[] = "lumbra: out of memory\n";
  // Nothing that could need memory: the message is written as it is, and the
  // process ends without running exit handlers or flushing the report.
  ssize_t ignored = ::write(2, kMessage, sizeof kMessage - 1);
  (void)ignored;
  ::_exit(1);
}

void InstallOutOfMemoryHandler() {
  std::set_new_handler([] { OutOfMemory(); });
}

void SetWorkerFdBudget(size_t n) { worker_fds_left.store(static_cast<long>(n)); }

WorkerFd::WorkerFd() {
  if (!tls_worker) return;
  // fetch_sub gives the count before subtraction: with 1 left, one worker sees 1 and keeps the
  // slot, the next sees 0 and gives up.
  if (worker_fds_left.fetch_sub(1, std::memory_order_acq_rel) <= 0) {
    // The throw below leaves the constructor, so the destructor won't run to return this unit.
    worker_fds_left.fetch_add(1, std::memory_order_acq_rel);
    AbandonTask();
  }
  held_ = true;
}

WorkerFd::~WorkerFd() {
  if (held_) worker_fds_left.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace lumbra
