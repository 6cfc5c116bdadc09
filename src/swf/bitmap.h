#pragma once
// DefineBitsJPEG3 and DefineBitsLossless2 decoded into 8-bit RGBA.
#include <cstdint>
#include <optional>
#include <vector>

#include "swf/reader.h"

namespace velmora {

// Rows top to bottom, no padding, width * height * 4 bytes.
struct Bitmap {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

inline constexpr uint64_t JPEG_DECODE_LIMIT = 536870912;  // 512 MiB

// Both read the body after the character id.
std::optional<Bitmap> read_define_bits_jpeg3(SwfReader& reader);
std::optional<Bitmap> read_define_bits_lossless2(SwfReader& reader);

}  // namespace velmora
