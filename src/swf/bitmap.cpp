#include "swf/bitmap.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmora {
namespace {

// Inflates a whole zlib stream but keeps only its first `keep` bytes: a stream that expands far
// beyond what the bitmap can use costs no memory, yet a corrupt tail still fails.
std::optional<std::vector<uint8_t>> inflate_bounded(std::span<const uint8_t> input, uint64_t keep) {
  if (input.empty()) return std::nullopt;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out;
  std::array<uint8_t, 65536> chunk;
  // zlib counts input in uInt; feed huge inputs in pieces.
  uint64_t fed = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && fed < input.size()) {
      const uint64_t piece = std::min<uint64_t>(input.size() - fed, 1u << 30);
      stream.next_in = const_cast<Bytef*>(input.data() + fed);
      stream.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = chunk.size() - stream.avail_out;
    if (out.size() < keep) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(produced, keep - out.size()));
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    }
    // Out of input without the stream's end: a truncated stream.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == input.size()) break;
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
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

  const uint64_t pixels = uint64_t{bitmap->width} * bitmap->height;
  auto alpha = inflate_bounded(alpha_data, pixels);
  if (alpha && alpha->size() >= pixels) {
    for (uint64_t i = 0; i < pixels; ++i) {
      const uint8_t a = (*alpha)[i];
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

  if (format == 5) {
    auto data = inflate_bounded(reader.rest(), pixels * 4);
    reader.seek(reader.data.size());
    if (!data || data->size() < pixels * 4) return std::nullopt;
    bitmap.rgba.resize(static_cast<size_t>(pixels * 4));
    for (uint64_t i = 0; i < pixels * 4; i += 4) {
      // Stored A, R, G, B.
      bitmap.rgba[i + 0] = (*data)[i + 1];
      bitmap.rgba[i + 1] = (*data)[i + 2];
      bitmap.rgba[i + 2] = (*data)[i + 3];
      bitmap.rgba[i + 3] = (*data)[i + 0];
    }
    decoded_bytes += bitmap.rgba.size();
    return bitmap;
  }

  if (format == 3) {
    const uint8_t last_index = reader.u8();
    if (reader.failed) return std::nullopt;
    const uint64_t palette_bytes = (uint64_t{last_index} + 1) * 4;
    const uint64_t row_bytes = (uint64_t{width} + 3) & ~uint64_t{3};
    auto data = inflate_bounded(reader.rest(), palette_bytes + row_bytes * height);
    reader.seek(reader.data.size());
    if (!data || data->size() < palette_bytes) return std::nullopt;
    if (data->size() - palette_bytes < row_bytes * height) return std::nullopt;
    bitmap.rgba.resize(static_cast<size_t>(pixels * 4));
    uint8_t* out = bitmap.rgba.data();
    for (uint64_t y = 0; y < height; ++y) {
      const uint8_t* row = data->data() + palette_bytes + y * row_bytes;
      for (uint64_t x = 0; x < width; ++x) {
        const uint8_t index = row[x];
        if (index > last_index) return std::nullopt;
        std::copy_n(data->data() + uint64_t{index} * 4, 4, out);
        out += 4;
      }
    }
    decoded_bytes += bitmap.rgba.size();
    return bitmap;
  }

  return std::nullopt;
}

}  // namespace velmora
