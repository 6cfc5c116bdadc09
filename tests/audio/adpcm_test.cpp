#include "audio/adpcm.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "base/saturate.h"
#include "support/swf_builder.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;

struct Header {
  int16_t sample = 0;
  uint32_t index = 0;
};

// One packet (possibly cut short): headers for each channel, then the codes in stream order
// (left, right, left, ... when stereo).
Bytes adpcm_stream(unsigned code_bits, const std::vector<Header>& headers,
                   const std::vector<uint32_t>& codes) {
  BitWriter w;
  w.ub(2, code_bits - 2);
  for (const Header& h : headers) w.sb(16, h.sample).ub(6, h.index);
  for (uint32_t c : codes) w.ub(code_bits, c);
  return w.finish();
}

std::vector<int> as_pcm16(const std::vector<float>& samples) {
  std::vector<int> out;
  for (float s : samples) out.push_back(saturate_cast<int>(s * 32768.0f));
  return out;
}

TEST(AdpcmDecoder, EmptyDataFails) {
  EXPECT_FALSE(decode_adpcm({}, false).has_value());
}

TEST(AdpcmDecoder, DataWithoutACompleteHeaderGivesNoSamples) {
  for (const Bytes& data : {Bytes{0x80}, Bytes{0x80, 0x12}}) {
    for (bool stereo : {false, true}) {
      const auto samples = decode_adpcm(data, stereo);
      ASSERT_TRUE(samples.has_value());
      EXPECT_TRUE(samples->empty());
    }
  }
}

// Every stream ends less than one code before a byte boundary (padding bits would be read as
// one more code). Expected samples worked out by hand from the step table (index: step): 0: 7, 2:
// 9, 10: 19, 9: 17, 16: 34, 17: 37, 20: 50, 28: 107, 30: 130, 34: 190, 35: 209, 36: 230, 40: 337,
// 41: 371, 42: 408, 43: 449, 63: 3024, 65: 3660, 71: 6484, 79: 13899, 88: 32767.
struct CodeCase {
  const char* what;
  unsigned code_bits;
  bool stereo;
  std::vector<Header> headers;
  std::vector<uint32_t> codes;
  std::vector<int> expected;
};

TEST(AdpcmDecoder, CodesUpdateSampleAndIndex) {
  const std::vector<CodeCase> cases = {
      {"zero code at index 0 adds 7 >> 3 and keeps the index at 0",
       4,
       false,
       {{100, 0}},
       {0b0000, 0b0100},
       {100, 100, 107}},
      {"zero code adds step >> 3 and lowers the index",
       4,
       false,
       {{0, 10}},
       {0b0000, 0b0100},
       {0, 2, 21}},
      {"largest positive 4-bit code adds step + step/2 + step/4 + step/8, index + 8",
       4,
       false,
       {{0, 20}},
       {0b0111, 0b0100},
       {0, 93, 213}},
      {"sign bit negates the delta", 4, false, {{0, 20}}, {0b1111, 0b1100}, {0, -93, -213}},
      {"2-bit codes", 2, false, {{0, 40}}, {0b01, 0b00, 0b11, 0b00}, {0, 505, 709, 153, 377}},
      {"3-bit codes",
       3,
       false,
       {{1000, 30}},
       {0b011, 0b010, 0b001, 0b100, 0b000},
       {1000, 1227, 1464, 1636, 1584, 1631}},
      {"5-bit codes", 5, false, {{0, 0}}, {0b01111, 0b01000, 0b00000}, {0, 11, 47, 49}},
      {"header index 63, clamping at 32767, index stops at 88, clamping at -32768",
       4,
       false,
       {{32000, 63}},
       {0b0111, 0b0111, 0b0111, 0b0111, 0b1111, 0b1111},
       {32000, 32767, 32767, 32767, 32767, -28669, -32768}},
      {"stereo channels interleave and keep their own state",
       4,
       true,
       {{100, 0}, {-100, 20}},
       {0b0100, 0b0111, 0b0100, 0b0100},
       {100, -100, 107, -7, 117, 113}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto samples = decode_adpcm(adpcm_stream(c.code_bits, c.headers, c.codes), c.stereo);
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(as_pcm16(*samples), c.expected);
  }
}

TEST(AdpcmDecoder, OneMonoPacketGives4096Samples) {
  // 2 + 22 + 4095 * 4 bits: exactly 2051 bytes, too few left over for another header.
  std::vector<uint32_t> codes;
  for (const uint8_t b : test::xorshift_bytes(7, 4095)) codes.push_back(b & 15u);
  const Bytes data = adpcm_stream(4, {{-1234, 5}}, codes);
  ASSERT_EQ(data.size(), 2051u);
  const auto samples = decode_adpcm(data, false);
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), 4096u);
  EXPECT_EQ((*samples)[0], -1234.0f / 32768.0f);
}

TEST(AdpcmDecoder, NextPacketFollowsAtTheVeryNextBit) {
  BitWriter w;
  w.ub(2, 0);  // 2-bit codes
  w.sb(16, 10).ub(6, 0);
  for (int i = 0; i < 4095; ++i) w.ub(2, 0);
  w.sb(16, -20000).ub(6, 63);  // starts at bit 8214, not on a byte boundary
  w.ub(2, 0b11);               // -(3024 >> 1) - 3024
  w.ub(2, 0b00);               // + (3660 >> 1), and the stream ends on a byte boundary
  const auto samples = decode_adpcm(w.finish(), false);
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), 4099u);
  EXPECT_EQ((*samples)[4096], -20000.0f / 32768.0f);
  EXPECT_EQ((*samples)[4097], -24536.0f / 32768.0f);
  EXPECT_EQ((*samples)[4098], -22706.0f / 32768.0f);
}

TEST(AdpcmDecoder, StereoDataEndingBetweenChannelsKeepsTheLeftSample) {
  // Headers, then one left code and no room for the right one.
  const auto cut_in_codes = decode_adpcm(adpcm_stream(5, {{1, 0}, {2, 0}}, {0, 0, 0}), true);
  ASSERT_TRUE(cut_in_codes.has_value());
  EXPECT_EQ(cut_in_codes->size(), 5u);
  // A left header without a right one.
  BitWriter w;
  w.ub(2, 0).sb(16, 300).ub(6, 1).ub(16, 0);
  const auto cut_in_header = decode_adpcm(w.finish(), true);
  ASSERT_TRUE(cut_in_header.has_value());
  EXPECT_EQ(as_pcm16(*cut_in_header), std::vector<int>{300});
}

// ffmpeg's decodes of random streams, pinned in adpcm_random.txt as sample counts and CRC-32s
// of the s16le output; the streams themselves are rebuilt from their seeds.
TEST(AdpcmDecoder, MatchesFfmpegOnRandomStreams) {
  std::ifstream manifest(test::audio_fixture_path("adpcm_random.txt"));
  ASSERT_TRUE(manifest) << "missing adpcm_random.txt";
  std::string line;
  int streams = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned code_bits = 0, channels = 0, seed = 0;
    size_t length = 0, ffmpeg_samples = 0;
    std::string crc_hex;
    ASSERT_TRUE(fields >> code_bits >> channels >> length >> seed >> ffmpeg_samples >> crc_hex);
    SCOPED_TRACE(line);
    std::vector<uint8_t> data = test::xorshift_bytes(seed, length);
    data[0] = static_cast<uint8_t>((data[0] & 0x3F) | ((code_bits - 2) << 6));

    const auto samples = decode_adpcm(data, channels == 2);
    ASSERT_TRUE(samples.has_value());
    // A stereo stream that stops between channels keeps its last left sample; ffmpeg drops it.
    const bool extra_left =
        channels == 2 && samples->size() == ffmpeg_samples + 1 && samples->size() % 2 == 1;
    ASSERT_TRUE(samples->size() == ffmpeg_samples || extra_left) << samples->size();

    std::vector<uint8_t> pcm;
    for (size_t i = 0; i < ffmpeg_samples; ++i) {
      const int16_t v = saturate_cast<int16_t>((*samples)[i] * 32768.0f);
      pcm.push_back(static_cast<uint8_t>(v & 0xFF));
      pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    const uLong crc = crc32(0L, pcm.data(), static_cast<uInt>(pcm.size()));
    EXPECT_EQ(crc, std::stoul(crc_hex, nullptr, 16))
        << "differs from ffmpeg; make_fixtures.py rebuilds this stream";
    ++streams;
  }
  EXPECT_EQ(streams, 24);
}

TEST(AdpcmDecoder, MatchesFfmpegOnAnEncodedTone) {
  const std::vector<uint8_t> data = test::read_audio_fixture("adpcm_tone.bin");
  const std::vector<int16_t> ref = test::read_s16le("adpcm_tone.s16");
  ASSERT_FALSE(data.empty());
  ASSERT_EQ(ref.size(), 4096u);
  const auto samples = decode_adpcm(data, false);
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) {
    ASSERT_EQ((*samples)[i] * 32768.0f, static_cast<float>(ref[i])) << "sample " << i;
  }
}

}  // namespace
}  // namespace velmora
