// What work done ahead on worker threads may keep. A worker computes answers
// before the thread of control asks for them, and the thread of control
// takes them as its own; so a worker keeps only answers that are properties
// of the file system. A failure that belongs to the moment and the process
// (no descriptor left, no memory, a resource busy) is not: the worker gives
// up the task instead, every answer it was computing is left empty, and the
// thread of control computes it when it gets there, as a run without
// workers does.
//
//   lumbra::WorkerFd slot;             // abandons the task when workers have
//   int fd = ::open(path, O_RDONLY);   // used up their share of descriptors
//   if (fd < 0) lumbra::CheckLasting(errno);
//
// On the thread of control these do nothing, except that running out of
// memory ends the run (OutOfMemory).
#ifndef LUMBRA_PKG_BASE_AHEAD_H_
#define LUMBRA_PKG_BASE_AHEAD_H_

#include <cstddef>

namespace lumbra {

// Whether the calling thread is a worker of a WorkPool.
bool OnWorker();
// Marks the calling thread as a worker; for WorkPool.
void MarkWorkerThread();

// What a worker's task throws to give up; WorkPool catches it. Never thrown
// on the thread of control.
struct AbandonedTask {};

// Gives up the worker's task (throws AbandonedTask). Only on a worker.
[[noreturn]] void AbandonTask();

// Whether the system error `err` says something of the moment rather than of
// the file system: EMFILE, ENFILE, ENOMEM, EAGAIN, ENOBUFS, EINTR.
bool IsPassingError(int err);

// For an answer that records the system error `err`: on a worker, gives up
// the task when the error is a passing one; on the thread of control, ends
// the run when it is ENOMEM (OutOfMemory). Returns otherwise.
void CheckLasting(int err);

// No memory could be had. On a worker, throws std::bad_alloc (which gives up
// the task); on the thread of control, writes "lumbra: out of memory" to
// standard error and ends the process with status 1 at once, without
// writing out what standard output holds.
[[noreturn]] void OutOfMemory();

// Makes operator new call OutOfMemory when it finds no memory.
void InstallOutOfMemoryHandler();

// The number of file descriptors that workers may hold at once (those of
// the thread of control are not counted); 0 stops workers from opening any.
void SetWorkerFdBudget(size_t n);
// A descriptor's worth of that budget, for the scope of an open file or
// directory. On a worker with the budget used up, gives up the task; on the
// thread of control, takes nothing.
class WorkerFd {
 public:
  WorkerFd();
  ~WorkerFd();
  WorkerFd(const WorkerFd&) = delete;
  WorkerFd& operator=(const WorkerFd&) = delete;

 private:
  bool held_ = false;
};

}  // namespace lumbra

#endif  // LUMBRA_PKG_BASE_AHEAD_H_
