#pragma once
// Large blocks that the kernel can back with huge pages.
#include <cstddef>

namespace velmora {

inline constexpr size_t HUGE_PAGE = size_t{2} << 20;

// `bytes` aligned to HUGE_PAGE, or to `alignment` when that is larger, and advised as huge
// pages: a fresh block of many MB otherwise spends longer faulting in its 4 KiB pages than being
// written. Released with std::free; std::bad_alloc when the memory cannot be had.
void* allocate_huge_pages(size_t bytes, size_t alignment = HUGE_PAGE);

}  // namespace velmora
