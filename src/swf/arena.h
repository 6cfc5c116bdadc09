#pragma once
// The memory of one Movie: bump-allocated from chunks that grow to 2 MiB and released at once
// with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/huge_pages.h"

namespace velmora {

inline constexpr size_t ARENA_CHUNK = HUGE_PAGE;               // the largest chunk: one huge page
inline constexpr size_t ARENA_FIRST_CHUNK = size_t{16} << 10;  // the smallest first chunk

// Takes memory in blocks. A block of more than a quarter of ARENA_CHUNK is a large one: at least
// ARENA_CHUNK, whole pages, aligned to ARENA_CHUNK and advised as huge pages. A smaller block is
// a plain heap block of its own size, so a small movie costs a small allocation and touches no
// more than it uses. Nothing is returned before the resource is destroyed, which frees
// everything at once. The blocks come from the heap, so a process that keeps freed memory (the
// benchmarks) reuses them instead of faulting in new pages.
class ChunkResource final : public std::pmr::memory_resource {
 public:
  ChunkResource() = default;
  ChunkResource(const ChunkResource&) = delete;
  ChunkResource& operator=(const ChunkResource&) = delete;
  ~ChunkResource() override;

  // The bytes handed out so far, block headers included.
  uint64_t bytes_given() const { return given_; }

 private:
  struct Block;
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  Block* blocks_ = nullptr;
  uint64_t given_ = 0;
};

// The resource a Movie's containers allocate from: a bump pointer through whole chunks, counting
// what the containers take (the unused tail of the last chunk is taken, but never touched).
// The first chunk is ARENA_FIRST_CHUNK, or what expect_bytes asks for; each next one is twice
// the last, up to ARENA_CHUNK, so a large movie soon fills whole huge-page chunks. Requests of
// more than a quarter chunk get a block of their own, so the chunk in use keeps its tail for the
// small ones; so do requests aligned beyond max_align_t, which a chunk's start does not promise.
class MovieArena final : public std::pmr::memory_resource {
 public:
  MovieArena();
  MovieArena(const MovieArena&) = delete;
  MovieArena& operator=(const MovieArena&) = delete;

  // Sizes the first chunk for a movie that is expected to take about `bytes`: none smaller
  // than ARENA_FIRST_CHUNK, none larger than ARENA_CHUNK. Once a chunk is taken it changes
  // nothing.
  void expect_bytes(uint64_t bytes);

  uint64_t bytes_used() const { return used_; }
  uint64_t bytes_mapped() const { return chunks_.bytes_given(); }
  // The size of the chunk the small requests come from (before the first, the first's).
  size_t chunk_size() const { return chunk_size_; }

 private:
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  ChunkResource chunks_;
  uintptr_t next_ = 0;  // the free part of the current chunk
  uintptr_t end_ = 0;
  uint64_t used_ = 0;
  size_t chunk_size_ = ARENA_FIRST_CHUNK;
};

// Bytes of arena memory taken by every live ChunkResource of the process.
uint64_t arena_bytes_mapped();

// Lookups by any string type in maps keyed by pmr strings.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct StringEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
template <typename V>
using StringMap = std::pmr::unordered_map<std::pmr::string, V, StringHash, StringEqual>;

}  // namespace velmora
