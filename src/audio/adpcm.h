#pragma once
// Decoder for SWF ADPCM sound data (2 to 5 bits per code, packets of 4096 frames).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// Decodes the whole data into 32-bit float samples (sample / 32768), interleaved left, right
// when stereo. Data that ends early gives a shorter sound, possibly with an odd trailing left
// sample; only empty data fails.
std::optional<std::vector<float>> decode_adpcm(std::span<const uint8_t> data, bool stereo);

}  // namespace velmora
