// Running a function on a large stack of its own, within the calling thread.
// The Go parser descends recursively; deeply nested input needs far more stack
// than a thread is given, so the parse runs on a separate stack that is
// reserved once (address space only; pages are committed as they are touched)
// and reused for every later parse.
#ifndef LUMBRA_PKG_BASE_STACK_H_
#define LUMBRA_PKG_BASE_STACK_H_

#include <cstddef>

namespace golang {

// Runs fn(arg) to completion on the large stack and returns. `fn` must not
// let an exception escape. Calls made from within `fn` run directly on the
// stack already in use. Returns false (without calling `fn`) only when the
// stack cannot be reserved; callers then run `fn` directly.
bool RunOnLargeStack(void (*fn)(void*), void* arg);

// Reserves the calling thread's large stack now, if it is not yet, and
// returns whether it has one. The thread of control calls this before
// workers start, so that whether its stack can be had does not depend on
// what they take of the address space. A failed reservation is not tried
// again.
bool ReserveLargeStack();

// The size of the calling thread's large stack in bytes (0 before it is
// reserved, or when it could not be), and the size it has when the process's
// limits allow it all. Under a limit on address space the stack may be
// smaller; deep recursion must then be held to less.
size_t LargeStackSize();
size_t FullLargeStackSize();

// Returns the pages of the large stack to the system (after a run that went
// deep), so that they stop counting towards the process's memory. Must be
// called off the large stack.
void ReleaseLargeStack();

}  // namespace golang

#endif  // LUMBRA_PKG_BASE_STACK_H_
