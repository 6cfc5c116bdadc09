#pragma once
// Reading the decoder fixtures of tests/data/audio (made by make_fixtures.py with ffmpeg).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora::test {

inline std::string audio_fixture_path(const std::string& name) {
  return std::string(VELMORA_TEST_DATA_DIR) + "/audio/" + name;
}

// Empty when the file is missing.
inline std::vector<uint8_t> read_audio_fixture(const std::string& name) {
  std::ifstream file(audio_fixture_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<int16_t> read_s16le(const std::string& name) {
  const std::vector<uint8_t> bytes = read_audio_fixture(name);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}

inline std::vector<float> read_f32le(const std::string& name) {
  const std::vector<uint8_t> bytes = read_audio_fixture(name);
  std::vector<float> samples(bytes.size() / 4);
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint32_t bits = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                          uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
    std::memcpy(&samples[i], &bits, sizeof bits);
  }
  return samples;
}

// The generator make_fixtures.py uses: the low byte of the state after each xorshift32 step.
inline std::vector<uint8_t> xorshift_bytes(uint32_t seed, size_t count) {
  std::vector<uint8_t> out(count);
  uint32_t x = seed;
  for (uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

}  // namespace velmora::test
