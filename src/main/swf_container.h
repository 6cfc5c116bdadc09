#pragma once
// The SWF container (FWS plain, CWS zlib) and the movie header that follows the signature.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "swf/records.h"

namespace velmora {

// Zero bytes that the vector of an opened body holds past its end, within its capacity: bit
// reads near the end of the last tag may load them. They stay while the vector is kept or
// moved, not copied.
inline constexpr uint64_t SWF_BODY_PADDING = 8;

// Storage for a body: from HUGE_PAGE on, allocate_huge_pages's, since a fresh body of many MB
// otherwise spends longer faulting in its pages than being inflated into them. Released with
// std::free; std::bad_alloc when the memory cannot be had.
void* allocate_body_storage(size_t bytes);

// Leaves the elements a vector grows by uninitialised, so that a body is written once, by the
// inflater or the copy, and not zeroed before; the storage is allocate_body_storage's. A whole
// allocator of its own: every member that allocates is one of these, paired with std::free.
template <typename T>
struct UninitializedAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocate_body_storage(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }

  // Default-initialises, where a vector would value-initialise (zero) what it grows by.
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const UninitializedAllocator<U>&) const noexcept {
    return true;
  }
};

using SwfBody = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

// The load's error when memory for the body, or for what is read from it, cannot be had.
inline constexpr const char* NO_MEMORY_ERROR = "not enough memory to open the SWF";

// The body is everything after the 8-byte signature, version and length (inflated for CWS),
// followed by SWF_BODY_PADDING zero bytes in its storage.
// Errors: "not a SWF file", "truncated SWF", "unreadable SWF (zlib)", and "not enough memory to
// open the SWF" when the body's storage cannot be had (a stated size that cannot be reserved is
// not yet that: the body is then inflated into storage that grows as the stream goes).
std::variant<SwfBody, LoadError> open_swf_container(std::span<const uint8_t> file);

struct SwfHeader {
  float width = 0;  // stage size in pixels
  float height = 0;
  float frame_rate = 0;     // frames per second, from 8.8 fixed point
  uint64_t tag_offset = 0;  // where the tag stream starts in the body
};

// The frame RECT, rate and count at the start of the body, or "unreadable SWF header".
std::variant<SwfHeader, LoadError> read_swf_header(std::span<const uint8_t> body);

}  // namespace velmora
