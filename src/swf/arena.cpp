#include "swf/arena.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace velmora {

namespace {

std::atomic<uint64_t> mapped_bytes{0};

constexpr size_t PAGE = 4096;

// `size` bytes (a multiple of PAGE) aligned to ARENA_CHUNK, or to `alignment` when that is
// larger, so that the kernel can back them with huge pages.
void* take_aligned(size_t size, size_t alignment) {
  void* block = allocate_huge_pages(size, alignment);
  mapped_bytes.fetch_add(size, std::memory_order_relaxed);
  return block;
}

// A plain heap block of `size` bytes at `alignment`.
void* take_small(size_t size, size_t alignment) {
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (block == nullptr) throw std::bad_alloc();
  mapped_bytes.fetch_add(size, std::memory_order_relaxed);
  return block;
}

// The chunk after one of `size` bytes: twice as large, and a whole ARENA_CHUNK once past a
// quarter of it, where the blocks become huge-page ones.
size_t next_chunk_size(size_t size) {
  const size_t next = size * 2;
  return next > ARENA_CHUNK / 4 ? ARENA_CHUNK : next;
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
  const size_t needed = offset + bytes;
  size_t size = needed;
  void* memory = nullptr;
  if (needed > ARENA_CHUNK / 4) {
    // A large block of its own ends at the page its request ends in.
    size = needed <= ARENA_CHUNK ? ARENA_CHUNK : (needed + PAGE - 1) & ~(PAGE - 1);
    memory = take_aligned(size, alignment);
  } else {
    memory = take_small(size, std::max(alignment, BLOCK_HEADER));
  }
  blocks_ = new (memory) Block{blocks_, size};
  given_ += size;
  return static_cast<char*>(memory) + offset;
}

MovieArena::MovieArena() = default;

void MovieArena::expect_bytes(uint64_t bytes) {
  if (next_ != 0) return;
  size_t size = ARENA_FIRST_CHUNK;
  while (size < bytes && size < ARENA_CHUNK) size = next_chunk_size(size);
  chunk_size_ = size;
}

void* MovieArena::do_allocate(size_t bytes, size_t alignment) {
  used_ += bytes;
  // A chunk is aligned to max_align_t only, so a larger alignment could place a request past its
  // end: such a request gets a block of its own, aligned as asked.
  if (bytes > chunk_size_ / 4 || alignment > alignof(std::max_align_t)) {
    return chunks_.allocate(bytes, alignment);
  }
  uintptr_t start = (next_ + alignment - 1) & ~uintptr_t{alignment - 1};
  if (next_ == 0 || start + bytes > end_) {
    // The rest of a whole chunk, past its header; each chunk after the first is larger.
    if (next_ != 0) chunk_size_ = next_chunk_size(chunk_size_);
    const size_t usable = chunk_size_ - BLOCK_HEADER;
    next_ = reinterpret_cast<uintptr_t>(chunks_.allocate(usable, alignof(std::max_align_t)));
    end_ = next_ + usable;
    start = (next_ + alignment - 1) & ~uintptr_t{alignment - 1};
    // Not even a fresh chunk holds it: a block of its own, the chunk kept for what follows.
    if (start + bytes > end_) return chunks_.allocate(bytes, alignment);
  }
  next_ = start + bytes;
  return reinterpret_cast<void*>(start);
}

uint64_t arena_bytes_mapped() {
  return mapped_bytes.load(std::memory_order_relaxed);
}

}  // namespace velmora
