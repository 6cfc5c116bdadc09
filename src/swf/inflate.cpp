#include "swf/inflate.h"

#include <libdeflate.h>

#include <memory>

namespace velmora {

std::optional<size_t> inflate_whole(std::span<const uint8_t> input, std::span<uint8_t> out) {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  const std::unique_ptr<libdeflate_decompressor, Free> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return std::nullopt;
  // With a place for the size, a stream shorter than out succeeds; one longer fails as
  // LIBDEFLATE_INSUFFICIENT_SPACE.
  size_t produced = 0;
  if (libdeflate_zlib_decompress(decompressor.get(), input.data(), input.size(), out.data(),
                                 out.size(), &produced) != LIBDEFLATE_SUCCESS) {
    return std::nullopt;
  }
  return produced;
}

}  // namespace velmora
