/*
 * Puts every form of the global operator new and delete in front of the C heap and tallies
 * allocations on the way. All the new forms meet in one function, which adds to a process-wide
 * total, a per-thread total and, while the gate is open, a resettable count, then gets the memory.
 * The delete forms only free, so no tally ever goes down: the figures are allocations made, not
 * blocks alive.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
// Grows only while gCounting is set. start() zeroes it, so it keeps its value after stop().
std::atomic<int> gCount{0};
std::atomic<int64_t> gAll{0};
// Constant-initialised: reading it inside operator new needs no thread-local set-up.
thread_local int64_t tThread = 0;

// An align of 0 comes from the forms without an alignment and means malloc's own is enough.
void* countedAllocation(std::size_t n, std::size_t align) {
  // Relaxed order is enough because no other data is published through these counters. The tallies
  // come before the allocation, so a request that fails is counted too.
  if (gCounting.load(std::memory_order_relaxed)) gCount.fetch_add(1, std::memory_order_relaxed);
  gAll.fetch_add(1, std::memory_order_relaxed);
  ++tThread;
  // malloc(0) may return null, which the check below would take for exhausted memory.
  if (n == 0) n = 1;
  // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 *
  // 64 = 128.
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

// The nothrow forms are noexcept, so an escaping bad_alloc would end the process; it becomes null
// here.
void* countedNothrow(std::size_t n, std::size_t align) noexcept {
  try {
    return countedAllocation(n, align);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

namespace alloccount {
// The count is cleared before the gate opens, or allocations made in between by other threads
// would be wiped.
void start() {
  gCount = 0;
  gCounting = true;
}
int stop() {
  gCounting = false;
  return gCount.load();
}
int64_t threadAllocations() { return tThread; }
int64_t allAllocations() { return gAll.load(std::memory_order_relaxed); }
}  // namespace alloccount

// The replacements pair malloc with free themselves; every form is replaced, so that
// libraries allocating with one form and freeing with another (the GL driver's compiler
// does) meet the same pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return countedAllocation(n, 0); }
void* operator new[](std::size_t n) { return countedAllocation(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return countedAllocation(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAllocation(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedNothrow(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedNothrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return countedNothrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return countedNothrow(n, static_cast<std::size_t>(a));
}
// free() takes null and blocks from both malloc and aligned_alloc, so the size and alignment
// arguments can be ignored throughout.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
