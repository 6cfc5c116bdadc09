#include "game/random.h"

namespace velmora {

double GameRandom::next_unit() {
  uint64_t x = state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  state = x;
  return static_cast<double>(x >> 11) * 0x1p-53;
}

uint64_t random_seed_from_file_time(int64_t file_time) {
  if (file_time < UNIX_EPOCH_FILE_TIME) return GOLDEN_RATIO_SEED;
  // The difference fits in 63 bits; the product wraps on purpose.
  const uint64_t since_epoch = static_cast<uint64_t>(file_time - UNIX_EPOCH_FILE_TIME);
  return since_epoch * 100u + 1u;
}

}  // namespace velmora
