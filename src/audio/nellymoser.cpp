#include "audio/nellymoser.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/saturate.h"

namespace velmora {
namespace {

constexpr int BANDS = 23;
constexpr int COEFFS = 128;  // transform size; 124 to 127 are always 0
constexpr int HALF_SAMPLES = 128;
constexpr int FIRST_HALF_BIT = 116;
constexpr int SECOND_HALF_BIT = 314;

constexpr int BAND_SIZES[BANDS] = {2, 2, 2, 2, 2, 2, 2, 2,  2,  3,  3, 4,
                                   4, 5, 6, 6, 7, 8, 9, 10, 12, 14, 15};

constexpr uint16_t INITIAL_GAIN[64] = {
    3134,  5342,  6870,  7792,  8569,  9185,  9744,  10191, 10631, 11061, 11434, 11770, 12116,
    12513, 12925, 13300, 13674, 14027, 14352, 14716, 15117, 15477, 15824, 16157, 16513, 16804,
    17090, 17401, 17679, 17948, 18238, 18520, 18764, 19078, 19381, 19640, 19921, 20205, 20500,
    20813, 21162, 21465, 21794, 22137, 22453, 22756, 23067, 23350, 23636, 23926, 24227, 24521,
    24819, 25107, 25414, 25730, 26120, 26497, 26895, 27344, 27877, 28463, 29426, 31355};

constexpr int16_t GAIN_DELTA[32] = {-11725, -9420, -7910, -6801, -5948, -5233, -4599, -4039,
                                    -3507,  -3030, -2596, -2170, -1774, -1383, -1016, -660,
                                    -329,   -1,    337,   696,   1085,  1512,  1962,  2433,
                                    2968,   3569,  4314,  5279,  6622,  8154,  10076, 12975};

// A b-bit code v reads entry 2^b - 1 + v.
constexpr float DEQUANTISATION[127] = {
    0.0f,       -0.847256f, 0.722471f,  -1.524748f, -0.453148f, 0.375361f,  1.47179f,   -1.982258f,
    -1.192938f, -0.582937f, -0.069378f, 0.390957f,  0.90692f,   1.486274f,  2.221541f,  -2.388787f,
    -1.806754f, -1.410542f, -1.077361f, -0.799501f, -0.555811f, -0.333402f, -0.132449f, 0.056802f,
    0.254877f,  0.477355f,  0.738685f,  1.044306f,  1.395446f,  1.809875f,  2.391876f,  -2.389383f,
    -1.988468f, -1.751404f, -1.564312f, -1.392213f, -1.216465f, -1.04695f,  -0.89051f,  -0.764558f,
    -0.645458f, -0.525928f, -0.405955f, -0.302972f, -0.20969f,  -0.123987f, -0.047923f, 0.025773f,
    0.100134f,  0.173718f,  0.258554f,  0.35229f,   0.456988f,  0.576775f,  0.700316f,  0.842552f,
    1.009388f,  1.182135f,  1.353456f,  1.532082f,  1.733262f,  1.972235f,  2.397814f,  -2.575631f,
    -2.057332f, -1.898492f, -1.772781f, -1.66626f,  -1.574218f, -1.499332f, -1.431664f, -1.365228f,
    -1.300099f, -1.228093f, -1.158858f, -1.092125f, -1.013574f, -0.920285f, -0.828705f, -0.737489f,
    -0.644776f, -0.559094f, -0.485714f, -0.411032f, -0.34597f,  -0.285116f, -0.234162f, -0.187058f,
    -0.14425f,  -0.110717f, -0.073968f, -0.036561f, -0.007329f, 0.020361f,  0.047904f,  0.075197f,
    0.0981f,    0.122039f,  0.1459f,    0.169435f,  0.197046f,  0.225243f,  0.255687f,  0.28701f,
    0.31971f,   0.352583f,  0.388907f,  0.433492f,  0.476946f,  0.520482f,  0.564453f,  0.612204f,
    0.668593f,  0.734165f,  0.803216f,  0.878404f,  0.956621f,  1.039707f,  1.129377f,  1.221116f,
    1.308028f,  1.40248f,   1.505682f,  1.622773f,  1.772496f,  1.943088f,  2.290393f};

constexpr float NOISE = 0.70710677f;
constexpr uint32_t NOISE_SEED = 0x2545F491u;

// The bit search is defined on 32-bit two's complement values: sums and shifts wrap, shifts
// of negative values are arithmetic. These helpers keep that explicit and free of undefined
// behaviour; a negative shift count shifts the other way.
int32_t as_signed(uint32_t v) {
  return static_cast<int32_t>(v);
}
uint32_t as_unsigned(int32_t v) {
  return static_cast<uint32_t>(v);
}
int32_t wrap_add(int32_t a, int32_t b) {
  return as_signed(as_unsigned(a) + as_unsigned(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
  return as_signed(as_unsigned(a) - as_unsigned(b));
}
int32_t wrap_mul(int32_t a, int32_t b) {
  return as_signed(as_unsigned(a) * as_unsigned(b));
}
int32_t shift_right(int32_t v, int n);
int32_t shift_left(int32_t v, int n) {
  if (n < 0) return shift_right(v, -n);
  if (n >= 32) return 0;
  return as_signed(as_unsigned(v) << n);
}
int32_t shift_right(int32_t v, int n) {
  if (n < 0) return shift_left(v, -n);
  if (n >= 32) return v < 0 ? -1 : 0;
  return v >> n;  // arithmetic for negative values (C++20)
}
int32_t low16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(as_unsigned(v)));
}
uint32_t magnitude(int32_t v) {
  return v < 0 ? 0u - as_unsigned(v) : as_unsigned(v);
}

// Coefficients that share a gain value share their bit count, so the search works on runs of
// equal values, one run per band in a block, and spreads the counts over the coefficients
// only once it has chosen the offset.
constexpr int RUN_LANES = 8;

struct Runs {
  // Runs past size have a count of 0, so that the sums can take the lanes eight at a time.
  int32_t s[NELLY_BUCKETS + RUN_LANES - NELLY_BUCKETS % RUN_LANES] = {};
  int32_t count[NELLY_BUCKETS + RUN_LANES - NELLY_BUCKETS % RUN_LANES] = {};
  int size = 0;
};

int32_t clamp_bits(int32_t q) {
  return q < 0 ? 0 : (q > 6 ? 6 : q);
}

int32_t bit_count(int32_t s, int32_t off, int sh) {
  return clamp_bits(shift_right(wrap_add(shift_right(wrap_sub(s, off), sh), 1), 1));
}

// The sum of the bit counts for one offset.
int sum_for(const Runs& runs, int32_t off, int s0) {
  const int sh = s0 - 1;
  int sum = 0;
  if (sh >= 1 && sh <= 31) {
    // The common case: after a shift of at least one bit the + 1 cannot overflow.
    for (int r = 0; r < runs.size; r += RUN_LANES) {
      for (int j = r; j < r + RUN_LANES; ++j) {
        sum += clamp_bits(((wrap_sub(runs.s[j], off) >> sh) + 1) >> 1) * runs.count[j];
      }
    }
    return sum;
  }
  for (int r = 0; r < runs.size; ++r) sum += bit_count(runs.s[r], off, sh) * runs.count[r];
  return sum;
}

std::array<uint8_t, NELLY_BUCKETS> bits_for(const Runs& runs, int32_t off, int s0) {
  std::array<uint8_t, NELLY_BUCKETS> bits{};
  int i = 0;
  for (int r = 0; r < runs.size; ++r) {
    const auto q = static_cast<uint8_t>(bit_count(runs.s[r], off, s0 - 1));
    for (int j = 0; j < runs.count[r]; ++j) bits[i++] = q;
  }
  return bits;
}

struct Side {
  int32_t off = 0;
  int sum = 0;
};

std::unique_ptr<float[]> build_imdct_table() {
  auto table = std::make_unique<float[]>(256 * COEFFS);
  constexpr double pi = 3.14159265358979323846;
  for (int n = 0; n < 256; ++n) {
    const double a = std::sin(((n + 0.5) * 0.00390625) * pi) * 0.125;
    const double w = ((n + 0.5) + 64) * 0.02454369260617026;
    for (int k = 0; k < COEFFS; ++k) {
      table[k * 256 + n] = static_cast<float>(std::cos((k + 0.5) * w) * a);
    }
  }
  return table;
}

// Least significant bit first within a 64-byte block; positions past the block read as 0.
struct BlockBits {
  uint8_t bytes[NELLY_BLOCK_BYTES + 8] = {};

  uint32_t read(int pos, int n) const {
    uint64_t word;
    std::memcpy(&word, bytes + (pos >> 3), sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return static_cast<uint32_t>(word >> (pos & 7)) & ((1u << n) - 1);
  }
};

// The transform through a DCT-IV of 128 points, itself a 64-point complex FFT between two
// twiddles: u(m) = sum over k of coef[k] * cos(pi / 128 * (m + 0.5) * (k + 0.5)), from which
// the 256 outputs follow by symmetry, each times its window value.
constexpr int FFT_POINTS = COEFFS / 2;

struct TransformTables {
  float pre_re[FFT_POINTS] = {};  // exp(-i pi j / 128)
  float pre_im[FFT_POINTS] = {};
  float post_re[FFT_POINTS] = {};  // exp(-i pi (4p + 1) / 512)
  float post_im[FFT_POINTS] = {};
  float twiddle_re[FFT_POINTS] = {};  // exp(-i pi t / h) at h + t, for each butterfly span h
  float twiddle_im[FFT_POINTS] = {};
  uint8_t bit_reversed[FFT_POINTS] = {};
  float window[256] = {};  // a(n), the sine window with the scale of 1/8
};

TransformTables build_transform_tables() {
  constexpr double pi = 3.14159265358979323846;
  TransformTables t;
  for (int j = 0; j < FFT_POINTS; ++j) {
    const double pre = -pi * j / COEFFS;
    const double post = -pi * (4 * j + 1) / (4 * COEFFS);
    t.pre_re[j] = static_cast<float>(std::cos(pre));
    t.pre_im[j] = static_cast<float>(std::sin(pre));
    t.post_re[j] = static_cast<float>(std::cos(post));
    t.post_im[j] = static_cast<float>(std::sin(post));
    int r = 0;
    for (int bit = 1, rbit = FFT_POINTS / 2; bit < FFT_POINTS; bit <<= 1, rbit >>= 1) {
      if (j & bit) r |= rbit;
    }
    t.bit_reversed[j] = static_cast<uint8_t>(r);
  }
  for (int h = 1; h < FFT_POINTS; h <<= 1) {
    for (int i = 0; i < h; ++i) {
      t.twiddle_re[h + i] = static_cast<float>(std::cos(-pi * i / h));
      t.twiddle_im[h + i] = static_cast<float>(std::sin(-pi * i / h));
    }
  }
  for (int n = 0; n < 256; ++n) {
    t.window[n] = static_cast<float>(std::sin(((n + 0.5) * 0.00390625) * pi) * 0.125);
  }
  return t;
}

const TransformTables& transform_tables() {
  static const TransformTables tables = build_transform_tables();  // one-time, thread-safe
  return tables;
}

// One radix-2 pass over butterflies of span H; a span fixed at compile time lets the
// compiler run the butterflies of a group side by side.
template <int H>
void butterflies(const TransformTables& t, float* re, float* im) {
  const float* wr = t.twiddle_re + H;
  const float* wi = t.twiddle_im + H;
  for (int g = 0; g < FFT_POINTS; g += 2 * H) {
    float* __restrict ar = re + g;
    float* __restrict ai = im + g;
    float* __restrict br = re + g + H;
    float* __restrict bi = im + g + H;
    for (int i = 0; i < H; ++i) {
      const float xr = br[i] * wr[i] - bi[i] * wi[i];
      const float xi = br[i] * wi[i] + bi[i] * wr[i];
      br[i] = ar[i] - xr;
      bi[i] = ai[i] - xi;
      ar[i] += xr;
      ai[i] += xi;
    }
  }
}

void fast_transform(const TransformTables& t, const float* __restrict coef, float* __restrict out) {
  // Even coefficients as real parts, odd ones from the top as imaginary parts, pre-twiddled
  // into bit-reversed order.
  float re[FFT_POINTS];
  float im[FFT_POINTS];
  for (int j = 0; j < FFT_POINTS; ++j) {
    const float zr = coef[2 * j];
    const float zi = coef[COEFFS - 1 - 2 * j];
    const int r = t.bit_reversed[j];
    re[r] = zr * t.pre_re[j] - zi * t.pre_im[j];
    im[r] = zr * t.pre_im[j] + zi * t.pre_re[j];
  }
  // The twiddles of the first two spans are 1 and -i: additions only.
  for (int a = 0; a < FFT_POINTS; a += 4) {
    const float r0 = re[a] + re[a + 1], i0 = im[a] + im[a + 1];
    const float r1 = re[a] - re[a + 1], i1 = im[a] - im[a + 1];
    const float r2 = re[a + 2] + re[a + 3], i2 = im[a + 2] + im[a + 3];
    const float r3 = re[a + 2] - re[a + 3], i3 = im[a + 2] - im[a + 3];
    re[a] = r0 + r2;
    im[a] = i0 + i2;
    re[a + 2] = r0 - r2;
    im[a + 2] = i0 - i2;
    re[a + 1] = r1 + i3;  // (r3 + i i3) times -i is i3 - i r3
    im[a + 1] = i1 - r3;
    re[a + 3] = r1 - i3;
    im[a + 3] = i1 + r3;
  }
  butterflies<4>(t, re, im);
  butterflies<8>(t, re, im);
  butterflies<16>(t, re, im);
  butterflies<32>(t, re, im);
  float u[COEFFS];
  for (int p = 0; p < FFT_POINTS; ++p) {
    u[2 * p] = re[p] * t.post_re[p] - im[p] * t.post_im[p];
    u[COEFFS - 1 - 2 * p] = -(re[p] * t.post_im[p] + im[p] * t.post_re[p]);
  }
  // y(n) = u(n + 64) for n below 64, -u(191 - n) up to 191, -u(n - 192) after.
  for (int n = 0; n < 64; ++n) out[n] = u[n + 64] * t.window[n];
  for (int n = 64; n < 192; ++n) out[n] = -u[191 - n] * t.window[n];
  for (int n = 192; n < 256; ++n) out[n] = -u[n - 192] * t.window[n];
}

// The allocation for runs of equal values: count[r] coefficients (adding up to 124) have
// value[r].
std::array<uint8_t, NELLY_BUCKETS> allocate_runs(const float* value, const int* count, int size) {
  Runs runs;
  runs.size = size;
  std::array<int32_t, NELLY_BUCKETS> ival{};
  int32_t m = 0;
  for (int r = 0; r < size; ++r) {
    ival[r] = saturate_cast<int32_t>(value[r]);
    runs.count[r] = count[r];
    if (ival[r] > m) m = ival[r];
  }
  const int shift = m == 0 ? 15 : std::countl_zero(as_unsigned(m)) - 17;

  int32_t total = 0;
  for (int r = 0; r < size; ++r) {
    const int32_t x = low16(shift > 0 ? shift_left(ival[r], shift) : shift_right(ival[r], -shift));
    runs.s[r] = low16(shift_right(3 * x, 2));
    total = wrap_add(total, wrap_mul(runs.s[r], count[r]));
  }
  const int s0 = shift + 11;
  const int32_t t = wrap_sub(total, shift_left(198, s0));

  int32_t off = 0;
  if (t != 0) {
    const int c = std::countl_zero(magnitude(t));
    const int32_t u = shift_right(shift_left(t, c - 1), 16);
    off = shift_right(wrap_mul(u, 4228), 15);
    off = c >= 13 ? shift_right(off, c - 13) : shift_left(off, 13 - c);
  }

  int sum = sum_for(runs, off, s0);
  if (sum == NELLY_BITS_PER_HALF) return bits_for(runs, off, s0);

  int32_t d = sum - NELLY_BITS_PER_HALF;
  int k = 0;
  while (magnitude(d) <= 16383) {
    d = shift_left(d, 1);
    ++k;
  }
  int32_t step = shift_right(wrap_mul(d, 4228), 15);
  const int e = shift + 7 - k;
  step = e > 0 ? shift_left(step, e) : shift_right(step, -e);

  int j = 1;
  Side prev;
  for (;;) {
    prev = {off, sum};
    off = wrap_add(off, step);
    sum = sum_for(runs, off, s0);
    if ((sum - NELLY_BITS_PER_HALF) * (prev.sum - NELLY_BITS_PER_HALF) <= 0 || j == 19) break;
    ++j;
  }

  Side too_many = sum > NELLY_BITS_PER_HALF ? Side{off, sum} : prev;
  Side too_few = sum > NELLY_BITS_PER_HALF ? prev : Side{off, sum};

  if (sum != NELLY_BITS_PER_HALF) {
    for (;;) {
      const int32_t mid = shift_right(wrap_add(too_few.off, too_many.off), 1);
      const int s_mid = sum_for(runs, mid, s0);
      if (s_mid > NELLY_BITS_PER_HALF) {
        too_many = {mid, s_mid};
      } else {
        too_few = {mid, s_mid};
      }
      if (s_mid == NELLY_BITS_PER_HALF || j == 19) break;
      ++j;
    }
  }

  const Side& chosen =
      std::abs(too_many.sum - NELLY_BITS_PER_HALF) < std::abs(too_few.sum - NELLY_BITS_PER_HALF)
          ? too_many
          : too_few;
  std::array<uint8_t, NELLY_BUCKETS> bits = bits_for(runs, chosen.off, s0);

  if (chosen.sum > NELLY_BITS_PER_HALF) {
    int running = 0;
    int i = 0;
    while (running + bits[i] < NELLY_BITS_PER_HALF) running += bits[i++];
    bits[i] = static_cast<uint8_t>(NELLY_BITS_PER_HALF - running);
    for (++i; i < NELLY_BUCKETS; ++i) bits[i] = 0;
  }
  return bits;
}

}  // namespace

void nelly_inverse_transform(std::span<const float, 128> coef, std::span<float, 256> out) {
  fast_transform(transform_tables(), coef.data(), out.data());
}

std::span<const float, 256 * 128> nelly_imdct_table() {
  static const std::unique_ptr<float[]> table = build_imdct_table();  // one-time, thread-safe
  return std::span<const float, 256 * 128>(table.get(), 256 * 128);
}

std::array<uint8_t, NELLY_BUCKETS> nelly_allocate_bits(
    const std::array<float, NELLY_BUCKETS>& values) {
  // Runs of bitwise equal values; any split into runs gives the same counts.
  float value[NELLY_BUCKETS];
  int count[NELLY_BUCKETS];
  int size = 0;
  for (int i = 0; i < NELLY_BUCKETS; ++i) {
    if (size > 0 &&
        std::bit_cast<uint32_t>(values[i]) == std::bit_cast<uint32_t>(value[size - 1])) {
      ++count[size - 1];
    } else {
      value[size] = values[i];
      count[size] = 1;
      ++size;
    }
  }
  return allocate_runs(value, count, size);
}

std::vector<float> decode_nellymoser(std::span<const uint8_t> data) {
  const size_t blocks = data.size() / NELLY_BLOCK_BYTES;
  std::vector<float> samples(blocks * NELLY_BLOCK_SAMPLES);
  if (blocks == 0) return samples;

  const TransformTables& tables = transform_tables();
  float prev[HALF_SAMPLES] = {};
  uint32_t noise = NOISE_SEED;
  float* dst = samples.data();

  for (size_t b = 0; b < blocks; ++b) {
    BlockBits block;
    std::memcpy(block.bytes, data.data() + b * NELLY_BLOCK_BYTES, NELLY_BLOCK_BYTES);

    float band_value[BANDS];
    float gain[NELLY_BUCKETS];
    float val = INITIAL_GAIN[block.read(0, 6)];
    int pos = 6;
    int coeff = 0;
    for (int band = 0; band < BANDS; ++band) {
      if (band > 0) {
        val += GAIN_DELTA[block.read(pos, 5)];
        pos += 5;
      }
      band_value[band] = val;
      const float p = std::exp2(val * 0.00048828125f);
      for (int i = 0; i < BAND_SIZES[band]; ++i) gain[coeff++] = p;
    }

    const std::array<uint8_t, NELLY_BUCKETS> bits = allocate_runs(band_value, BAND_SIZES, BANDS);

    // Both halves read their codes at the same offsets from their first bit, and take noise
    // at the same coefficients.
    int code_at[NELLY_BUCKETS];
    int noise_at[NELLY_BUCKETS];
    int noise_count = 0;
    for (int i = 0, at = 0; i < NELLY_BUCKETS; ++i) {
      code_at[i] = at;
      at += bits[i];
      if (bits[i] == 0) noise_at[noise_count++] = i;
    }

    for (int half = 0; half < 2; ++half) {
      const int first = half == 0 ? FIRST_HALF_BIT : SECOND_HALF_BIT;
      float coef[COEFFS] = {};
      // A count of 0 reads a code of 0 and the unused entry 0, replaced by noise below.
      for (int i = 0; i < NELLY_BUCKETS; ++i) {
        const uint32_t v = block.read(first + code_at[i], bits[i]);
        coef[i] = DEQUANTISATION[(1u << bits[i]) - 1 + v] * gain[i];
      }
      for (int j = 0; j < noise_count; ++j) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const int i = noise_at[j];
        coef[i] = ((noise & 1u) ? -NOISE : NOISE) * gain[i];
      }
      float out[256];
      fast_transform(tables, coef, out);
      for (int l = 0; l < HALF_SAMPLES; ++l) {
        *dst++ = (prev[l] + out[l]) * (1.0f / 32768.0f);
        prev[l] = out[l + HALF_SAMPLES];
      }
    }
  }
  return samples;
}

}  // namespace velmora
