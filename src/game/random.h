#pragma once
// The game's random numbers: xorshift64 seeded once from the wall clock.
#include <cstdint>

namespace velmora {

// The 1970 epoch as a file time (100-nanosecond units since 1601).
inline constexpr int64_t UNIX_EPOCH_FILE_TIME = 116444736000000000;
// The 64-bit golden-ratio constant: the seed for clocks before 1970.
inline constexpr uint64_t GOLDEN_RATIO_SEED = 0x9E3779B97F4A7C15;

struct GameRandom {
  uint64_t state = 1;  // never 0, or the generator would stay at 0

  // One step (shifts 13, 7, 17); the new state's top 53 bits as a value in [0, 1).
  double next_unit();
};

// Nanoseconds since 1970 plus 1, modulo 2^64, so the state is odd; the golden-ratio constant
// before 1970.
uint64_t random_seed_from_file_time(int64_t file_time);

}  // namespace velmora
