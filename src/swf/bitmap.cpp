#include "swf/bitmap.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "swf/inflate.h"

namespace velmora {
namespace {

// zlib's stream inflate of a whole stream that keeps only the first out.size() bytes: a stream
// that expands far beyond what the bitmap can use costs no memory, yet a corrupt tail still
// fails. The bytes kept, or nothing when the stream is broken.
std::optional<size_t> inflate_bounded(std::span<const uint8_t> input, std::span<uint8_t> out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::array<uint8_t, 65536> past_out;  // where the bytes beyond out go
  size_t kept = 0;
  // zlib counts in uInt; feed huge inputs in pieces.
  uint64_t fed = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && fed < input.size()) {
      const uint64_t piece = std::min<uint64_t>(input.size() - fed, 1u << 30);
      stream.next_in = const_cast<Bytef*>(input.data() + fed);
      stream.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    const bool keeping = kept < out.size();
    const size_t room = keeping ? std::min<size_t>(out.size() - kept, 1u << 30) : past_out.size();
    stream.next_out = keeping ? out.data() + kept : past_out.data();
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    if (keeping) kept += room - stream.avail_out;
    // Out of input without the stream's end: a truncated stream.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == input.size()) break;
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return kept;
}

// The bitmap data of a zlib stream inflated into out, which holds what the bitmap needs: the
// number of bytes written, fewer when the stream is shorter; nothing when it is empty or broken.
// Bytes past out are read to the stream's end and dropped.
std::optional<size_t> inflate_bitmap_data(std::span<const uint8_t> input, std::span<uint8_t> out) {
  if (input.empty()) return std::nullopt;
  if (const auto produced = inflate_whole(input, out)) return produced;
  return inflate_bounded(input, out);
}

// Whether a stream of `input` bytes can inflate to `needed`: when it cannot, the data are short
// however they decode, and no buffer of that size is taken for them.
bool can_inflate_to(std::span<const uint8_t> input, uint64_t needed) {
  return needed <= max_inflated_size(input.size());
}

// Stored A, R, G, B pixels of `from` as R, G, B, A in `to`, which is as large.
void argb_to_rgba(const uint8_t* from, std::span<uint8_t> to) {
  for (size_t i = 0; i + 4 <= to.size(); i += 4) {
    uint32_t v;
    std::memcpy(&v, from + i, 4);
    if constexpr (std::endian::native == std::endian::little) {
      v = std::rotr(v, 8);
    } else {
      v = std::rotl(v, 8);
    }
    std::memcpy(to.data() + i, &v, 4);
  }
}

struct TjHandle {
  tjhandle handle = nullptr;
  TjHandle() : handle(tjInitDecompress()) {}
  ~TjHandle() {
    if (handle) tjDestroy(handle);
  }
  TjHandle(const TjHandle&) = delete;
  TjHandle& operator=(const TjHandle&) = delete;
};

// CMYK and YCCK JPEGs are stored inverted (255 means no ink), as their APP14 marker declares,
// so each channel scaled by the stored K is already the additive value.
void cmyk_to_rgba(std::pmr::vector<uint8_t>& pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const unsigned k = pixels[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * k + 127) / 255);
    }
    pixels[i + 3] = 255;
  }
}

std::optional<Bitmap> decode_jpeg(std::span<const uint8_t> jpeg, uint64_t decoded_bytes,
                                  std::pmr::memory_resource* memory) {
  if (jpeg.empty()) return std::nullopt;
  TjHandle tj;
  if (!tj.handle) return std::nullopt;
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  // Warnings (such as stray bytes before a marker) are reported as failures too, but leave a
  // readable image; the decode below fails if it is not.
  if (tjDecompressHeader3(tj.handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                          &colorspace) != 0 &&
      tjGetErrorCode(tj.handle) != TJERR_WARNING) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  // Both output formats take 4 bytes a pixel; refuse before allocating anything.
  const uint64_t size = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4;
  if (size > JPEG_DECODE_LIMIT || size > BITMAP_BUDGET - decoded_bytes) return std::nullopt;
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  Bitmap bitmap{.rgba = std::pmr::vector<uint8_t>(memory)};
  bitmap.width = static_cast<uint32_t>(width);
  bitmap.height = static_cast<uint32_t>(height);
  bitmap.rgba.resize(static_cast<size_t>(size));
  if (tjDecompress2(tj.handle, jpeg.data(), jpeg.size(), bitmap.rgba.data(), width, 0, height,
                    cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0) {
    // A warning (such as data ending early) still leaves a whole, decoded image.
    if (tjGetErrorCode(tj.handle) != TJERR_WARNING) return std::nullopt;
  }
  if (cmyk) cmyk_to_rgba(bitmap.rgba);
  return bitmap;
}

constexpr uint8_t JPEG_STRAY_MARKER[4] = {0xFF, 0xD9, 0xFF, 0xD8};

}  // namespace

std::optional<Bitmap> read_define_bits_jpeg3(SwfReader& reader, uint64_t& decoded_bytes,
                                             std::pmr::memory_resource* memory) {
  const uint32_t alpha_offset = reader.u32();
  const std::span<const uint8_t> jpeg_data = reader.bytes(alpha_offset);
  if (reader.failed) return std::nullopt;
  const auto alpha_data = reader.rest();
  reader.seek(reader.data.size());

  std::vector<uint8_t> jpeg(jpeg_data.begin(), jpeg_data.end());
  // Old encoders put an end-of-image/start-of-image pair between tables and image; the
  // decoder would stop there.
  auto stray = std::search(jpeg.begin(), jpeg.end(), std::begin(JPEG_STRAY_MARKER),
                           std::end(JPEG_STRAY_MARKER));
  if (stray != jpeg.end()) jpeg.erase(stray, stray + 4);

  auto bitmap = decode_jpeg(jpeg, decoded_bytes, memory);
  if (!bitmap) return std::nullopt;
  decoded_bytes += bitmap->rgba.size();

  // A plane that cannot be inflated, or holds fewer than one byte a pixel, leaves it opaque.
  const uint64_t pixels = uint64_t{bitmap->width} * bitmap->height;
  if (alpha_data.empty() || !can_inflate_to(alpha_data, pixels)) return bitmap;
  const auto alpha = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(pixels));
  const auto alpha_size =
      inflate_bitmap_data(alpha_data, std::span<uint8_t>(alpha.get(), static_cast<size_t>(pixels)));
  if (alpha_size && *alpha_size >= pixels) {
    for (uint64_t i = 0; i < pixels; ++i) {
      const uint8_t a = alpha[i];
      uint8_t* px = bitmap->rgba.data() + i * 4;
      px[0] = std::min(px[0], a);
      px[1] = std::min(px[1], a);
      px[2] = std::min(px[2], a);
      px[3] = a;
    }
  }
  return bitmap;
}

std::optional<Bitmap> read_define_bits_lossless2(SwfReader& reader, uint64_t& decoded_bytes,
                                                 std::pmr::memory_resource* memory) {
  const uint8_t format = reader.u8();
  const uint16_t width = reader.u16();
  const uint16_t height = reader.u16();
  if (reader.failed) return std::nullopt;
  Bitmap bitmap{.rgba = std::pmr::vector<uint8_t>(memory)};
  bitmap.width = width;
  bitmap.height = height;
  const uint64_t pixels = uint64_t{width} * height;
  // The same ceiling as for JPEGs: a few MB of compressed data could otherwise ask for 16 GiB.
  if (pixels * 4 > JPEG_DECODE_LIMIT || pixels * 4 > BITMAP_BUDGET - decoded_bytes) {
    return std::nullopt;
  }

  // The data are inflated into their final size at once: a stream that gives fewer bytes than
  // that is rejected, and bytes past it are read to the stream's end but not kept.
  if (format == 5) {
    const auto stream = reader.rest();
    reader.seek(reader.data.size());
    if (!can_inflate_to(stream, pixels * 4)) return std::nullopt;
    // Inflated beside the bitmap, not into it: a broken stream then touches only the pages it
    // wrote, where the bitmap's zeroed pixels would cost their whole size every time.
    const auto bytes = static_cast<size_t>(pixels * 4);
    const auto data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    const auto size = inflate_bitmap_data(stream, std::span<uint8_t>(data.get(), bytes));
    if (!size || *size < bytes) return std::nullopt;
    bitmap.rgba.resize(bytes);
    argb_to_rgba(data.get(), bitmap.rgba);
    decoded_bytes += bitmap.rgba.size();
    return bitmap;
  }

  if (format == 3) {
    const uint8_t last_index = reader.u8();
    if (reader.failed) return std::nullopt;
    const uint64_t palette_bytes = (uint64_t{last_index} + 1) * 4;
    const uint64_t row_bytes = (uint64_t{width} + 3) & ~uint64_t{3};
    const uint64_t data_bytes = palette_bytes + row_bytes * height;
    const auto stream = reader.rest();
    reader.seek(reader.data.size());
    if (!can_inflate_to(stream, data_bytes)) return std::nullopt;
    const auto data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(data_bytes));
    const auto size = inflate_bitmap_data(
        stream, std::span<uint8_t>(data.get(), static_cast<size_t>(data_bytes)));
    if (!size || *size < data_bytes) return std::nullopt;
    bitmap.rgba.resize(static_cast<size_t>(pixels * 4));
    uint8_t* out = bitmap.rgba.data();
    for (uint64_t y = 0; y < height; ++y) {
      const uint8_t* row = data.get() + palette_bytes + y * row_bytes;
      for (uint64_t x = 0; x < width; ++x) {
        const uint8_t index = row[x];
        if (index > last_index) return std::nullopt;
        std::copy_n(data.get() + uint64_t{index} * 4, 4, out);
        out += 4;
      }
    }
    decoded_bytes += bitmap.rgba.size();
    return bitmap;
  }

  return std::nullopt;
}

}  // namespace velmora
