#pragma once
// Benchmarks that build and drop large vectors at every iteration would otherwise hand the
// memory back to the kernel each time and time its page faults: keep freed memory in the heap.
// Called once, before the first benchmark runs.
#include <malloc.h>

namespace velmora::bench {

inline bool keep_freed_memory() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);  // large blocks from the heap, not from fresh mappings
  mallopt(M_TRIM_THRESHOLD, 1 << 30);  // and the heap's top kept when they are freed
  return true;
}

}  // namespace velmora::bench
