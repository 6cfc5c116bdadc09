#include "game/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmora {
namespace {

TEST(GameRandomSeed, IsAPureFunctionOfTheFileTime) {
  struct Case {
    int64_t file_time;
    uint64_t state;
  };
  const Case cases[] = {
      {UNIX_EPOCH_FILE_TIME, 1},
      {UNIX_EPOCH_FILE_TIME + 1, 101},
      {UNIX_EPOCH_FILE_TIME - 1, 0x9E3779B97F4A7C15},
      {INT64_MIN, 0x9E3779B97F4A7C15},
      // 2^62 units are 2^62 * 100 nanoseconds, a multiple of 2^64: the count wraps to 0.
      {UNIX_EPOCH_FILE_TIME + (int64_t{1} << 62), 1},
      {UNIX_EPOCH_FILE_TIME + (int64_t{1} << 62) + 3, 301},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(random_seed_from_file_time(c.file_time), c.state) << c.file_time;
  }
  // The latest file time still gives an odd state, whatever it wraps to.
  EXPECT_EQ(random_seed_from_file_time(INT64_MAX) % 2, 1u);
}

TEST(GameRandom, StepsXorshift64AndTakesTheTop53Bits) {
  GameRandom random{1};
  // 1 -> 0x2001 -> 0x2041 -> 0x40822041 after the shifts 13, 7, 17.
  EXPECT_EQ(random.next_unit(), static_cast<double>(0x40822041u >> 11) * 0x1p-53);
  EXPECT_EQ(random.state, 0x40822041u);
  const uint64_t after_one = random.state;
  random.next_unit();
  EXPECT_NE(random.state, after_one);
}

TEST(GameRandom, ValuesStayBelowOne) {
  GameRandom random{0xFFFFFFFFFFFFFFFFu};
  for (int i = 0; i < 1000; ++i) {
    const double u = random.next_unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    ASSERT_NE(random.state, 0u);
  }
}

}  // namespace
}  // namespace velmora
