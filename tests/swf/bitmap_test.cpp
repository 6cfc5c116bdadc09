#include "swf/bitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/definition_writer.h"
#include "support/movie_fixture.h"
#include "swf/character.h"
#include "swf/movie.h"

namespace velmora {
namespace {

using test::Bytes;
using test::JpegKind;

constexpr uint16_t JPEG3 = 35;
constexpr uint16_t LOSSLESS2 = 36;

std::optional<Bitmap> parse_bitmap(uint16_t code, const Bytes& body) {
  SwfReader reader(body);
  auto parsed = parse_definition(code, reader);
  if (!parsed) return std::nullopt;
  EXPECT_EQ(parsed->first, 7);
  return std::get<Bitmap>(parsed->second);
}

Bytes solid_pixels(int width, int height, std::initializer_list<uint8_t> pixel) {
  Bytes out;
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel);
  return out;
}

Bytes rgb_jpeg(uint8_t r, uint8_t g, uint8_t b, int width = 8, int height = 8) {
  return test::encode_jpeg(JpegKind::Rgb, width, height, solid_pixels(width, height, {r, g, b}));
}

void expect_pixel_near(const Bitmap& bitmap, size_t index, std::array<int, 4> expected,
                       int tolerance = 2) {
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_NEAR(bitmap.rgba[index * 4 + c], expected[c], c == 3 ? 0 : tolerance)
        << "pixel " << index << " channel " << c;
  }
}

// Peak resident memory since the last reset, in KiB; the kernel's high-water mark is reset by
// writing 5 to clear_refs.
void reset_peak_memory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
uint64_t peak_memory_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The resident KiB that `bytes` of the program's own memory take: AddressSanitizer adds a
// shadow byte for every eight.
constexpr uint64_t resident_kib(uint64_t bytes) {
#ifdef __SANITIZE_ADDRESS__
  bytes += bytes / 8;
#endif
  return bytes / 1024;
}

TEST(JpegBitmap, DecodesEveryKindToRgba) {
  struct Case {
    const char* name;
    JpegKind kind;
    Bytes pixels;
    std::array<int, 4> expected;
  };
  const Case cases[] = {
      {"baseline", JpegKind::Rgb, solid_pixels(16, 8, {200, 100, 50}), {200, 100, 50, 255}},
      {"progressive",
       JpegKind::Progressive,
       solid_pixels(16, 8, {10, 220, 130}),
       {10, 220, 130, 255}},
      {"grey", JpegKind::Grey, solid_pixels(16, 8, {90}), {90, 90, 90, 255}},
      // Stored (inverted) C, M, Y, K = 255, 0, 128, 200: each channel scaled by K.
      {"cmyk", JpegKind::Cmyk, solid_pixels(16, 8, {255, 0, 128, 200}), {200, 0, 100, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = test::encode_jpeg(c.kind, 16, 8, c.pixels);
    auto bitmap = parse_bitmap(JPEG3, test::define_bits_jpeg3_body(7, jpeg, {}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 16u);
    EXPECT_EQ(bitmap->height, 8u);
    ASSERT_EQ(bitmap->rgba.size(), 16u * 8 * 4);
    expect_pixel_near(*bitmap, 0, c.expected);
    expect_pixel_near(*bitmap, 16 * 8 - 1, c.expected);
  }
}

TEST(JpegBitmap, KeepsRowsTopFirst) {
  Bytes pixels = solid_pixels(8, 16, {255, 255, 255});
  std::fill(pixels.begin(), pixels.begin() + 8 * 8 * 3, 0);  // top half black
  const Bytes jpeg = test::encode_jpeg(JpegKind::Rgb, 8, 16, pixels);
  auto bitmap = parse_bitmap(JPEG3, test::define_bits_jpeg3_body(7, jpeg, {}));
  ASSERT_TRUE(bitmap);
  expect_pixel_near(*bitmap, 0, {0, 0, 0, 255}, 4);
  expect_pixel_near(*bitmap, 8 * 16 - 1, {255, 255, 255, 255}, 4);
}

TEST(JpegBitmap, RemovesTheStrayMarkerPairOnce) {
  const Bytes stray = {0xFF, 0xD9, 0xFF, 0xD8};
  const Bytes jpeg = rgb_jpeg(200, 100, 50);
  EXPECT_TRUE(
      parse_bitmap(JPEG3, test::define_bits_jpeg3_body(7, test::concat({stray, jpeg}), {})));
  // After one removal the data still start with an end-of-image marker.
  EXPECT_FALSE(
      parse_bitmap(JPEG3, test::define_bits_jpeg3_body(7, test::concat({stray, stray, jpeg}), {})));
}

TEST(JpegBitmap, RejectsMissingOrBrokenJpegData) {
  const Bytes jpeg = rgb_jpeg(200, 100, 50);
  Bytes garbled = jpeg;
  std::fill(garbled.begin() + 2, garbled.end(), 0x55);
  Bytes offset_past_end = test::define_bits_jpeg3_body(7, jpeg, {});
  offset_past_end[2] += 1;  // AlphaDataOffset one byte beyond the body
  const struct {
    const char* name;
    Bytes body;
  } cases[] = {
      {"alpha offset 0", test::define_bits_jpeg3_body(7, {}, test::zlib_compress({255}))},
      {"jpeg past the body", offset_past_end},
      {"not a jpeg", test::define_bits_jpeg3_body(7, garbled, {})},
      {"no alpha offset", {7, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_bitmap(JPEG3, c.body)) << c.name;
  }
}

TEST(JpegBitmap, DecoderWarningsStillGiveTheImage) {
  Bytes pixels;
  for (int i = 0; i < 64 * 64; ++i) {
    pixels.insert(pixels.end(), {uint8_t(i * 7), uint8_t(i * 13), uint8_t(i)});
  }
  const Bytes jpeg = test::encode_jpeg(JpegKind::Rgb, 64, 64, pixels);
  Bytes cut = jpeg;
  cut.resize(cut.size() * 2 / 3);
  // Stray bytes between the start-of-image marker and the next one, met while reading the
  // header.
  Bytes padded = jpeg;
  padded.insert(padded.begin() + 2, {0x00, 0x00});
  for (const Bytes& data : {cut, padded}) {
    auto bitmap = parse_bitmap(JPEG3, test::define_bits_jpeg3_body(7, data, {}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 64u);
    EXPECT_EQ(bitmap->rgba.size(), 64u * 64 * 4);
  }
}

TEST(JpegBitmap, AlphaPlaneClampsColoursOrLeavesTheImageOpaque) {
  const Bytes jpeg = rgb_jpeg(200, 100, 50, 2, 1);
  Bytes truncated = test::zlib_compress({80, 255});
  truncated.resize(truncated.size() - 3);
  const struct {
    const char* name;
    Bytes alpha;
    std::array<int, 4> first;
    std::array<int, 4> second;
  } cases[] = {
      {"full plane", test::zlib_compress({80, 255}), {80, 80, 50, 80}, {200, 100, 50, 255}},
      {"extra alpha ignored",
       test::zlib_compress({0, 120, 9, 9}),
       {0, 0, 0, 0},
       {120, 100, 50, 120}},
      {"short plane", test::zlib_compress({80}), {200, 100, 50, 255}, {200, 100, 50, 255}},
      {"not zlib", {1, 2, 3, 4}, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {"stream cut short", truncated, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {"no plane", {}, {200, 100, 50, 255}, {200, 100, 50, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = parse_bitmap(JPEG3, test::define_bits_jpeg3_body(7, jpeg, c.alpha));
    ASSERT_TRUE(bitmap);
    expect_pixel_near(*bitmap, 0, c.first);
    expect_pixel_near(*bitmap, 1, c.second);
  }
}

// Sets the frame size in the first SOF0 marker of a baseline JPEG.
void set_jpeg_size(Bytes& jpeg, uint16_t width, uint16_t height) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = height >> 8;
      jpeg[i + 6] = height & 0xFF;
      jpeg[i + 7] = width >> 8;
      jpeg[i + 8] = width & 0xFF;
      return;
    }
  }
  FAIL() << "no SOF0 marker";
}

TEST(JpegBitmap, OversizedHeadersAreRejectedBeforeAllocating) {
  // 65535 is beyond what the decoder itself accepts; 65500 is not; 11586 x 11586 x 4 bytes is
  // just above 512 MiB (11585 would be just below). The image data are those of an 8 x 8 image.
  for (uint16_t side : {65535, 65500, 11586}) {
    SCOPED_TRACE(side);
    Bytes jpeg = rgb_jpeg(1, 2, 3);
    set_jpeg_size(jpeg, side, side);
    const Bytes body = test::define_bits_jpeg3_body(7, jpeg, {});
    reset_peak_memory();
    const uint64_t before = peak_memory_kib();
    EXPECT_FALSE(parse_bitmap(JPEG3, body));
    EXPECT_LT(peak_memory_kib() - before, 8u * 1024);
  }
}

// Four JPEGs whose headers declare 8192 x 4352 pixels (136 MiB each) over the data of an 8 x 8
// image: the three that fit the movie's budget load, the fourth stops the load before any of its
// pixels is decoded.
TEST(JpegBitmap, TheMovieBudgetStopsTheLoadBeforeDecoding) {
  Bytes jpeg = rgb_jpeg(1, 2, 3);
  set_jpeg_size(jpeg, 8192, 4352);
  constexpr uint64_t each = uint64_t{8192} * 4352 * 4;
  static_assert(3 * each <= BITMAP_BUDGET && 4 * each > BITMAP_BUDGET);
  Bytes stream;
  for (uint16_t id = 1; id <= 4; ++id) {
    stream = test::concat({stream, test::tag(JPEG3, test::define_bits_jpeg3_body(id, jpeg, {}))});
  }
  Movie movie;
  reset_peak_memory();
  const uint64_t before = peak_memory_kib();
  const auto result = parse_tags(movie, stream);
  const uint64_t grown = peak_memory_kib() - before;
  ASSERT_TRUE(std::holds_alternative<LoadError>(result));
  EXPECT_EQ(std::get<LoadError>(result).message, "unreadable definition (tag 35)");
  EXPECT_EQ(movie.bitmap_bytes, 3 * each);
  EXPECT_EQ(test::defined_kinds(movie).size(), 3u);
  EXPECT_EQ(character_kind(movie, 4), CharacterKind::None);
  EXPECT_LT(grown, resident_kib(3 * each) + 32 * 1024);
}

// zlib stream of `prefix` followed by zeros up to `total` bytes, built in pieces.
Bytes zlib_zeros(const Bytes& prefix, uint64_t total) {
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  Bytes out(1 << 16);
  Bytes zeros(1 << 16, 0);
  uint64_t written = 0;
  auto pump = [&](const uint8_t* data, size_t size, int flush) {
    stream.next_in = const_cast<uint8_t*>(data);
    stream.avail_in = static_cast<uInt>(size);
    do {
      if (out.size() - written < 4096) out.resize(out.size() * 2);
      stream.next_out = out.data() + written;
      stream.avail_out = static_cast<uInt>(out.size() - written);
      deflate(&stream, flush);
      written = out.size() - stream.avail_out;
    } while (stream.avail_in > 0 || (flush == Z_FINISH && stream.avail_out == 0));
  };
  pump(prefix.data(), prefix.size(), Z_NO_FLUSH);
  for (uint64_t left = total - prefix.size(); left > 0;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    left -= piece;
    pump(zeros.data(), piece, left == 0 ? Z_FINISH : Z_NO_FLUSH);
  }
  deflateEnd(&stream);
  out.resize(written);
  return out;
}

Bytes lossless2_body(uint8_t format, uint16_t width, uint16_t height, const Bytes& stream,
                     uint8_t last_palette_index = 0) {
  test::BitWriter w;
  w.u16(7).u8(format).u16(width).u16(height);
  if (format == 3) w.u8(last_palette_index);
  return w.raw(stream).finish();
}

// The budget is judged from the header, for both kinds: a bitmap that would pass it by one
// byte is refused and leaves the count alone; one that just fits is counted.
TEST(BitmapBudget, CountsWhatIsHeldAndRefusesWhatWouldPassIt) {
  const Bytes jpeg_body = test::define_bits_jpeg3_body(7, rgb_jpeg(1, 2, 3), {});
  const Bytes lossless_body = lossless2_body(5, 2, 2, test::zlib_compress(Bytes(16, 0x80)));
  const struct {
    const char* name;
    const Bytes& body;
    std::optional<Bitmap> (*read)(SwfReader&, uint64_t&, std::pmr::memory_resource*);
    uint64_t size;
  } cases[] = {
      {"jpeg", jpeg_body, read_define_bits_jpeg3, 8 * 8 * 4},
      {"lossless", lossless_body, read_define_bits_lossless2, 2 * 2 * 4},
  };
  for (const auto& c : cases) {
    for (const bool fits : {false, true}) {
      SwfReader reader(c.body);
      reader.seek(2);  // past the character id
      uint64_t used = BITMAP_BUDGET - c.size + (fits ? 0 : 1);
      const uint64_t start = used;
      const auto bitmap = c.read(reader, used, std::pmr::get_default_resource());
      EXPECT_EQ(bitmap.has_value(), fits) << c.name;
      EXPECT_EQ(used, fits ? BITMAP_BUDGET : start) << c.name;
    }
  }
}

TEST(LosslessBitmap, CompressionBombStaysSmall) {
  const Bytes stream = zlib_zeros({0x80, 0x10, 0x20, 0x30}, 100u << 20);
  const Bytes body = lossless2_body(5, 1, 1, stream);
  reset_peak_memory();
  const uint64_t before = peak_memory_kib();
  auto bitmap = parse_bitmap(LOSSLESS2, body);
  EXPECT_LT(peak_memory_kib() - before, 8u * 1024);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(test::to_std(bitmap->rgba), (Bytes{0x10, 0x20, 0x30, 0x80}));
}

TEST(LosslessBitmap, ImagesBeyondTheDecodeLimitAreRejected) {
  // 11586 x 11586 x 4 bytes is just above 512 MiB, and the stream really holds that much: half
  // a megabyte of file would otherwise become over a gigabyte of memory.
  constexpr uint16_t side = 11586;
  const Bytes stream = zlib_zeros({}, uint64_t{side} * side * 4);
  reset_peak_memory();
  const uint64_t before = peak_memory_kib();
  EXPECT_FALSE(parse_bitmap(LOSSLESS2, lossless2_body(5, side, side, stream)));
  EXPECT_LT(peak_memory_kib() - before, 8u * 1024);
}

TEST(LosslessBitmap, StreamIsInflatedToItsEnd) {
  // The usable bytes come first; the broken checksum at the end still fails the bitmap.
  Bytes stream = zlib_zeros({0x80, 0x10, 0x20, 0x30}, 1000);
  stream.back() ^= 1;
  EXPECT_FALSE(parse_bitmap(LOSSLESS2, lossless2_body(5, 1, 1, stream)));
  Bytes truncated = zlib_zeros({0x80, 0x10, 0x20, 0x30}, 1000);
  truncated.resize(truncated.size() - 4);
  EXPECT_FALSE(parse_bitmap(LOSSLESS2, lossless2_body(5, 1, 1, truncated)));
}

// How a bitmap's zlib stream is made from the data it inflates to.
using StreamOf = Bytes (*)(const Bytes& data);

Bytes packed(const Bytes& data) {
  return test::zlib_compress(data);
}
Bytes with_bytes_after_its_end(const Bytes& data) {
  return test::concat({test::zlib_compress(data), {1, 2, 3, 4, 5}});
}
Bytes checksum_broken(const Bytes& data) {
  Bytes stream = test::zlib_compress(data);
  stream.back() ^= 1;
  return stream;
}

struct StreamKind {
  const char* name;
  StreamOf make;
  bool whole;  // whether the stream inflates to its end without error
};
constexpr StreamKind STREAMS[] = {
    {"stream", packed, true},
    {"stream with bytes after its end", with_bytes_after_its_end, true},
    {"stream with its checksum broken", checksum_broken, false}};

// The data a bitmap needs, cut by one byte, or with more after it: a little, or far more than
// the bitmap's own size (200 KB of varied bytes).
struct Sized {
  const char* name;
  ptrdiff_t change;  // bytes added to, or taken from, the needed data
};
constexpr Sized SIZES[] = {
    {"exact", 0}, {"one byte short", -1}, {"one byte more", 1}, {"far more", 200'000}};

Bytes resized(Bytes data, ptrdiff_t change) {
  const size_t needed = data.size();
  data.resize(static_cast<size_t>(static_cast<ptrdiff_t>(needed) + change));
  for (size_t i = needed; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7919) >> 5);
  return data;
}

// Each load of a definition tag from the walk: the bitmap, or nothing with the walk's error.
std::optional<Bitmap> load_bitmap(uint16_t code, const Bytes& body) {
  Movie movie;
  const auto result = parse_tags(movie, test::concat({test::tag(code, body), test::end_tag()}));
  if (const auto* error = std::get_if<LoadError>(&result)) {
    EXPECT_EQ(error->message, "unreadable definition (tag " + std::to_string(code) + ")");
    return std::nullopt;
  }
  const Bitmap* bitmap = find_character<Bitmap>(movie, 7);
  if (bitmap == nullptr) {
    ADD_FAILURE() << "the walk gave no bitmap";
    return std::nullopt;
  }
  return Bitmap{std::pmr::vector<uint8_t>(bitmap->rgba, std::pmr::get_default_resource()),
                bitmap->width, bitmap->height};
}

// Lossless data that inflate to fewer bytes than the bitmap needs, or to a stream that is
// broken anywhere, even past the needed bytes, reject the definition; bytes past the needed
// ones, in the stream or after it, are ignored.
TEST(LosslessBitmap, DataInflatingToMoreOrLessThanTheBitmapNeeds) {
  // 2 x 2 ARGB; and a 3 x 2 palette image (rows padded to 4) over two entries.
  const Bytes argb = {0x80, 1, 2, 3, 0x81, 4, 5, 6, 0x82, 7, 8, 9, 0x83, 10, 11, 12};
  const Bytes argb_rgba = {1, 2, 3, 0x80, 4, 5, 6, 0x81, 7, 8, 9, 0x82, 10, 11, 12, 0x83};
  const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80, /**/ 0, 1, 0, 0, /**/ 1, 1, 0, 0};
  const Bytes palette_rgba = {10, 20, 30, 40, 50, 60, 70, 80, 10, 20, 30, 40,
                              50, 60, 70, 80, 50, 60, 70, 80, 10, 20, 30, 40};
  const struct {
    uint8_t format;
    uint16_t width;
    uint16_t height;
    const Bytes& data;
    const Bytes& rgba;
  } images[] = {{5, 2, 2, argb, argb_rgba}, {3, 3, 2, palette, palette_rgba}};
  for (const auto& image : images) {
    for (const Sized& size : SIZES) {
      for (const StreamKind& stream : STREAMS) {
        SCOPED_TRACE(std::string("format ") + std::to_string(image.format) + ", " + size.name +
                     ", " + stream.name);
        const Bytes body = lossless2_body(image.format, image.width, image.height,
                                          stream.make(resized(image.data, size.change)), 1);
        const auto bitmap = load_bitmap(LOSSLESS2, body);
        if (!stream.whole || size.change < 0) {
          EXPECT_FALSE(bitmap);
          continue;
        }
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(test::to_std(bitmap->rgba), image.rgba);
      }
    }
  }
}

// The same for a JPEG's alpha plane, whose failures leave the image opaque instead.
TEST(JpegBitmap, AlphaPlaneInflatingToMoreOrLessThanThePixels) {
  const Bytes jpeg = rgb_jpeg(200, 100, 50, 2, 1);
  for (const Sized& size : SIZES) {
    for (const StreamKind& stream : STREAMS) {
      SCOPED_TRACE(std::string(size.name) + ", " + stream.name);
      const Bytes alpha = stream.make(resized({80, 255}, size.change));
      const auto bitmap = load_bitmap(JPEG3, test::define_bits_jpeg3_body(7, jpeg, alpha));
      ASSERT_TRUE(bitmap);
      if (stream.whole && size.change >= 0) {
        expect_pixel_near(*bitmap, 0, {80, 80, 50, 80});
      } else {
        expect_pixel_near(*bitmap, 0, {200, 100, 50, 255});
      }
      expect_pixel_near(*bitmap, 1, {200, 100, 50, 255});
    }
  }
}

TEST(LosslessBitmap, ArgbPixelsBecomeRgba) {
  auto bitmap = parse_bitmap(
      LOSSLESS2,
      test::define_bits_lossless2_body(7, 5, 2, 1, 0, {0x80, 0x10, 0x20, 0x30, 0xFF, 1, 2, 3}));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 2u);
  EXPECT_EQ(bitmap->height, 1u);
  EXPECT_EQ(test::to_std(bitmap->rgba), (Bytes{0x10, 0x20, 0x30, 0x80, 1, 2, 3, 0xFF}));
}

TEST(LosslessBitmap, PaletteRowsArePaddedToFourBytes) {
  // Two palette entries; width 3 so each row carries one padding byte, here an index that
  // would be out of range if it were looked up.
  const Bytes data = {10, 20, 30, 40,   50, 60, 70, 80,  // palette
                      0,  1,  0,  0xEE,                  // row 0
                      1,  1,  0,  0xEE};                 // row 1
  auto bitmap = parse_bitmap(LOSSLESS2, test::define_bits_lossless2_body(7, 3, 3, 2, 1, data));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(test::to_std(bitmap->rgba), (Bytes{10, 20, 30, 40, 50, 60, 70, 80, 10, 20, 30, 40,  //
                                               50, 60, 70, 80, 50, 60, 70, 80, 10, 20, 30, 40}));
}

TEST(LosslessBitmap, MalformedDataIsRejected) {
  const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80};
  const struct {
    const char* name;
    Bytes body;
  } cases[] = {
      {"index above the palette",
       test::define_bits_lossless2_body(7, 3, 3, 1, 1, test::concat({palette, {0, 2, 1, 0}}))},
      {"short palette", test::define_bits_lossless2_body(7, 3, 0, 0, 1, {10, 20, 30, 40})},
      {"last row cut", test::define_bits_lossless2_body(
                           7, 3, 3, 2, 1, test::concat({palette, {0, 1, 0, 0, 1, 1}}))},
      {"short argb data", test::define_bits_lossless2_body(7, 5, 2, 1, 0, {1, 2, 3, 4, 5, 6, 7})},
      {"format 4", test::define_bits_lossless2_body(7, 4, 1, 1, 0, {0, 0})},
      {"not zlib", lossless2_body(5, 1, 1, {1, 2, 3, 4, 5, 6})},
      {"no stream", lossless2_body(5, 0, 0, {})},
      {"no palette size", {7, 0, 3, 1, 0, 1, 0}},
      {"no height", {7, 0, 5, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_bitmap(LOSSLESS2, c.body)) << c.name;
  }
}

TEST(LosslessBitmap, EmptyImages) {
  auto argb = parse_bitmap(LOSSLESS2, test::define_bits_lossless2_body(7, 5, 0, 0, 0, {}));
  ASSERT_TRUE(argb);
  EXPECT_TRUE(argb->rgba.empty());
  auto palette =
      parse_bitmap(LOSSLESS2, test::define_bits_lossless2_body(7, 3, 0, 5, 0, {1, 2, 3, 4}));
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->height, 5u);
  EXPECT_TRUE(palette->rgba.empty());
}

}  // namespace
}  // namespace velmora
