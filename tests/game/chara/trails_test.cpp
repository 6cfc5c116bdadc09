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

void put(std::vector<InstanceSlot>& slots, InstanceId clip, double x, double y) {
  set_x(slots, clip, x);
  set_y(slots, clip, y);
}

// How far apart two rotations are, in degrees, whatever whole turns lie between them.
double turn_gap(double a, double b) {
  return std::remainder(a - b, 360);
}

TEST(FieldTrails, VornCatchFollowsItsTable) {
  struct Case {
    double c;
    double x;
    double y;
    double rotation;
  };
  // vorn1_mc starts at (6, 0), turned to 33 degrees; "-" in the table leaves it alone. At 29 it is
  // 6/11 of the way round its circle, turned by as much.
  const std::vector<Case> cases{{12, 400, 0, 33},
                                {23, 6, -125, 33},
                                {29, 467.597, -210.823, 196.3636},
                                {34, 575, 0, 360},
                                {35, 6, 0, 33}};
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
    EXPECT_NEAR(turn_gap(f.rotation(first), c.rotation), 0, 1e-3);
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

TEST(FieldTrails, LiskCatchFollowsItsTable) {
  struct Case {
    double c;
    double x;
    double y;
    double xscale;
  };
  // lisk1_mc starts at (13, 5) with an x scale of 60; "-" in the table leaves it alone.
  const std::vector<Case> cases{
      {7, 13, -225, -100}, {18, 13, -250, 60}, {27, 150, -87.5, -100}, {32, 13, 5, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    FieldFixture f;
    const InstanceId lisk = f.character("lisk_mc");
    const InstanceId first = f.child(lisk, "lisk1_mc");
    std::vector<InstanceSlot>& slots = f.game.display_list.slots;
    put(slots, first, 13, 5);
    set_xscale(slots, first, 60);
    f.record("lisk_mc").anim_counter = c.c;
    EXPECT_FALSE(lisk_catch_tick(f.game, lisk));
    EXPECT_NEAR(f.x(first), c.x, 0.051);
    EXPECT_NEAR(f.y(first), c.y, 0.051);
    EXPECT_NEAR(scale_rotation_of(slots, first).xscale, c.xscale, 1e-6);
    // The second clip took the first one's place and scale from before the move.
    const InstanceId second = f.child(lisk, "lisk2_mc");
    EXPECT_EQ(f.x(second), 13);
    EXPECT_NEAR(scale_rotation_of(slots, second).xscale, 60, 1e-6);
  }
}

// Both combo trails: the leader's arc over the first 40 ticks and the follower's table from the
// sixth. Before each tick vorn1_mc is at (7, 3), turned to 33 degrees, and lisk1_mc at (13, 5);
// "-" in a table leaves the clip there.
struct ComboRow {
  double c;
  double vorn_x, vorn_y, vorn_rotation;
  double lisk_x, lisk_y;
};

void check_combo(bool (*tick)(GameState&, InstanceId), bool vorn_chain_turns,
                 const std::vector<ComboRow>& rows) {
  for (const ComboRow& row : rows) {
    SCOPED_TRACE(row.c);
    FieldFixture f;
    const InstanceId who = f.character("vorn_mc");
    std::vector<InstanceSlot>& slots = f.game.display_list.slots;
    const InstanceId vorn1 = f.child(who, "vorn1_mc");
    const InstanceId lisk1 = f.child(who, "lisk1_mc");
    put(slots, vorn1, 7, 3);
    set_rotation(slots, vorn1, 33);
    put(slots, lisk1, 13, 5);
    f.record("vorn_mc").anim_counter = row.c;
    EXPECT_FALSE(tick(f.game, who));
    EXPECT_NEAR(f.x(vorn1), row.vorn_x, 0.051);
    EXPECT_NEAR(f.y(vorn1), row.vorn_y, 0.051);
    EXPECT_NEAR(turn_gap(f.rotation(vorn1), row.vorn_rotation), 0, 1e-6);
    EXPECT_NEAR(f.x(lisk1), row.lisk_x, 0.051);
    EXPECT_NEAR(f.y(lisk1), row.lisk_y, 0.051);
    EXPECT_EQ(f.record("vorn_mc").anim_counter, row.c + 1);
    // Both second clips took their leaders' places from before the move; the vorn chain takes
    // the rotation only in the lisk-led combo.
    const InstanceId vorn2 = f.child(who, "vorn2_mc");
    const InstanceId lisk2 = f.child(who, "lisk2_mc");
    EXPECT_EQ(f.x(vorn2), 7);
    EXPECT_EQ(f.y(vorn2), 3);
    EXPECT_EQ(f.x(lisk2), 13);
    EXPECT_EQ(f.y(lisk2), 5);
    EXPECT_EQ(f.rotation(vorn2), vorn_chain_turns ? 33 : 0);
  }
}

TEST(FieldTrails, VornLedComboFollowsItsTable) {
  check_combo(&vorn_lisk_combo_tick, false,
              {
                  {4, 35, -63, 33, 13, 5},
                  {11, 96.25, -139.5625, 33, -204.545, -68.182},
                  {21, 183.75, -174.5625, 33, 137.5, -137.5},
                  {30, 262.5, -131.25, 33, 316.667, -288.889},
                  {45, 7, 3, 33, 415.476, -217.687},
                  {56, 7, 3, 33, 13, 5},
              });
}

TEST(FieldTrails, LiskLedComboFollowsItsTable) {
  // At 19 vorn1_mc is a quarter of the way through its turn and round its circle: from
  // (68.75, -68.75) the circle takes it to (-31.25, -118.75).
  check_combo(&lisk_vorn_combo_tick, true,
              {
                  {3, 7, 3, 33, 15, -76.3125},
                  {11, -218.182, -81.818, 33, 55, -219.3125},
                  {19, -31.25, -118.75, 90, 95, -274.3125},
                  {30, 316.667, -288.889, 33, 150, -206.25},
                  {45, 425, -225, 33, 13, 5},
                  {57, 7, 3, 33, 13, 5},
              });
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
