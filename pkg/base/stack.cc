#include "pkg/base/stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>

#include "pkg/base/workerlimits.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMBRA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMBRA_ASAN 1
#endif

#ifdef LUMBRA_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace golang {

namespace {

// Instrumented builds use much larger frames.
#ifdef LUMBRA_ASAN
constexpr size_t kStackSize = size_t{8} << 30;
#else
constexpr size_t kStackSize = size_t{2} << 30;
#endif

// The reserved stack of this thread and the state of one run on it.
struct LargeStack {
  char* base = nullptr;  // lowest usable address (above the guard page)
  size_t size = 0;       // usable bytes from base
  bool failed = false;
  bool active = false;
#if !defined(__x86_64__)
  ucontext_t caller;
  ucontext_t callee;
#endif
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
#ifdef LUMBRA_ASAN
  void* fake_stack = nullptr;
  const void* caller_bottom = nullptr;
  size_t caller_size = 0;
#endif
};

thread_local LargeStack tls_stack;

// The smallest stack worth reserving when the full size cannot be had.
constexpr size_t kLeastStackSize = size_t{64} << 20;

bool Reserve(LargeStack* s) {
  if (s->base != nullptr) return true;
  if (s->failed) return false;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Under a limit on address space the stack takes at most a quarter of
  // what is left, halving its size until it fits.
  const uint64_t left = lumbra::AddressSpaceLeft();
  for (size_t size = kStackSize; size >= kLeastStackSize; size /= 2) {
    if (left != UINT64_MAX && size > left / 4) continue;
    void* p = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    // A guard page below the stack turns an overflow into a fault rather
    // than a write into unrelated memory.
    mprotect(p, page, PROT_NONE);
    s->base = static_cast<char*>(p) + page;
    s->size = size;
    return true;
  }
  s->failed = true;
  return false;
}

void Trampoline() {
  LargeStack* s = &tls_stack;
#ifdef LUMBRA_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &s->caller_bottom, &s->caller_size);
#endif
  s->fn(s->arg);
#ifdef LUMBRA_ASAN
  __sanitizer_start_switch_fiber(nullptr, s->caller_bottom, s->caller_size);
#endif
  // Returning resumes the caller (uc_link, or the instruction after the
  // call in SwitchAndCall).
}

#if defined(__x86_64__)
// Calls Trampoline with the stack pointer at `top` (16-byte aligned) and
// switches back when it returns. A plain call on another stack, not
// swapcontext: the sanitizers' interceptor for the latter warns on every
// process that uses it. Every register the callee may change is declared
// clobbered; the old stack pointer lives in the callee-saved rbx.
void SwitchAndCall(char* top) {
  void (*fn)() = Trampoline;
  asm volatile(
      "mov %%rsp, %%rbx\n\t"
      "mov %[top], %%rsp\n\t"
      "call *%[fn]\n\t"
      "mov %%rbx, %%rsp\n\t"
      :
      : [top] "r"(top), [fn] "r"(fn)
      : "rbx", "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc",
        "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
        "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "st", "st(1)", "st(2)", "st(3)",
        "st(4)", "st(5)", "st(6)", "st(7)");
}
#endif

}  // namespace

bool ReserveLargeStack() { return Reserve(&tls_stack); }

size_t FullLargeStackSize() { return kStackSize; }

size_t LargeStackSize() { return tls_stack.size; }

void ReleaseLargeStack() {
  LargeStack* s = &tls_stack;
  if (s->base == nullptr || s->active) return;
  madvise(s->base, s->size, MADV_DONTNEED);
}

bool RunOnLargeStack(void (*fn)(void*), void* arg) {
  LargeStack* s = &tls_stack;
  if (s->active) {
    fn(arg);
    return true;
  }
  if (!Reserve(s)) return false;
  s->fn = fn;
  s->arg = arg;
  s->active = true;
#if !defined(__x86_64__)
  getcontext(&s->callee);
  s->callee.uc_stack.ss_sp = s->base;
  s->callee.uc_stack.ss_size = s->size;
  s->callee.uc_link = &s->caller;
  makecontext(&s->callee, Trampoline, 0);
#endif
#ifdef LUMBRA_ASAN
  __sanitizer_start_switch_fiber(&s->fake_stack, s->base, s->size);
#endif
#if defined(__x86_64__)
  SwitchAndCall(s->base + s->size);
#else
  swapcontext(&s->caller, &s->callee);
#endif
#ifdef LUMBRA_ASAN
  __sanitizer_finish_switch_fiber(s->fake_stack, nullptr, nullptr);
#endif
  s->active = false;
  return true;
}

}  // namespace golang
