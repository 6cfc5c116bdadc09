#include "game/chara/trails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/encounters.h"
#include "game/chara/field_fixture.h"
#include "game/chara/kicker_flyer.h"
#include "game/random.h"

namespace velmora {
namespace {

using test::FieldFixture;

TEST(FieldTrails, VornCatchFollowsItsTable) {
  struct Case {
    double c;
    double x;
    double y;
  };
  // vorn1_mc starts at (6, 0) in the test movie; "-" in the table leaves a coordinate alone.
  const std::vector<Case> cases{{12, 400, 0}, {23, 6, -125}, {34, 575, 0}, {35, 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    FieldFixture f;
    const InstanceId vorn = f.character("vorn_mc");
    const InstanceId first = f.child(vorn, "vorn1_mc");
    const InstanceId second = f.child(vorn, "vorn2_mc");
    set_rotation(f.game.display_list.slots, first, 33);
    const double before_x = f.x(first);
    f.record("vorn_mc").anim_counter = c.c;
    EXPECT_FALSE(vorn_catch_tick(f.game, vorn));
    EXPECT_NEAR(f.x(first), c.x, 0.051);
    EXPECT_NEAR(f.y(first), c.y, 0.051);
    // The second clip took the first one's pose from before the move.
    EXPECT_EQ(f.x(second), before_x);
    EXPECT_EQ(f.rotation(second), 33);
    EXPECT_EQ(f.record("vorn_mc").anim_counter, c.c + 1);
  }
}

TEST(FieldTrails, TheCircleKeepsTheClipAtItsStart) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId first = f.child(vorn, "vorn1_mc");
  set_x(f.game.display_list.slots, first, 100);
  set_y(f.game.display_list.slots, first, 50);
  f.record("vorn_mc").anim_counter = 17;
  circle_trail_clip(f.game, vorn, 17, 8);
  EXPECT_NEAR(f.x(first), 100, 0.051);
  EXPECT_NEAR(f.y(first), 50, 0.051);
  // A quarter turn on: t = pi/2 + the angle of (25, 75).
  f.record("vorn_mc").anim_counter = 19;
  circle_trail_clip(f.game, vorn, 17, 8);
  EXPECT_NEAR(f.x(first), 100 - 75 - 25, 0.11);
  EXPECT_NEAR(f.y(first), 50 + 25 - 75, 0.11);
}

TEST(FieldTrails, LiskCatchTurnsTheClipWithTheXScale) {
  FieldFixture f;
  const InstanceId lisk = f.character("lisk_mc");
  const InstanceId first = f.child(lisk, "lisk1_mc");
  f.record("lisk_mc").anim_counter = 7;
  lisk_catch_tick(f.game, lisk);
  EXPECT_NEAR(f.y(first), -225, 0.051);
  EXPECT_NEAR(scale_rotation_of(f.game.display_list.slots, first).xscale, -100, 1e-9);
  f.record("lisk_mc").anim_counter = 31;
  lisk_catch_tick(f.game, lisk);
  EXPECT_NEAR(f.x(first), 300, 0.051);
  EXPECT_NEAR(f.y(first), -175, 0.051);
  // The second clip took the scale of the first from the tick before.
  EXPECT_NEAR(scale_rotation_of(f.game.display_list.slots, f.child(lisk, "lisk2_mc")).xscale, -100,
              1e-9);
}

TEST(FieldTrails, AnUnsetCounterMovesNothingAndStaysUnset) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId first = f.child(vorn, "vorn1_mc");
  const double x = f.x(first);
  vorn_lisk_combo_tick(f.game, vorn);
  EXPECT_EQ(f.x(first), x);
  EXPECT_TRUE(std::isnan(f.record("vorn_mc").anim_counter));
}

TEST(FieldTrails, CurryThrowFinishesExactlyAtThirty) {
  FieldFixture f;
  const InstanceId bruhn = f.character("bruhn_mc");
  f.game.game_random.state = 777;
  GameRandom probe;
  probe.state = 777;
  const double u1 = probe.next_unit();
  const double u2 = probe.next_unit();
  const double u3 = probe.next_unit();
  const CurryThrow curry = draw_curry_throw(f.game);
  EXPECT_EQ(curry.d1, 100 * u1 + 300);
  EXPECT_EQ(curry.d2, 300 * u2 + 50);
  EXPECT_EQ(curry.d3, 100 * u3 + 100);
  f.record("bruhn_mc").anim_counter = 0;
  for (int tick = 1; tick < 30; ++tick) ASSERT_FALSE(curry_tick(f.game, bruhn, curry)) << tick;
  EXPECT_TRUE(curry_tick(f.game, bruhn, curry));
  EXPECT_EQ(f.record("bruhn_mc").anim_counter, 30);
  const InstanceId a = f.child(bruhn, "curry1a_mc");
  const InstanceId b = f.child(bruhn, "curry1b_mc");
  const InstanceId c = f.child(bruhn, "curry2_mc");
  EXPECT_NEAR(f.x(a), curry.d1, 0.051);
  EXPECT_NEAR(f.x(b), curry.d2, 0.051);
  EXPECT_NEAR(f.x(c), curry.d3, 0.051);
  EXPECT_NEAR(f.y(a), 0, 0.051);
  // 30 turns of 5, 10 and 15 degrees.
  EXPECT_NEAR(f.rotation(a), 150, 1e-9);
  EXPECT_NEAR(f.rotation(b), -60, 1e-9);
  EXPECT_NEAR(f.rotation(c), 90, 1e-9);
}

TEST(FieldTrails, PromptWaitFollowsTheAnswer) {
  struct Case {
    double answer;
    bool finished;
  };
  for (const Case& c : {Case{0, true}, Case{-1, false}, Case{1, true}}) {
    SCOPED_TRACE(c.answer);
    FieldFixture f;
    f.enter("vorn_mc", 3);  // the prompt clip appears with the block
    const InstanceId prompt = f.child(f.character("vorn_mc"), "dova_mc");
    EXPECT_EQ(f.game.chara.prompt_numbers.at(prompt), 3);
    stop_instance(f.game, prompt);
    f.flight().distance = 42;
    set_x(f.game.display_list.slots, f.kicker, 77);
    f.game.hud.prompt_answer = c.answer;
    EXPECT_EQ(prompt_wait(f.game, prompt), c.finished);
    const KickerState& kicker = f.game.chara.kicker_states.at(f.kicker);
    if (c.answer == 1) {
      EXPECT_EQ(kicker.special_number, 3);
      EXPECT_EQ(kicker.world_x, 42);
      EXPECT_EQ(kicker.screen_margin, 401.1);
      EXPECT_EQ(f.x(f.kicker), 0);
      EXPECT_EQ(f.frame_of(f.kicker), 114);  // the kicker's "special"
      EXPECT_EQ(f.frame_of(prompt), 19);
      EXPECT_TRUE(f.slot(prompt).playing);
    } else {
      EXPECT_EQ(kicker.special_number, std::nullopt);
      EXPECT_EQ(f.x(f.kicker), 77);
      EXPECT_EQ(f.frame_of(prompt), 1);
      EXPECT_EQ(f.slot(prompt).playing, c.answer == 0);
    }
  }
}

}  // namespace
}  // namespace velmora
