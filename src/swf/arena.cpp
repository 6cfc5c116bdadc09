#include "swf/arena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace velmora {

namespace {

std::atomic<uint64_t> mapped_bytes{0};

constexpr size_t PAGE = 4096;

// `size` bytes (a multiple of PAGE) aligned to ARENA_CHUNK, so that the kernel can back them
// with huge pages.
void* take_aligned(size_t size) {
  void* block = nullptr;
  if (posix_memalign(&block, ARENA_CHUNK, size) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(block, size, MADV_HUGEPAGE);  // only advice: a kernel without huge pages ignores it
#endif
  mapped_bytes.fetch_add(size, std::memory_order_relaxed);
  return block;
}

}  // namespace

// Each block starts with its header, so the list of blocks costs no allocation of its own.
struct ChunkResource::Block {
  Block* next = nullptr;
  size_t size = 0;
};

namespace {
constexpr size_t BLOCK_HEADER = alignof(std::max_align_t) > sizeof(void*) * 2
                                    ? alignof(std::max_align_t)
                                    : sizeof(void*) * 2;
}  // namespace

ChunkResource::~ChunkResource() {
  while (blocks_ != nullptr) {
    Block* block = blocks_;
    blocks_ = block->next;
    const size_t size = block->size;
    std::free(block);
    mapped_bytes.fetch_sub(size, std::memory_order_relaxed);
  }
}

void* ChunkResource::do_allocate(size_t bytes, size_t alignment) {
  // Past the header, at the requested alignment (the arena asks for little).
  const size_t offset = (BLOCK_HEADER + alignment - 1) & ~(alignment - 1);
  if (bytes > SIZE_MAX - offset - ARENA_CHUNK) throw std::bad_alloc();
  // A block of its own ends at the page its request ends in.
  const size_t size =
      offset + bytes <= ARENA_CHUNK ? ARENA_CHUNK : (offset + bytes + PAGE - 1) & ~(PAGE - 1);
  void* memory = take_aligned(size);
  blocks_ = new (memory) Block{blocks_, size};
  given_ += size;
  return static_cast<char*>(memory) + offset;
}

MovieArena::MovieArena() = default;

void* MovieArena::do_allocate(size_t bytes, size_t alignment) {
  used_ += bytes;
  if (bytes > ARENA_CHUNK / 4) return chunks_.allocate(bytes, alignment);
  uintptr_t start = (next_ + alignment - 1) & ~uintptr_t{alignment - 1};
  if (next_ == 0 || start + bytes > end_) {
    // The rest of a whole chunk, past its header.
    const size_t usable = ARENA_CHUNK - BLOCK_HEADER;
    next_ = reinterpret_cast<uintptr_t>(chunks_.allocate(usable, alignof(std::max_align_t)));
    end_ = next_ + usable;
    start = (next_ + alignment - 1) & ~uintptr_t{alignment - 1};
  }
  next_ = start + bytes;
  return reinterpret_cast<void*>(start);
}

uint64_t arena_bytes_mapped() {
  return mapped_bytes.load(std::memory_order_relaxed);
}

}  // namespace velmora
