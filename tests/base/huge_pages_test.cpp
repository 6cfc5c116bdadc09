#include "base/huge_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace velmora {
namespace {

// Whether the mapping that holds p carries the huge-page advice ("hg" among its VmFlags).
bool advised_as_huge_pages(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    unsigned long start = 0;
    unsigned long end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return false;
}

// Whether this kernel takes the huge-page advice at all (one built without transparent huge
// pages refuses it).
bool kernel_takes_huge_page_advice() {
#ifdef MADV_HUGEPAGE
  void* probe = nullptr;
  if (posix_memalign(&probe, HUGE_PAGE, HUGE_PAGE) != 0) return false;
  const bool taken = madvise(probe, HUGE_PAGE, MADV_HUGEPAGE) == 0;
  std::free(probe);
  return taken;
#else
  return false;
#endif
}

TEST(HugePages, BlocksAreAlignedToAHugePageOrMoreAndAdvised) {
  const bool advice = kernel_takes_huge_page_advice();
  struct Case {
    size_t bytes;
    size_t alignment;  // 0: the default
    size_t expected_alignment;
  };
  const Case cases[] = {
      {HUGE_PAGE, 0, HUGE_PAGE},
      {3 * HUGE_PAGE / 2 + 5, 0, HUGE_PAGE},
      {HUGE_PAGE, 4096, HUGE_PAGE},  // a smaller alignment is raised to a huge page
      {2 * HUGE_PAGE, 4 * HUGE_PAGE, 4 * HUGE_PAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes at " + std::to_string(c.alignment));
    void* block =
        c.alignment == 0 ? allocate_huge_pages(c.bytes) : allocate_huge_pages(c.bytes, c.alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.expected_alignment, 0u);
    auto* bytes = static_cast<unsigned char*>(block);
    bytes[0] = 1;
    bytes[c.bytes - 1] = 2;
    if (advice) {
      EXPECT_TRUE(advised_as_huge_pages(bytes + c.bytes - 1));
    }
    std::free(block);
  }
}

}  // namespace
}  // namespace velmora
