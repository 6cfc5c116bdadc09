#include "swf/reader.h"

#include <gtest/gtest.h>

#include "support/swf_builder.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;

// Bytes that look random and are the same on every run.
Bytes noise(size_t size, uint32_t seed) {
  Bytes data(size);
  for (auto& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return data;
}

TEST(SwfReader, BitFieldsAndByteReads) {
  // 101 then 0011 (SB[4] = 3), then an aligned u16.
  Bytes data = BitWriter{}.ub(3, 0b101).sb(4, 3).u16(0xBEEF).finish();
  SwfReader r(data);
  EXPECT_EQ(r.read_bits(3), 5u);
  EXPECT_EQ(r.read_sbits(4), 3);
  // The rest of the first byte is skipped by the byte read.
  EXPECT_EQ(r.read_u16(), 0xBEEF);
  EXPECT_EQ(r.read_u8(), std::nullopt);
}

TEST(SwfReader, SignedFieldsAreSignExtended) {
  struct Case {
    unsigned n;
    uint32_t raw;
    int32_t expected;
  };
  const Case cases[] = {
      {1, 1, -1}, {1, 0, 0}, {4, 0b1000, -8}, {4, 0b0111, 7}, {31, 0x40000000u, -1073741824},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    Bytes data = BitWriter{}.ub(c.n, c.raw).finish();
    data.push_back(0);
    SwfReader r(data);
    EXPECT_EQ(r.read_sbits(c.n), c.expected) << "n=" << c.n;
  }
}

TEST(SwfReader, WideFieldsKeepTheLowBits) {
  // 40 bits: 0xAB then 0x12345678; the value keeps the low 32 bits and is not sign-extended.
  Bytes data = {0xAB, 0x12, 0x34, 0x56, 0x78};
  SwfReader r(data);
  EXPECT_EQ(r.read_bits(40), 0x12345678u);
  SwfReader s(data);
  EXPECT_EQ(s.read_sbits(40), 0x12345678);
  Bytes ff = {0xFF, 0xFF, 0xFF, 0xFF};
  SwfReader t(ff);
  EXPECT_EQ(t.read_sbits(32), -1);  // plain two's complement of the 32 bits
}

TEST(SwfReader, ReadsFailAtTheEnd) {
  Bytes data = {0x01, 0x02, 0x03};
  SwfReader r(data);
  EXPECT_EQ(r.read_u32(), std::nullopt);
  EXPECT_EQ(r.read_u16(), 0x0201);
  EXPECT_EQ(r.read_u16(), std::nullopt);
  EXPECT_EQ(r.read_bits(9), std::nullopt);
  SwfReader empty(std::span<const uint8_t>{});
  EXPECT_EQ(empty.read_bits(0), 0u);  // zero bits read nothing
  EXPECT_TRUE(empty.rest().empty());
}

TEST(SwfReader, PlainReadsPastTheEndGiveZeroAndTheFailureSticks) {
  const Bytes data = {0xAB, 0xCD, 0xEF};
  SwfReader r(data);
  EXPECT_EQ(r.u32(), 0u);  // three bytes cannot hold it: nothing is consumed
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.pos(), 0u);
  EXPECT_EQ(r.u16(), 0xCDABu);  // later reads still read, and the failure stays
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.bits(9), 0u);  // 8 bits left
  EXPECT_EQ(r.bits(8), 0xEFu);
  EXPECT_EQ(r.u8(), 0u);
  EXPECT_TRUE(r.failed);

  SwfReader fine(data);
  EXPECT_EQ(fine.bits(4), 0xAu);
  EXPECT_EQ(fine.sbits(20), static_cast<int32_t>(0xFFFBCDEFu));  // 0xBCDEF, sign-extended
  EXPECT_FALSE(fine.failed);
}

// Fields read through the 64-bit window (away from the end) and bit by bit (near it) agree
// with the plain definition: n bits, most significant first.
TEST(SwfReader, BitFieldsAgreeWithBitByBitReading) {
  const Bytes data = noise(40, 12345);
  const auto bit_at = [&](uint64_t i) { return (data[i / 8] >> (7 - i % 8)) & 1u; };
  for (unsigned start = 0; start < 8; ++start) {
    SwfReader r(data);
    r.bits(start);
    uint64_t at = start;
    for (unsigned k = 0; at < data.size() * 8; ++k) {
      const unsigned n = (k * 7 + start) % 33;  // 0 to 32
      if (at + n > data.size() * 8) break;
      uint32_t expected = 0;
      for (unsigned b = 0; b < n; ++b) expected = (expected << 1) | bit_at(at + b);
      ASSERT_EQ(r.bits(n), expected) << "start " << start << " at bit " << at << " n " << n;
      at += n;
    }
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.pos(), (at + 7) / 8);
  }
}

// Several fields read at once hold the same bits as the fields one by one, the first in the
// high bits; a wide read across the end gives 0, sets the failure and consumes nothing.
TEST(SwfReader, WideReadsGiveTheBitsInOrder) {
  const Bytes data = noise(24, 4242);
  for (unsigned start = 0; start < 8; ++start) {
    for (unsigned n = 0; n <= 56; n += 7) {
      SCOPED_TRACE(::testing::Message() << "start " << start << " n " << n);
      SwfReader wide(data);
      SwfReader narrow(data);
      wide.bits(start);
      narrow.bits(start);
      while (n <= wide.bits_remaining()) {
        uint64_t expected = 0;
        for (unsigned b = 0; b < n; ++b) expected = (expected << 1) | narrow.bits(1);
        ASSERT_EQ(wide.wide_bits(n), expected);
        if (n == 0) break;
      }
      if (n == 0) continue;
      const uint64_t left = wide.bits_remaining();
      EXPECT_EQ(wide.wide_bits(n), 0u);
      EXPECT_TRUE(wide.failed);
      EXPECT_EQ(wide.bits_remaining(), left);
      EXPECT_EQ(wide.bits(static_cast<unsigned>(left)), narrow.bits(static_cast<unsigned>(left)));
    }
  }
}

TEST(SwfReader, SignExtensionOfPackedFields) {
  struct Case {
    uint64_t v;
    unsigned n;
    int64_t expected;
  };
  const Case cases[] = {
      {0b1, 1, -1},
      {0b0111, 4, 7},
      {0b1000, 4, -8},
      {0xF0F8, 4, -8},  // bits above the field are ignored
      {0x0FFFF, 17, 65535},
      {0x10000, 17, -65536},
      {0x3FFFF, 17, -1},
      {0x8000000000000000u, 64, INT64_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign_extend(c.v, c.n), c.expected) << "v " << c.v << " n " << c.n;
  }
}

// The conversion multiplies where that rounds exactly as the division: every value of that
// range is checked, and the values beyond it still divide.
TEST(Units, TwipsToPixelsRoundsAsTheDivision) {
  constexpr int64_t limit = int64_t{1} << 24;
  int64_t mismatches = 0;
  int64_t first = 0;
  for (int64_t x = -limit - 64; x <= limit + 64; ++x) {
    if (twips_to_pixels(x) != static_cast<float>(x) / 20.0f && mismatches++ == 0) first = x;
  }
  EXPECT_EQ(mismatches, 0) << "first at " << first;
  for (const int64_t x : {int64_t{1} << 31, -(int64_t{1} << 40), int64_t{100000011}}) {
    EXPECT_EQ(twips_to_pixels(x), static_cast<float>(x) / 20.0f) << x;
  }
}

// A reader over a tag inside a larger buffer may load the bytes behind the tag but never read
// them: a field that crosses the tag's end gives 0 and the failure, just as over a copy of the
// tag on its own.
TEST(SwfReader, BytesBehindTheEndAreNeverRead) {
  Bytes buffer = noise(12, 777);
  buffer.resize(48, 0xFF);
  const std::span<const uint8_t> whole(buffer);
  for (size_t size = 0; size <= 12; ++size) {
    const Bytes copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
    for (unsigned start = 0; start < 9; ++start) {
      SwfReader inside(whole.first(size), buffer.size() - size);
      SwfReader alone(copy);
      // Field widths 0 to 40 with byte reads between them, until both have failed.
      for (unsigned k = 0; k < 40; ++k) {
        SCOPED_TRACE(::testing::Message() << "size " << size << " start " << start << " k " << k);
        const bool failed_before = inside.failed;
        const bool byte_read = k % 5 == 4;
        const unsigned n = byte_read ? 16 : (start + 7 * k) % 41;
        const bool crosses = n > (byte_read ? 8 * inside.remaining() : inside.bits_remaining());
        const uint32_t value = byte_read ? inside.u16() : inside.bits(n);
        EXPECT_EQ(value, byte_read ? alone.u16() : alone.bits(n));
        EXPECT_EQ(inside.failed, alone.failed);
        EXPECT_EQ(inside.pos(), alone.pos());
        if (crosses) {
          EXPECT_EQ(value, 0u);
          EXPECT_TRUE(inside.failed);
        } else {
          EXPECT_EQ(inside.failed, failed_before);
        }
      }
    }
  }
  // A field that crosses by one bit, with all ones behind it.
  const Bytes ones = {0xFF, 0xFF, 0xFF, 0xFF};
  SwfReader r(std::span<const uint8_t>(ones).first(2), 2);
  EXPECT_EQ(r.bits(3), 7u);
  EXPECT_EQ(r.bits(14), 0u);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.bits(13), 0x1FFFu);  // a failed read consumes nothing
  EXPECT_EQ(r.u8(), 0u);
  EXPECT_EQ(r.remaining(), 0u);
  // A part of a reader ends where it is told, its loads run on to the outer reader's limit.
  SwfReader outer(std::span<const uint8_t>(ones).first(3), 1);
  SwfReader part = outer.part(1, 1);
  EXPECT_EQ(part.u16(), 0u);
  EXPECT_TRUE(part.failed);
  EXPECT_EQ(part.u8(), 0xFFu);
  EXPECT_EQ(part.bits(1), 0u);
  EXPECT_FALSE(outer.failed);
}

TEST(SwfReader, Rects) {
  {
    Bytes data = {0x07, 0xAA};  // nbits 0: one byte, all zeros
    SwfReader r(data);
    EXPECT_EQ(read_rect(r), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(r.pos(), 1u);
  }
  {
    // nbits 31 with negative values; stored order is xmin, ymin, xmax, ymax.
    Bytes data =
        BitWriter{}.ub(5, 31).sb(31, -200).sb(31, 400).sb(31, -20).sb(31, 1000000000).finish();
    SwfReader r(data);
    EXPECT_EQ(read_rect(r), (Rect{-10, -1, 20, 50000000}));
    EXPECT_EQ(r.pos(), data.size());
  }
  {
    Bytes data = {0x78};  // nbits 15 but nothing follows
    SwfReader r(data);
    EXPECT_EQ(read_rect(r), std::nullopt);
  }
}

TEST(SwfReader, Matrices) {
  {
    Bytes data = {0x00, 0x55};  // no scale, no rotate, translate nbits 0: one byte
    SwfReader r(data);
    EXPECT_EQ(read_matrix(r), IDENTITY_MATRIX);
    EXPECT_EQ(r.pos(), 1u);
  }
  {
    Bytes data =
        BitWriter{}.matrix(std::pair{65536 * 2, -32768}, std::pair{16384, 0}, 200, -40).finish();
    SwfReader r(data);
    EXPECT_EQ(read_matrix(r), (Matrix{2, 0.25f, 0, -0.5f, 10, -2}));
    EXPECT_EQ(r.pos(), data.size());
  }
}

TEST(SwfReader, ColorTransforms) {
  struct Case {
    Bytes data;
    ColorTransform expected;
  };
  const Case cases[] = {
      // mult flag with nbits 0: multipliers are 0, not 1
      {BitWriter{}.ub(1, 0).ub(1, 1).ub(4, 0).finish(), {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      // add flag with nbits 0: offsets 0
      {BitWriter{}.ub(1, 1).ub(1, 0).ub(4, 0).finish(), IDENTITY_COLOR_TRANSFORM},
      // 256 is 1.0, -255 is -1.0
      {BitWriter{}.cxform(std::array{256, 128, 0, 512}, std::array{-255, 255, 0, 51}).finish(),
       {{1, 0.5f, 0, 2}, {-1, 1, 0, 0.2f}}},
  };
  for (const auto& c : cases) {
    SwfReader r(c.data);
    EXPECT_EQ(read_cxform_with_alpha(r), c.expected);
    EXPECT_EQ(r.pos(), c.data.size());
  }
}

TEST(SwfReader, Strings) {
  {
    Bytes data = {0x61, 0x62, 0x63};
    SwfReader r(data);
    EXPECT_EQ(read_string(r), std::nullopt);
    EXPECT_EQ(r.pos(), 0u);
  }
  {
    Bytes data = {0x61, 0x62, 0xFF, 0x63, 0x00, 0x7A};
    SwfReader r(data);
    EXPECT_EQ(read_string(r),
              "ab\xEF\xBF\xBD"
              "c");
    EXPECT_EQ(r.pos(), 5u);
  }
  {
    Bytes data = {0x00};
    SwfReader r(data);
    EXPECT_EQ(read_string(r), "");
  }
}

TEST(Utf8, LossyDecodingReplacesMaximalSubparts) {
  struct Case {
    Bytes in;
    std::string out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {{0xE2, 0x82, 0xAC}, "\xE2\x82\xAC"},       // valid euro sign
      {{0xE2, 0x82, 0x41}, R + "A"},              // truncated 3-byte sequence: one U+FFFD
      {{0xED, 0xA0, 0x80}, R + R + R},            // surrogate: each byte replaced
      {{0xF0, 0x9F, 0x98}, R},                    // truncated 4-byte at the end
      {{0xC0, 0xAF}, R + R},                      // overlong lead byte
      {{0xF4, 0x90, 0x80, 0x80}, R + R + R + R},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.out.find(R) == std::string::npos);
  }
}

TEST(SwfReader, Colours) {
  Bytes data = {255, 0, 51, 255, 0, 51, 102};
  SwfReader r(data);
  EXPECT_EQ(read_rgb(r), (Rgba{1, 0, 0.2f, 1}));
  EXPECT_EQ(read_rgba(r), (Rgba{1, 0, 0.2f, 0.4f}));
  EXPECT_EQ(read_rgb(r), std::nullopt);
}

TEST(LoadError, Texts) {
  EXPECT_EQ(unreadable_sprite_error().message, "unreadable sprite (tag 39)");
  EXPECT_EQ(unreadable_header_error().message, "unreadable SWF header");
  EXPECT_EQ(unreadable_error("placement", 26).message, "unreadable placement (tag 26)");
}

}  // namespace
}  // namespace velmora
