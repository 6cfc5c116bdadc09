#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The counting operator new below pairs malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace velmora::test {
namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

uint64_t allocation_count() {
  return allocations.load(std::memory_order_relaxed);
}

}  // namespace velmora::test

void* operator new(std::size_t size) {
  velmora::test::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
