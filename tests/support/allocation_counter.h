#pragma once
// Counts the heap allocations of the process: a test binary that calls allocation_count() links
// the counting operator new, which replaces the global one for the whole binary.
#include <cstdint>

namespace velmora::test {

uint64_t allocation_count();

}  // namespace velmora::test
