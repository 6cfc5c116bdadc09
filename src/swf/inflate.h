#pragma once
// Whole zlib (RFC 1950) streams inflated at once into memory sized beforehand.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora {

// Deflate expands no input more than 1032 times (258 bytes from a 2-bit match): a stream of
// `bytes` bytes inflates to at most this many.
inline constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
constexpr uint64_t max_inflated_size(uint64_t bytes) {
  return bytes * MAX_DEFLATE_RATIO + 64;
}

// Inflates the zlib stream at the start of input into out, in one call (libdeflate); bytes after
// the stream's end are ignored. The number of bytes it inflated to, or nothing when the stream
// needs more room than out or libdeflate refuses it: callers then let zlib's stream inflater
// decide, so that no stream zlib accepts is refused.
std::optional<size_t> inflate_whole(std::span<const uint8_t> input, std::span<uint8_t> out);

}  // namespace velmora
