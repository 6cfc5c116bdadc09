#include "swf/arena.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace velmora {

namespace {

std::atomic<uint64_t> mapped_bytes{0};

constexpr size_t PAGE = 4096;

// Maps `size` bytes (a multiple of PAGE) aligned to ARENA_CHUNK, so that the kernel can
// back them with huge pages.
void* map_aligned(size_t size) {
  const size_t span = size + ARENA_CHUNK;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + ARENA_CHUNK - 1) & ~uintptr_t{ARENA_CHUNK - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = start + span - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, size, MADV_HUGEPAGE);  // only advice: a kernel without huge pages ignores it
#endif
  mapped_bytes.fetch_add(size, std::memory_order_relaxed);
  return block;
}

}  // namespace

// Each mapping starts with its header, so the list of blocks costs no allocation of its own.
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
    munmap(block, size);
    mapped_bytes.fetch_sub(size, std::memory_order_relaxed);
  }
}

void* ChunkResource::do_allocate(size_t bytes, size_t alignment) {
  // Past the header, at the requested alignment (the monotonic buffer asks for little).
  const size_t offset = (BLOCK_HEADER + alignment - 1) & ~(alignment - 1);
  if (bytes > SIZE_MAX - offset - ARENA_CHUNK) throw std::bad_alloc();
  // A block of its own ends at the page its request ends in.
  const size_t size =
      offset + bytes <= ARENA_CHUNK ? ARENA_CHUNK : (offset + bytes + PAGE - 1) & ~(PAGE - 1);
  void* memory = map_aligned(size);
  blocks_ = new (memory) Block{blocks_, size};
  given_ += size;
  return static_cast<char*>(memory) + offset;
}

// The first buffer, with the pool's own bookkeeping and the block header, fills one chunk; the
// monotonic buffer grows from there.
MovieArena::MovieArena() : pool_(ARENA_CHUNK - 256, &chunks_) {}

uint64_t arena_bytes_mapped() {
  return mapped_bytes.load(std::memory_order_relaxed);
}

}  // namespace velmora
