#pragma once
// Decoder for Nellymoser sound data: 64-byte blocks, each giving 256 mono samples.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

inline constexpr int NELLY_BLOCK_BYTES = 64;
inline constexpr int NELLY_BLOCK_SAMPLES = 256;
inline constexpr int NELLY_BUCKETS = 124;  // coded coefficients per half block
inline constexpr int NELLY_BITS_PER_HALF = 198;

// Decodes every whole block (a shorter tail is dropped) into mono samples. The noise state
// and the overlap buffer start afresh for each call, so equal data gives equal samples.
std::vector<float> decode_nellymoser(std::span<const uint8_t> data);

// Bit counts (0 to 6) for the 124 coefficients from their band gain values. The counts add up
// to at most 198.
std::array<uint8_t, NELLY_BUCKETS> nelly_allocate_bits(
    const std::array<float, NELLY_BUCKETS>& values);

// The windowed inverse transform of one half block, out[n] = sum over k of T(n, k) * coef[k]
// below, computed through a fast transform: equal to the direct sums within float rounding.
void nelly_inverse_transform(std::span<const float, 128> coef, std::span<float, 256> out);

// The inverse transform with its sine window, T(n, k) for output sample n (0 to 255) and
// coefficient k (0 to 127), stored coefficient by coefficient: T(n, k) is at k * 256 + n.
// The direct form that nelly_inverse_transform equals; the decoder does not need it. Built
// once per process, on first use, thread-safe.
std::span<const float, 256 * 128> nelly_imdct_table();

}  // namespace velmora
