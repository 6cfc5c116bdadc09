#include "base/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace velmora {

void* allocate_huge_pages(size_t bytes, size_t alignment) {
  void* block = nullptr;
  if (posix_memalign(&block, std::max(alignment, HUGE_PAGE), bytes) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);  // only advice: a kernel without huge pages ignores it
#endif
  return block;
}

}  // namespace velmora
