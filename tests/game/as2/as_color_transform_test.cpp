/*
 * Checks how a slot's float colour transform becomes the eight optional values of
 * AsColorTransform. Each multiplier is read back as a percent in steps of 1/256 of a percent, and
 * each offset as a whole number on a 0 to 255 scale.
 */
#include "game/as2/as_color_transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "support/game_fixture.h"

namespace velmora {
namespace {

// Flattens in ra, rb, ga, gb, ba, bb, aa, ab order. An absent component fails the expectation and
// reads as -1, so the comparison that follows fails too.
std::vector<double> values_of(const AsColorTransform& t) {
  std::vector<double> values;
  for (const std::optional<double>& v : {t.ra, t.rb, t.ga, t.gb, t.ba, t.bb, t.aa, t.ab}) {
    EXPECT_TRUE(v);
    values.push_back(v.value_or(-1));
  }
  return values;
}

TEST(ColorReadback, MultipliersInSteps1Over256OfAPercentAndWholeOffsets) {
  struct Case {
    std::string name;
    ColorTransform transform;
    std::vector<double> expected;  // ra, rb, ga, gb, ba, bb, aa, ab
  };
  const std::vector<Case> cases{
      {"identity", IDENTITY_COLOR_TRANSFORM, {100, 0, 100, 0, 100, 0, 100, 0}},
      {"blue", ColorTransform{{0, 0, 0, 1}, {0, 0, 1, 0}}, {0, 0, 0, 0, 0, 255, 100, 0}},
      // 1/3 x 255 = 85; 0.5 x 25600 = 12800 exactly.
      {"grey half",
       ColorTransform{{0.5f, 0.5f, 0.5f, 0.5f}, {1.0f / 3, 1.0f / 3, 1.0f / 3, 0}},
       {50, 85, 50, 85, 50, 85, 50, 0}},
      // 0.123 x 25600 = 3148.8 rounds to 3149; 0.3 x 255 = 76.5 rounds away from zero.
      {"rounded",
       ColorTransform{{0.123f, 1, 1, 1}, {0.3f, -0.3f, 0.002f, 0}},
       {3149.0 / 256, 77, 100, -77, 100, 1, 100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> got = values_of(as_color_transform(c.transform));
    ASSERT_EQ(got.size(), c.expected.size());
    // The streamed index names the component that differs, since 3149/256 and the offsets are easy
    // to confuse.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << i;
  }
}

TEST(ColorReadback, AVacantSlotReadsAsTheIdentity) {
  GameState game = test::game_state(test::game_movie());
  const std::vector<double> identity{100, 0, 100, 0, 100, 0, 100, 0};
  // Id 9999 lies past the slab, so the read falls back to the identity.
  EXPECT_EQ(values_of(read_color_transform(game.display_list.slots, 9999)), identity);
  // 0.25 x 25600 = 6400 steps, and 6400 / 256 reads back as exactly 25 percent.
  game.display_list.slots[game.display_list.root]->color_transform.mult.r = 0.25f;
  EXPECT_EQ(values_of(read_color_transform(game.display_list.slots, game.display_list.root))[0],
            25);
}

}  // namespace
}  // namespace velmora
