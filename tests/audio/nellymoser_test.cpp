#include "audio/nellymoser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <thread>
#include <vector>

#include "audio/audio_fixture.h"

namespace velmora {
namespace {

using Block = std::vector<uint8_t>;

constexpr int BAND_SIZES[23] = {2, 2, 2, 2, 2, 2, 2, 2,  2,  3,  3, 4,
                                4, 5, 6, 6, 7, 8, 9, 10, 12, 14, 15};

uint32_t read_lsb(const uint8_t* block, int pos, int n) {
  uint32_t v = 0;
  for (int j = 0; j < n; ++j) v |= ((block[(pos + j) / 8] >> ((pos + j) % 8)) & 1u) << j;
  return v;
}

// The 124 band values of a block header, for the allocation (the test's own copy of the gain
// tables, so that it can tell which blocks need noise).
std::array<float, NELLY_BUCKETS> band_values(const uint8_t* block) {
  static constexpr uint16_t initial[64] = {
      3134,  5342,  6870,  7792,  8569,  9185,  9744,  10191, 10631, 11061, 11434, 11770, 12116,
      12513, 12925, 13300, 13674, 14027, 14352, 14716, 15117, 15477, 15824, 16157, 16513, 16804,
      17090, 17401, 17679, 17948, 18238, 18520, 18764, 19078, 19381, 19640, 19921, 20205, 20500,
      20813, 21162, 21465, 21794, 22137, 22453, 22756, 23067, 23350, 23636, 23926, 24227, 24521,
      24819, 25107, 25414, 25730, 26120, 26497, 26895, 27344, 27877, 28463, 29426, 31355};
  static constexpr int16_t delta[32] = {-11725, -9420, -7910, -6801, -5948, -5233, -4599, -4039,
                                        -3507,  -3030, -2596, -2170, -1774, -1383, -1016, -660,
                                        -329,   -1,    337,   696,   1085,  1512,  1962,  2433,
                                        2968,   3569,  4314,  5279,  6622,  8154,  10076, 12975};
  std::array<float, NELLY_BUCKETS> values{};
  float val = initial[read_lsb(block, 0, 6)];
  int i = 0;
  for (int band = 0; band < 23; ++band) {
    if (band > 0) val += delta[read_lsb(block, 6 + 5 * (band - 1), 5)];
    for (int j = 0; j < BAND_SIZES[band]; ++j) values[i++] = val;
  }
  return values;
}

int sum_of(const std::array<uint8_t, NELLY_BUCKETS>& bits) {
  return std::accumulate(bits.begin(), bits.end(), 0);
}

double snr_db(const std::vector<float>& ours, const std::vector<float>& ref, size_t first,
              size_t count) {
  double signal = 0, error = 0;
  for (size_t i = first; i < first + count; ++i) {
    signal += double{ref[i]} * ref[i];
    error += (double{ours[i]} - ref[i]) * (double{ours[i]} - ref[i]);
  }
  return 10 * std::log10(signal / error);
}

TEST(NellymoserDecoder, WholeBlocksGive256SamplesEach) {
  const struct {
    size_t bytes;
    size_t samples;
  } cases[] = {{0, 0}, {63, 0}, {64, 256}, {127, 256}, {128, 512}, {200, 768}};
  for (const auto& c : cases) {
    EXPECT_EQ(decode_nellymoser(test::xorshift_bytes(99, c.bytes)).size(), c.samples)
        << c.bytes << " bytes";
  }
}

TEST(NellymoserDecoder, DecodingTwiceGivesTheSameSamples) {
  // Random blocks give many zero-bit coefficients, so the noise generator is in play.
  const std::vector<uint8_t> data = test::xorshift_bytes(1234, 64 * 20);
  const std::vector<float> first = decode_nellymoser(data);
  const std::vector<float> second = decode_nellymoser(data);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(NellymoserDecoder, SecondHalfAlwaysStartsAtBit314) {
  // The first block of nelly_exact.bin allocates 197 bits: each half leaves its last bit
  // (313 and 511) unread.
  const std::vector<uint8_t> fixture = test::read_audio_fixture("nelly_exact.bin");
  ASSERT_GE(fixture.size(), 64u);
  const Block block(fixture.begin(), fixture.begin() + 64);
  ASSERT_EQ(sum_of(nelly_allocate_bits(band_values(block.data()))), 197);
  const std::vector<float> base = decode_nellymoser(block);
  auto flipped = [&](int bit) {
    Block b = block;
    b[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    return decode_nellymoser(b);
  };
  EXPECT_EQ(flipped(313), base);
  EXPECT_EQ(flipped(511), base);
  const std::vector<float> second_half_changed = flipped(314);
  EXPECT_TRUE(std::equal(base.begin(), base.begin() + 128, second_half_changed.begin()));
  EXPECT_NE(second_half_changed, base);
  EXPECT_NE(flipped(312), base);
}

TEST(NellymoserAllocation, NearlyFlatGainsGiveEveryCoefficientABit) {
  // Initial gain index 11 (11770) and every delta index 17 (-1).
  std::array<float, NELLY_BUCKETS> values{};
  int i = 0;
  for (int band = 0; band < 23; ++band) {
    for (int j = 0; j < BAND_SIZES[band]; ++j) values[i++] = static_cast<float>(11770 - band);
  }
  const auto bits = nelly_allocate_bits(values);
  EXPECT_EQ(sum_of(bits), 197);
  for (uint8_t b : bits) EXPECT_GE(b, 1);
}

TEST(NellymoserAllocation, AllZeroValuesWrapAndEndInATrim) {
  // shift 15 makes s0 26, and 198 << 26 wraps to 0x18000000 in 32 bits. The search then
  // brackets a jump from 124 bits (all ones) to 248 (all twos), takes 248 as the nearer sum
  // and trims it: twos for the first 99 coefficients, nothing after.
  const auto bits = nelly_allocate_bits({});
  for (int i = 0; i < NELLY_BUCKETS; ++i) EXPECT_EQ(bits[i], i < 99 ? 2 : 0) << "index " << i;
  EXPECT_EQ(sum_of(bits), 198);
}

TEST(NellymoserAllocation, AnyValuesGiveCountsInRange) {
  // Extreme values reach the saturating conversion, negative shift counts and wrapping sums.
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            3e9f,
                            -3e9f,
                            2147483520.0f,
                            1e-30f,
                            -1.0f,
                            3.0f,
                            70000000.0f};
  const std::vector<uint8_t> noise = test::xorshift_bytes(77, 300 * NELLY_BUCKETS);
  for (int trial = 0; trial < 300; ++trial) {
    std::array<float, NELLY_BUCKETS> values{};
    for (int i = 0; i < NELLY_BUCKETS; ++i) {
      const uint8_t r = noise[trial * NELLY_BUCKETS + i];
      const int kind = trial % 4;
      values[i] = kind == 0   ? specials[r % 10]
                  : kind == 1 ? static_cast<float>(r) * (trial % 7 == 1 ? 1e7f : 1.0f)
                  : kind == 2 ? static_cast<float>(r - 128) * 2000.0f
                              : specials[(trial / 4) % 10];
    }
    const auto bits = nelly_allocate_bits(values);
    for (uint8_t b : bits) ASSERT_LE(b, 6) << "trial " << trial;
    ASSERT_LE(sum_of(bits), NELLY_BITS_PER_HALF) << "trial " << trial;
  }
}

TEST(NellymoserDecoder, MatchesFfmpegWhereNoNoiseIsInvolved) {
  const std::vector<uint8_t> data = test::read_audio_fixture("nelly_exact.bin");
  const std::vector<float> ref = test::read_f32le("nelly_exact.f32");
  ASSERT_EQ(data.size(), 24u * 64);
  const std::vector<float> ours = decode_nellymoser(data);
  ASSERT_EQ(ours.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) {
    ASSERT_NEAR(ours[i], ref[i], 1e-6) << "sample " << i;
  }
}

// Random nearly flat gains, each block decoded on its own by ffmpeg: many allocations, some
// ending in a trim. Blocks that need no noise match closely. The others differ by the noise
// in their weakest coefficients (about 15 dB below the signal or less), while an allocation
// that differs anywhere misreads every later code and leaves no likeness (about 0 dB).
TEST(NellymoserDecoder, MatchesFfmpegOnBlocksWithNearlyFlatGains) {
  const std::vector<uint8_t> data = test::read_audio_fixture("nelly_flat.bin");
  const std::vector<float> ref = test::read_f32le("nelly_flat.f32");
  ASSERT_EQ(data.size(), 48u * 64);
  ASSERT_EQ(ref.size(), 48u * 256);
  int exact_blocks = 0;
  for (size_t b = 0; b < 48; ++b) {
    SCOPED_TRACE(testing::Message() << "block " << b);
    const Block block(data.begin() + b * 64, data.begin() + (b + 1) * 64);
    const auto bits = nelly_allocate_bits(band_values(block.data()));
    const bool noise = std::count(bits.begin(), bits.end(), 0) > 0;
    const std::vector<float> ours = decode_nellymoser(block);
    ASSERT_EQ(ours.size(), 256u);
    if (noise) {
      std::vector<float> ref_block(ref.begin() + b * 256, ref.begin() + (b + 1) * 256);
      EXPECT_GE(snr_db(ours, ref_block, 0, 256), 10.0);
      continue;
    }
    ++exact_blocks;
    for (size_t i = 0; i < 256; ++i) ASSERT_NEAR(ours[i], ref[b * 256 + i], 1e-6) << i;
  }
  EXPECT_GE(exact_blocks, 24);  // the fixture is meant to be mostly noise-free
}

TEST(NellymoserDecoder, MatchesFfmpegOnAnEncodedToneBySignalToNoise) {
  const std::vector<uint8_t> data = test::read_audio_fixture("nelly_tone.bin");
  const std::vector<float> ref = test::read_f32le("nelly_tone.f32");
  ASSERT_FALSE(data.empty());
  const std::vector<float> ours = decode_nellymoser(data);
  ASSERT_EQ(ours.size(), ref.size());
  EXPECT_GE(snr_db(ours, ref, 0, ref.size()), 50.0);
}

// Writes a block least significant bit first, the order the decoder reads it in.
struct BitWriter {
  Block bytes = Block(NELLY_BLOCK_BYTES);
  int pos = 0;

  void put(uint32_t value, int n) {
    for (int j = 0; j < n; ++j, ++pos) {
      if ((value >> j) & 1u) bytes[pos / 8] |= static_cast<uint8_t>(1u << (pos % 8));
    }
  }
};

// A block header: the initial gain index, then the delta index of bands 1 to 22.
struct Gains {
  int initial;
  std::array<int, 22> deltas;
};

// Every coded coefficient takes either the lowest or the highest code of its bit count, so
// that the test needs only the ends of each run of the dequantisation table.
constexpr float LOWEST_CODE[7] = {0,          -0.847256f, -1.524748f, -1.982258f,
                                  -2.388787f, -2.389383f, -2.575631f};
constexpr float HIGHEST_CODE[7] = {0,         0.722471f, 1.47179f, 2.221541f,
                                   2.391876f, 2.397814f, 2.290393f};

bool takes_highest_code(int block, int half, int i) {
  return (i + 2 * half + block) % 3 == 0;
}

// The generator every 0-bit coefficient draws its sign from: one state for the whole sound.
struct NoiseSigns {
  uint32_t x = 0x2545F491u;
  double next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x % 2 == 0 ? double{0.70710677f} : -double{0.70710677f};
  }
};

// The windowed inverse transform's weight of coefficient k in output sample n.
double imdct_weight(int n, int k) {
  const double pi = 3.14159265358979323846;
  return std::cos((k + 0.5) * (n + 64.5) * pi / 128) * std::sin((n + 0.5) * pi / 256) / 8;
}

std::array<double, 256> direct_imdct(const std::array<double, 128>& c) {
  std::array<double, 256> out{};
  for (int n = 0; n < 256; ++n) {
    for (int k = 0; k < 128; ++k) out[n] += imdct_weight(n, k) * c[k];
  }
  return out;
}

// The most coefficient k moves a sample of its own half: the samples it gives the next half
// are not output after the last block.
double peak_weight_in_own_half(int k) {
  double peak = 0;
  for (int n = 0; n < 128; ++n) peak = std::max(peak, std::abs(imdct_weight(n, k)));
  return peak;
}

struct NoisySound {
  std::vector<uint8_t> data;
  std::vector<double> samples;      // worked out from the coefficients in double precision
  std::vector<double> tolerance;    // per sample, from the float rounding of its two halves
  double smallest_flip = 1e300;     // the least a single noise sign changes some sample by
  std::vector<int> noise_per_half;  // how many coefficients took noise, half by half
};

NoisySound noisy_sound(std::span<const Gains> blocks) {
  NoisySound sound;
  NoiseSigns noise;
  std::array<double, 128> prev{};
  double prev_bound = 0;
  for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
    BitWriter w;
    w.put(blocks[b].initial, 6);
    for (int d : blocks[b].deltas) w.put(d, 5);
    const auto values = band_values(w.bytes.data());
    const auto bits = nelly_allocate_bits(values);
    for (int half = 0; half < 2; ++half) {
      w.pos = half == 0 ? 116 : 314;
      std::array<double, 128> coef{};
      double magnitude = 0;
      sound.noise_per_half.push_back(0);
      for (int i = 0; i < NELLY_BUCKETS; ++i) {
        const double gain = std::exp2(values[i] / 2048.0);
        if (bits[i] == 0) {
          coef[i] = noise.next() * gain;
          ++sound.noise_per_half.back();
          const double flip = 2 * std::abs(coef[i]) * peak_weight_in_own_half(i) / 32768;
          sound.smallest_flip = std::min(sound.smallest_flip, flip);
        } else {
          const bool highest = takes_highest_code(b, half, i);
          w.put(highest ? (1u << bits[i]) - 1 : 0, bits[i]);
          coef[i] = (highest ? HIGHEST_CODE : LOWEST_CODE)[bits[i]] * gain;
        }
        magnitude += std::abs(coef[i]);
      }
      const std::array<double, 256> out = direct_imdct(coef);
      const double bound = 1e-6 * magnitude / 8 / 32768;
      for (int l = 0; l < 128; ++l) {
        sound.samples.push_back((prev[l] + out[l]) / 32768);
        sound.tolerance.push_back(prev_bound + bound);
        prev[l] = out[l + 128];
      }
      prev_bound = bound;
    }
    sound.data.insert(sound.data.end(), w.bytes.begin(), w.bytes.end());
  }
  return sound;
}

TEST(NellymoserDecoder, ZeroBitCoefficientsTakeNoiseFromOneGeneratorForTheWholeSound) {
  // Weak bands get no bits: the top of the spectrum after a drop, two dips, and the bottom of
  // a rising spectrum. Their gains are far from 1, so noise left unscaled shows.
  const Gains blocks[] = {
      {50, {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 1, 7, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17}},
      {30, {4, 27, 17, 17, 17, 17, 17, 17, 17, 17, 17, 2, 29, 17, 17, 17, 17, 17, 17, 17, 17, 17}},
      {5, {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18}},
  };
  const NoisySound sound = noisy_sound(blocks);
  ASSERT_EQ(sound.noise_per_half.size(), 2 * std::size(blocks));
  for (int draws : sound.noise_per_half) {
    ASSERT_GT(draws, 0);
    ASSERT_LT(draws, NELLY_BUCKETS);
  }
  const double loosest = *std::max_element(sound.tolerance.begin(), sound.tolerance.end());
  ASSERT_LT(loosest, sound.smallest_flip / 10) << "one noise sign flipped would pass";

  // The second decode starts the generator afresh, so it must give the same samples.
  for (int decode = 0; decode < 2; ++decode) {
    SCOPED_TRACE(testing::Message() << "decode " << decode);
    const std::vector<float> ours = decode_nellymoser(sound.data);
    ASSERT_EQ(ours.size(), sound.samples.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_NEAR(ours[i], sound.samples[i], sound.tolerance[i])
          << "block " << i / 256 << ", half " << i / 128 % 2 << ", sample " << i % 128;
    }
  }
}

TEST(NellymoserTransform, TableIsSharedAndHoldsTheWindowedTransform) {
  std::vector<const float*> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&seen, t] { seen[t] = nelly_imdct_table().data(); });
  }
  for (std::thread& t : threads) t.join();
  for (const float* p : seen) EXPECT_EQ(p, nelly_imdct_table().data());

  const auto table = nelly_imdct_table();
  const double pi = 3.14159265358979323846;
  for (const auto& [n, k] : {std::pair{0, 0}, {255, 127}, {17, 3}, {128, 64}, {200, 126}}) {
    const double a = std::sin((n + 0.5) / 256 * pi) / 8;
    const double expected = std::cos((k + 0.5) * (n + 64.5) * pi / 128) * a;
    EXPECT_NEAR(table[k * 256 + n], expected, 1e-7) << n << ", " << k;
  }
}

TEST(NellymoserTransform, FastTransformEqualsTheDirectSumsOverTheTable) {
  // Impulses reach every column, sign patterns stress the butterflies, and gains over 15
  // octaves show the rounding stays relative to the largest term.
  const std::vector<uint8_t> noise = test::xorshift_bytes(5, 2 * 128);
  auto make = [&](auto value) {
    std::array<float, 128> c{};
    for (int k = 0; k < 128; ++k) c[k] = value(k);
    return c;
  };
  const std::array<float, 128> inputs[] = {
      make([](int k) { return k == 0 ? 1.0f : 0.0f; }),
      make([](int k) { return k == 63 ? -3.5f : 0.0f; }),
      make([](int k) { return k == 123 ? 20000.0f : 0.0f; }),
      make([](int k) { return k == 127 ? 1.0f : 0.0f; }),
      make([](int) { return 1.0f; }),
      make([](int k) { return k % 2 ? -1.0f : 1.0f; }),
      make([](int k) { return k % 3 == 1 ? 0.25f : -0.5f; }),
      make([&](int k) { return (noise[k] / 127.5f - 1.0f) * std::exp2(noise[128 + k] % 16); }),
  };
  // The rounding of a fast transform is relative to the sum of the magnitudes of the
  // coefficients times the window, not to each output: a misplaced twiddle is off by the
  // whole of that.
  const auto table = nelly_imdct_table();
  const double pi = 3.14159265358979323846;
  for (size_t t = 0; t < std::size(inputs); ++t) {
    const std::array<float, 128>& coef = inputs[t];
    double total = 0;
    for (float c : coef) total += std::abs(c);
    std::array<float, 256> out{};
    nelly_inverse_transform(coef, out);
    for (int n = 0; n < 256; ++n) {
      double direct = 0;
      for (int k = 0; k < 128; ++k) direct += double{table[k * 256 + n]} * coef[k];
      const double window = std::sin((n + 0.5) / 256 * pi) / 8;
      ASSERT_NEAR(out[n], direct, 1e-6 * window * total) << "input " << t << ", n " << n;
    }
  }
}

}  // namespace
}  // namespace velmora
