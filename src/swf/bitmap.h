#pragma once
// DefineBitsJPEG3 and DefineBitsLossless2 decoded into 8-bit RGBA.
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <vector>

#include "swf/reader.h"

namespace velmora {

// Rows top to bottom, no padding, width * height * 4 bytes.
struct Bitmap {
  std::pmr::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

inline constexpr uint64_t JPEG_DECODE_LIMIT = 536870912;  // 512 MiB

// All decoded bitmaps of one movie together: each is bounded by JPEG_DECODE_LIMIT, but a few KB
// of file could declare many of them. Far above any real game.
inline constexpr uint64_t BITMAP_BUDGET = 536870912;  // 512 MiB

// Both read the body after the character id. decoded_bytes counts the pixel bytes of the
// movie's bitmaps decoded so far: a bitmap that would take it past BITMAP_BUDGET gives nothing,
// judged from its header before any pixel is decoded; one that is returned is added to it.
// The pixels allocate from memory.
std::optional<Bitmap> read_define_bits_jpeg3(
    SwfReader& reader, uint64_t& decoded_bytes,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());
std::optional<Bitmap> read_define_bits_lossless2(
    SwfReader& reader, uint64_t& decoded_bytes,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace velmora
