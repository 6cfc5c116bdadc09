/*
 * Decodes SWF ADPCM sound into floats in -1..1. The first two bits give a code size of 2 to 5
 * bits; packets follow, each with a 16-bit start sample and 6-bit step index per channel, then
 * 4095 codes per channel, interleaved. decode_adpcm sizes the output and picks a template instance
 * by code size. decode_packets reads through MsbBitReader, and decode_code turns each code into
 * the next sample while updating that channel's ChannelState. Stereo output alternates left and
 * right, and a cut-short packet is decoded as far as whole codes reach.
 */
#include "audio/adpcm.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace velmora {
namespace {

// Indexed by ChannelState::index, which decode_code clamps to 0..88, so every lookup stays within
// the 89 entries.
constexpr int32_t STEP_TABLE[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index adjustments by code size, indexed by the code's magnitude bits.
constexpr int32_t ADJUST_2[2] = {-1, 2};
// Each table has 2^(B-1) entries, one per value of the B-1 magnitude bits, so code &
// magnitude_mask always indexes inside it.
constexpr int32_t ADJUST_3[4] = {-1, -1, 2, 4};
constexpr int32_t ADJUST_4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int32_t ADJUST_5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};

template <unsigned B>
constexpr const int32_t* adjust_table() {
  if constexpr (B == 2) return ADJUST_2;
  if constexpr (B == 3) return ADJUST_3;
  if constexpr (B == 4) return ADJUST_4;
  return ADJUST_5;
}

constexpr float SAMPLE_SCALE = 1.0f / 32768.0f;
constexpr unsigned CODES_PER_PACKET = 4095;

// Most significant bit first, no alignment; reads of up to 32 bits.
class MsbBitReader {
 public:
  explicit MsbBitReader(std::span<const uint8_t> data) : data_(data), total_(data.size() * 8) {}

  size_t bits_left() const { return total_ - pos_; }

  // The caller has checked that n bits are left.
  uint32_t read(unsigned n) {
    const size_t byte = pos_ >> 3;
    uint64_t word = 0;
    // Eight bytes are present, so they are loaded big-endian with the next bit at the top; near
    // the end, the loop pads missing bytes with zeros instead.
    if (byte + 8 <= data_.size()) {
      std::memcpy(&word, data_.data() + byte, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      for (size_t i = 0; i < 8; ++i) {
        word <<= 8;
        if (byte + i < data_.size()) word |= data_[byte + i];
      }
    }
    // Dropping the bits already used in the first byte leaves at least 57 valid bits, enough for n
    // up to 32. For example, pos_ = 13 and n = 4 load from byte 1, shift left by 5 and keep the
    // top 4 bits.
    word <<= (pos_ & 7);
    pos_ += n;
    return static_cast<uint32_t>(word >> (64 - n));
  }

 private:
  std::span<const uint8_t> data_;
  size_t total_ = 0;
  size_t pos_ = 0;
};

struct ChannelState {
  int32_t sample = 0;
  int32_t index = 0;
};

template <unsigned B>
inline float decode_code(uint32_t code, ChannelState& ch) {
  constexpr uint32_t sign_bit = 1u << (B - 1);
  constexpr uint32_t magnitude_mask = sign_bit - 1;
  const int32_t step = STEP_TABLE[ch.index];
  // Example with B = 4, index 0 (step 7) and code 0b0101: delta starts at 7 >> 3 = 0. Magnitude
  // bit 2 adds 7 and bit 0 adds 7 >> 2 = 1, giving +8, and the index moves by ADJUST_4[5] = 4.
  int32_t delta = step >> (B - 1);
  // Masks rather than branches: the code bits are as good as random.
  for (unsigned j = 0; j + 1 < B; ++j) {
    const int32_t bit = static_cast<int32_t>((code >> (B - 2 - j)) & 1u);
    delta += (step >> j) & -bit;
  }
  // negative is 0 or -1, and (delta ^ -1) + 1 is -delta, so a set sign bit flips the sign without
  // a branch.
  const int32_t negative = -static_cast<int32_t>(code >> (B - 1));
  delta = (delta ^ negative) - negative;
  ch.sample = std::clamp(ch.sample + delta, -32768, 32767);
  ch.index = std::clamp(ch.index + adjust_table<B>()[code & magnitude_mask], 0, 88);
  return static_cast<float>(ch.sample) * SAMPLE_SCALE;
}

// Appends every complete field to out[n...]; returns the new count.
template <unsigned B, unsigned C>
size_t decode_packets(MsbBitReader& bits, float* out, size_t n) {
  constexpr size_t packet_code_bits = size_t{CODES_PER_PACKET} * C * B;
  ChannelState state[C];
  for (;;) {
    for (unsigned c = 0; c < C; ++c) {
      // A header needs 22 bits; with fewer left the decode ends here, even between the two
      // channels of a stereo header.
      if (bits.bits_left() < 22) return n;
      state[c].sample = static_cast<int16_t>(bits.read(16));
      state[c].index = static_cast<int32_t>(bits.read(6));
      out[n++] = static_cast<float>(state[c].sample) * SAMPLE_SCALE;
    }
    // A whole packet fits, so its codes are read with no per-code check.
    if (bits.bits_left() >= packet_code_bits) {
      for (unsigned i = 0; i < CODES_PER_PACKET; ++i) {
        for (unsigned c = 0; c < C; ++c) out[n++] = decode_code<B>(bits.read(B), state[c]);
      }
    } else {
      for (unsigned i = 0; i < CODES_PER_PACKET; ++i) {
        for (unsigned c = 0; c < C; ++c) {
          if (bits.bits_left() < B) return n;
          out[n++] = decode_code<B>(bits.read(B), state[c]);
        }
      }
    }
  }
}

template <unsigned B>
size_t decode_with_size(MsbBitReader& bits, bool stereo, float* out) {
  return stereo ? decode_packets<B, 2>(bits, out, 0) : decode_packets<B, 1>(bits, out, 0);
}

}  // namespace

std::optional<std::vector<float>> decode_adpcm(std::span<const uint8_t> data, bool stereo) {
  if (data.empty()) return std::nullopt;
  MsbBitReader bits(data);
  const unsigned code_bits = bits.read(2) + 2;
  // Every sample takes at least code_bits bits (a header sample takes 22), which bounds the
  // output before decoding.
  std::vector<float> samples(bits.bits_left() / code_bits);
  // For 10 bytes, 78 bits remain after the size field, so with 4-bit codes the buffer holds 19
  // samples.
  size_t count = 0;
  switch (code_bits) {
    case 2:
      count = decode_with_size<2>(bits, stereo, samples.data());
      break;
    case 3:
      count = decode_with_size<3>(bits, stereo, samples.data());
      break;
    case 4:
      count = decode_with_size<4>(bits, stereo, samples.data());
      break;
    default:
      count = decode_with_size<5>(bits, stereo, samples.data());
      break;
  }
  // Trims to the samples written; input too short for any header gives an empty vector rather than
  // nullopt.
  samples.resize(count);
  return samples;
}

}  // namespace velmora
