/*
 * Replaces the program's global operator new and delete so that a test can measure what a piece of
 * work allocates. The forms of new defined here go through Allocate, which adds to totals shared
 * by all threads while at least one AllocationCounter lives. The deletes subtract nothing, so the
 * figures are bytes requested, not memory in use.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_counters{0};
std::atomic<std::size_t> g_bytes{0};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) {
  if (g_counters.load(std::memory_order_relaxed) > 0) {
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    std::size_t largest = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads the current largest, so the loop ends once another thread has
    // stored a bigger one.
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
  }
  // malloc(0) may return null, which would pass for a lack of memory.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

AllocationCounter::AllocationCounter() {
  g_bytes = 0;
  g_largest = 0;
  ++g_counters;
}
AllocationCounter::~AllocationCounter() { --g_counters; }
std::size_t AllocationCounter::Bytes() const { return g_bytes; }
std::size_t AllocationCounter::Largest() const { return g_largest; }

// Every form that frees with free() allocates here, so that a sanitizer sees
// each block freed the way it was made.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
