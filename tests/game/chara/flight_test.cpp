/*
 * Checks the flight of the kicked flyer one tick at a time. kick_flyer sets the launch speed, and
 * update_flight or flight_tick moves one tick: the step size, the ballistic motion, ground
 * bounces, zoom and spin, the camera, parallax, spawns, the record and the end of the run, with
 * the specials changing kicks, bounces and glides. Each case builds a fresh FlightFixture, writes
 * FlightState fields directly, runs one tick and compares state and display list against values
 * worked out from the formulas beside it. The fixed random seed and test::rest_flight give every
 * case the same start, so random draws repeat.
 */
#include "game/chara/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/display_list.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/chara/kicker_flyer.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/holder_chain.h"

namespace velmora {
namespace {

// Quiet NaN shows that a broken speed or distance does not spread into the step or the record.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The kicks here use a 45° angle, so a kick of power p adds p * SIN45 to each component; power 10
// adds about 7.071 to each.
const double SIN45 = std::sin(std::numbers::pi / 4);

// main_mc › chara_mc › garro_mc with the menu, score and speed meter in main_mc, the
// references set and every frame 1 run. The kicker is a plain stand-in without a record, so the
// flight leaves it alone unless a test gives it one.
struct FlightFixture {
  // Declaration order matters: ids is built first, game takes its movie by move, and chain then
  // uses game and the rest of ids, so these three members cannot be reordered.
  test::HolderMovie ids = test::holder_movie();
  GameState game = test::game_state(std::move(ids.movie));
  test::HolderChain chain = test::place_holder_chain(game, ids,
                                                     {.kicker = ids.chara,
                                                      .hud = {{HUD_MENU_ID, "menu_mc"},
                                                              {SCORE_DISPLAY_ID, "score_mc"},
                                                              {SPEED_METER_ID, "speed_mc"}}});
  InstanceId main = chain.main;
  InstanceId chara = chain.chara;
  InstanceId flyer = chain.flyer;
  InstanceId image = chain.image;
  InstanceId kicker = chain.kicker;
  // The hud ids follow the order of the hud list above: 0 is the menu, 1 the score, 2 the speed
  // meter.
  InstanceId menu = chain.hud[0];
  InstanceId score = chain.hud[1];
  InstanceId meter = chain.hud[2];

  FlightFixture() {
    // A fixed seed makes the glide's random light height the same on every run.
    game.game_random.state = 12345;
    test::rest_flight(game);
  }
  FlightState& flight() { return game.chara.flight; }
  // On a missing name this records a failure and returns 0, so the case goes on and fails on later
  // checks instead of throwing from value().
  InstanceId child(InstanceId parent, const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, parent, name);
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  // Dereferences without a check, so the id must name an occupied slot.
  Instance& slot(InstanceId id) { return *occupied_slot(game.display_list.slots, id); }
  uint16_t flyer_frame() { return slot(flyer).current_frame; }
  // Freezes the flight so a tick moves nothing.
  void freeze() {
    // With a zero slow step each tick moves by a step of 0 and only counts slow_frames down by
    // one, for example 1000 to 999.
    flight().slow_frames = 1000;
    flight().slow_step = 0;
  }
};

TEST(FlightKick, KicksWithTheSpecialModifiers) {
  struct Case {
    std::string name;
    bool active;
    uint8_t kind;
    double gauge;
    double vy;
    double power;
    // expected
    double vx;
    double vy_after;
    double gauge_after;
    bool active_after;
    uint16_t flyer_frame;
  };
  // Both components of a plain power-10 kick at 45°.
  const double k = 10 * SIN45;
  // A falling vy is turned upward before the kick adds, so -5 becomes 5 + k. Kind 0 doubles the
  // kick and spends 10 gauge: 5 goes to 0 and the special ends, 25 goes to 15 and it goes on. Kind
  // 1 below 60 kicks at 0.9 of the power (20 gives 18 * SIN45) and charges 4, capped at 60 (59
  // becomes 60). At a full 60 it kicks at full power. Kind 2 and inactive specials kick plainly.
  const std::vector<Case> cases{
      {"plain", false, 0, 5, 0, 10, k, k, 5, false, 1},
      {"falling", false, 0, 0, -5, 10, k, 5 + k, 0, false, 1},
      {"kind 0 spends the rest", true, 0, 5, 0, 10, 2 * k, 2 * k, 0, false, 80},
      {"kind 0 keeps going", true, 0, 25, 0, 10, 2 * k, 2 * k, 15, true, 80},
      {"kind 1 charges", true, 1, 50, 0, 20, 18 * SIN45, 18 * SIN45, 54, true, 80},
      {"kind 1 charges up to 60", true, 1, 59, 0, 20, 18 * SIN45, 18 * SIN45, 60, true, 80},
      {"kind 1 full", true, 1, 60, 0, 20, 20 * SIN45, 20 * SIN45, 60, true, 1},
      {"kind 2 plain", true, 2, 30, 0, 10, k, k, 30, true, 1},
      {"inactive kind 0 plain", false, 0, 30, 0, 10, k, k, 30, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightFixture f;
    FlightState& flight = f.flight();
    flight.special_active = c.active;
    flight.special_kind = c.kind;
    flight.special_gauge = c.gauge;
    flight.vy = c.vy;
    // Power, then angle in degrees.
    kick_flyer(f.game, c.power, 45);
    EXPECT_NEAR(flight.vx, c.vx, 1e-12);
    EXPECT_NEAR(flight.vy, c.vy_after, 1e-12);
    EXPECT_DOUBLE_EQ(flight.special_gauge, c.gauge_after);
    EXPECT_EQ(flight.special_active, c.active_after);
    EXPECT_EQ(f.flyer_frame(), c.flyer_frame);
  }
}

TEST(FlightStep, AdaptsTheTimeStep) {
  struct Case {
    std::string name;
    double height;
    double vx;
    double slow_frames;
    double slow_step;
    bool fixed;
    double dt;
    double slow_left;
    double vy = 0;
  };
  // The step is this travel over the larger of vx and |vy| + 9.8 * step, scaled by a height factor
  // of 1 on the ground and at 1 m and 2.39 at 20 m, and never above 1/30.
  const double travel = 0.8533333333333334;
  // "at most 1/30": 2.39 * 0.853 / 1 is far above 1/30, so the cap wins. "slow": 0.01 is below
  // 0.853 / 5, so the slow step is used. Against vx 100 the bound 0.00853 wins. A zero slow step
  // gives 0, and fixed_step gives 1/30 whatever the speed. Each slowed tick takes one from
  // slow_frames.
  const std::vector<Case> cases{
      {"factor 1 at 1 m", 1, 100, 0, 0, false, travel / 100, 0},
      {"factor 2.39 at 20 m", 20, 100, 0, 0, false, 2.39 * travel / 100, 0},
      {"factor 1 on the ground", 0, 100, 0, 0, false, travel / 100, 0},
      {"at most 1/30", 20, 1, 0, 0, false, 1.0 / 30, 0},
      {"frozen", 3, 5, 1000, 0, false, 0, 999},
      {"slow", 3, 5, 3, 0.01, false, 0.01, 2},
      {"slow bounded by the speed", 3, 100, 3, 0.01, false, travel / 100, 2},
      {"fixed", 3, 100, 0, 0, true, 1.0 / 30, 0},
      {"a fast fall", 1, 10, 0, 0, false, travel / (100 + 9.8 / 30), 0, -100},
      {"a fast climb", 1, 10, 0, 0, false, travel / (100 + 9.8 / 30), 0, 100},
      {"slow during a fast fall", 3, 5, 3, 0.01, false, travel / (100 + 9.8 * 0.01), 2, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightFixture f;
    FlightState& flight = f.flight();
    flight.height = c.height;
    flight.vx = c.vx;
    flight.vy = c.vy;
    flight.slow_frames = c.slow_frames;
    flight.slow_step = c.slow_step;
    flight.fixed_step = c.fixed;
    update_flight(f.game);
    // Reads the step back as distance / vx, which holds while the distance starts the tick at
    // zero.
    EXPECT_NEAR(flight.distance / c.vx, c.dt, 1e-15);
    EXPECT_EQ(flight.slow_frames, c.slow_left);
  }
}

TEST(FlightStep, ANaNSpeedGivesWayInTheStep) {
  // The maximum ignores the NaN speed and takes the fall's term: a fast fall at 20 m still
  // gets its short step (factor 2.39), not the full frame a NaN bound would leave.
  FlightFixture f;
  FlightState& flight = f.flight();
  flight.height = 20;
  flight.vx = NaN;
  flight.vy = -100;
  update_flight(f.game);
  // The NaN vx loses in the maximum, so the bound is 100 + 9.8 / 30 and the factor at 20 m is
  // 2.39. The vertical speed then gains one tick of gravity over that step.
  const double dt = 2.39 * 0.8533333333333334 / (100 + 9.8 / 30);
  EXPECT_NEAR(flight.vy, -100 - 9.8 * dt, 1e-12);
}

// One tick of main_mc's flight closure from given values: the distance takes the speed the tick
// starts with, the height half a tick's gravity and the vertical speed a whole one; without
// gravity the height follows the vertical speed alone, and neither gravity nor the ground acts.
// The step is given through the slow-motion pair (or the fixed step), so the expected values
// are worked out here in the same order of operations and must match to the last bit.
TEST(FlightMotion, ATickMovesByTheBallisticFormulas) {
  struct Case {
    std::string name;
    double vx;
    double vy;
    double height;
    double dt;  // 1/30 through the fixed step, else through one slow-motion tick
    bool no_gravity;
    double distance = 0;
    bool touches = false;  // the tick ends below the ground, so the flyer bounces
  };
  const std::vector<Case> cases{
      {"rising", 12, 8, 3, 1.0 / 30, false, 123.456},
      {"falling", 5, -6, 7.25, 0.02, false, 40},
      {"at the top", 20, 0, 1.5, 0.01, false},
      {"high and slow", 0.5, 3.5, 40, 0.03, false, 2.5},
      {"reaching the ground", 9, -12, 0.1, 0.02, false, 17, true},
      {"level without gravity", 10, 0, 2.3, 1.0 / 30, true, 8},
      {"rising without gravity", 10, 20, 2.5, 1.0 / 30, true},
      {"below the ground without gravity", 3, -10, 0.1, 0.02, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightFixture f;
    FlightState& flight = f.flight();
    flight.vx = c.vx;
    flight.vy = c.vy;
    flight.height = c.height;
    flight.distance = c.distance;
    flight.no_gravity = c.no_gravity;
    flight.spin = 7;
    // Exactly 1/30 selects the fixed step. Any other dt goes through one slow-motion tick, because
    // slow_frames 1 lasts just this tick.
    if (c.dt == 1.0 / 30) {
      flight.fixed_step = true;
    } else {
      // The slow step is the tick's step while it is below the bound of the speed.
      ASSERT_LT(c.dt, 0.8533333333333334 / std::fmax(c.vx, 9.8 * c.dt + std::fabs(c.vy)));
      flight.slow_frames = 1;
      flight.slow_step = c.dt;
    }
    // Installing flight_tick as main_mc's enter-frame handler lets tick_frame run the flight the
    // way a real frame does.
    f.game.clip_runtime.enter_frame_handlers.insert_or_assign(f.main,
                                                              InstanceClosure(&flight_tick));
    tick_frame(f.game);

    const double dt = c.dt;
    // The distance uses the vx the tick starts with, before any bounce changes it.
    const double distance = c.distance + c.vx * dt;
    double height = 0;
    double vy = c.vy;
    double vx = c.vx;
    if (c.no_gravity) {
      height = c.height + c.vy * dt;
    } else {
      const double g = -9.8 * dt;
      // Written in the same order of operations as the flight code, so the exact comparisons below
      // hold.
      height = c.height + (0.5 * g + c.vy) * dt;
      vy = c.vy + g;
      // The same motion in its textbook form, to rounding.
      EXPECT_NEAR(height, c.height + c.vy * dt - 0.5 * 9.8 * dt * dt, 1e-13);
      EXPECT_NEAR(vy, c.vy - 9.8 * dt, 1e-13);
      EXPECT_EQ(height < 0, c.touches);
      if (height < 0) {
        // Bounce: the impact speed is rebuilt from how far the tick went below ground, then kept
        // at 0.8. "reaching the ground": g = -0.196, height = 0.1 + (-0.098 - 12) * 0.02 =
        // -0.14196, vy = -12.196, and 0.8 * sqrt(148.74 - 2.78) ≈ 9.665, while vx falls to 7.2.
        // fmax keeps the root's argument non-negative.
        vy = 0.8 * std::sqrt(std::fmax(height * 19.6 + vy * vy, 0));
        vx = 0.8 * c.vx;
        height = 0;
      }
    }
    EXPECT_EQ(flight.distance, distance);
    EXPECT_EQ(flight.height, height);
    EXPECT_EQ(flight.vy, vy);
    EXPECT_EQ(flight.vx, vx);
    // The spin follows the travel at the speed the tick ends with, a bounce's included.
    EXPECT_EQ(flight.spin, 7 + std::fmin(vx * dt * 30, 30));
  }
}

TEST(FlightGround, BouncesOffTheGround) {
  FlightFixture f;
  FlightState& flight = f.flight();
  // A zero-step tick does not move, so the bounce works from the given height of -0.1.
  flight.slow_frames = 1;
  flight.slow_step = 0;
  flight.height = -0.1;
  flight.vy = -10;
  flight.vx = 2;
  flight.kesra_ready = true;
  update_flight(f.game);
  // 0.8 * sqrt(10² + (-0.1) * 19.6) = 0.8 * sqrt(98.04) ≈ 7.9212, and vx 2 becomes 1.6.
  EXPECT_NEAR(flight.vy, 0.8 * std::sqrt(98.04), 1e-12);
  EXPECT_NEAR(flight.vy, 7.9212, 1e-4);
  EXPECT_DOUBLE_EQ(flight.vx, 1.6);
  EXPECT_EQ(flight.height, 0);
  EXPECT_FALSE(flight.kesra_ready);
  const InstanceId se1 = f.child(f.flyer, "se1_mc");
  const InstanceId se2 = f.child(f.flyer, "se2_mc");
  // se1's volume is 30 times the horizontal speed after the bounce (1.6 gives 48). se2 reads 100,
  // and both sounds start from frame 2.
  EXPECT_DOUBLE_EQ(f.game.sound.volumes.at(SoundTarget{SoundTarget::Instance{se1}}), 48);
  EXPECT_DOUBLE_EQ(f.game.sound.volumes.at(SoundTarget{SoundTarget::Instance{se2}}), 100);
  for (const InstanceId se : {se1, se2}) {
    EXPECT_EQ(f.slot(se).current_frame, 2);
    EXPECT_TRUE(f.slot(se).playing);
  }
}

TEST(FlightGround, AQuietBounceSetsTheVolumeAndPlaysNothing) {
  FlightFixture f;
  FlightState& flight = f.flight();
  flight.slow_frames = 1;
  flight.height = -0.001;
  flight.vy = -0.05;
  flight.vx = 0.02;
  update_flight(f.game);
  const InstanceId se1 = f.child(f.flyer, "se1_mc");
  const InstanceId se2 = f.child(f.flyer, "se2_mc");
  // 30 times the bounced vx of 0.016. With se2 below 1 neither sound starts, so a quiet bounce
  // only writes volumes.
  EXPECT_NEAR(f.game.sound.volumes.at(SoundTarget{SoundTarget::Instance{se1}}), 30 * 0.016, 1e-12);
  EXPECT_LT(f.game.sound.volumes.at(SoundTarget{SoundTarget::Instance{se2}}), 1);
  EXPECT_EQ(f.slot(se1).current_frame, 1);
  EXPECT_EQ(f.slot(se2).current_frame, 1);
}

TEST(FlightGround, LiskBounceKeepsMoreSpeedAndCostsGauge) {
  struct Case {
    double gauge;
    double gauge_after;
    bool active_after;
  };
  // Each Lisk bounce costs 6 gauge: 10 leaves 4 and the special on, 6 leaves 0 and ends it.
  for (const Case& c : std::vector<Case>{{10, 4, true}, {6, 0, false}}) {
    SCOPED_TRACE(c.gauge);
    FlightFixture f;
    FlightState& flight = f.flight();
    flight.special_active = true;
    flight.special_kind = 3;
    flight.special_gauge = c.gauge;
    flight.slow_frames = 1;
    flight.height = -0.1;
    flight.vy = -10;
    flight.vx = 2;
    update_flight(f.game);
    // Kind 3 keeps 1.1 of the impact speed instead of 0.8, and vx 2 becomes 2.2. It goes to flyer
    // frame 34 and sets no sound volumes.
    EXPECT_NEAR(flight.vy, 1.1 * std::sqrt(98.04), 1e-12);
    EXPECT_DOUBLE_EQ(flight.vx, 2.2);
    EXPECT_EQ(flight.special_gauge, c.gauge_after);
    EXPECT_EQ(flight.special_active, c.active_after);
    EXPECT_FALSE(flight.contact_armed);
    EXPECT_EQ(f.flyer_frame(), 34);
    EXPECT_EQ(flight.height, 0);
    EXPECT_TRUE(f.game.sound.volumes.empty());
  }
}

TEST(FlightZoom, FallsTwoPointsATickAndScalesCharaOnlyOnChange) {
  FlightFixture f;
  FlightState& flight = f.flight();
  f.freeze();
  std::vector<double> zooms;
  // Frozen, so only the zoom, the HUD parity and the chara scale change.
  for (int tick = 0; tick < 13; ++tick) {
    update_flight(f.game);
    zooms.push_back(flight.zoom);
    // hud_parity flips every tick and is true after the first.
    EXPECT_EQ(flight.hud_parity, tick % 2 == 0);
    EXPECT_DOUBLE_EQ(scale_rotation_of(f.game.display_list.slots, f.chara).xscale, flight.zoom);
    EXPECT_DOUBLE_EQ(scale_rotation_of(f.game.display_list.slots, f.chara).yscale, flight.zoom);
  }
  // The zoom falls by 2 a tick from 100 and stops at 75. After 76 the next value is 75, not 74.
  EXPECT_EQ(zooms, (std::vector<double>{98, 96, 94, 92, 90, 88, 86, 84, 82, 80, 78, 76, 75}));
  // Once the zoom stops changing, chara's scale is not written again, so the 50 set here stays.
  set_xscale(f.game.display_list.slots, f.chara, 50);
  update_flight(f.game);
  EXPECT_EQ(flight.zoom, 75);
  EXPECT_EQ(scale_rotation_of(f.game.display_list.slots, f.chara).xscale, 50);
}

TEST(FlightZoom, FollowsTheHeightAndSpinsWithTheTravel) {
  FlightFixture f;
  FlightState& flight = f.flight();
  flight.zoom = 30;
  flight.height = 5;
  flight.no_gravity = true;
  flight.fixed_step = true;
  flight.vx = 6;
  flight.spin = 10;
  update_flight(f.game);
  // From 30 at 5 m the zoom reaches 41 in one tick.
  EXPECT_NEAR(flight.zoom, 41, 1e-9);
  // Fixed step 1/30 at vx 6 adds 6 * (1/30) * 30 = 6 to the spin.
  EXPECT_DOUBLE_EQ(flight.spin, 10 + 6.0 / 30 * 30);
  flight.vx = 60;
  update_flight(f.game);
  // vx 60 would add 60, but the cap keeps it to 30.
  EXPECT_DOUBLE_EQ(flight.spin, 10 + 6 + 30);
  flight.height = 20;
  update_flight(f.game);
  // At 20 m the zoom is 20 after one tick.
  EXPECT_NEAR(flight.zoom, 20, 1e-9);
}

TEST(FlightEnd, AFrozenFlyerAtRestIsNotTheEnd) {
  FlightFixture f;
  FlightState& flight = f.flight();
  flight.height = 0;
  f.freeze();
  update_flight(f.game);
  // Still counting down the freeze, so height 0 here does not end the run.
  EXPECT_EQ(flight.slow_frames, 999);
  EXPECT_FALSE(get_setting(f.game.settings, "stats", "datarecord"));
  EXPECT_FALSE(f.game.hud.menu_shown);
  EXPECT_TRUE(f.game.hud.menu_auto_hide);
}

TEST(FlightEnd, TheRunEndsAtRestOnTheGround) {
  FlightFixture f;
  FlightState& flight = f.flight();
  flight.height = 0;
  // Near-zero speeds on the ground end the run through a full frame.
  flight.vx = 0.00005;
  flight.vy = -3;
  flight.distance = 42;
  f.game.record = 42;
  f.game.clip_runtime.enter_frame_handlers.insert_or_assign(f.main, InstanceClosure(&flight_tick));
  tick_frame(f.game);

  // Ending the run zeroes both speeds and writes the record to the "stats" settings. It swaps
  // pause_btn for paused_btn, shows the menu with auto-hide off and gives score_mc a handler.
  EXPECT_EQ(flight.vx, 0);
  EXPECT_EQ(flight.vy, 0);
  EXPECT_EQ(get_setting(f.game.settings, "stats", "datarecord"), SettingValue{42.0});
  const InstanceId paused = f.child(f.menu, "paused_btn");
  const InstanceId pause = f.child(f.menu, "pause_btn");
  EXPECT_EQ(f.game.pause_slot, paused);
  EXPECT_TRUE(f.slot(paused).visible);
  EXPECT_FALSE(f.game.clip_runtime.disabled.contains(paused));
  EXPECT_FALSE(f.slot(pause).visible);
  EXPECT_TRUE(f.game.clip_runtime.disabled.contains(pause));
  EXPECT_TRUE(f.game.hud.menu_shown);
  EXPECT_FALSE(f.game.hud.menu_auto_hide);
  EXPECT_TRUE(f.slot(f.child(f.menu, "title_btn")).visible);
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.score));
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.main));

  // main_mc's closure is no longer the flight.
  flight.height = 3;
  flight.vx = 10;
  tick_frame(f.game);
  EXPECT_EQ(flight.distance, 42);
}

TEST(FlightEnd, WithoutMainMcTheRunEndsWithoutTheMenu) {
  FlightFixture f;
  FlightState& flight = f.flight();
  f.game.main_clip.reset();
  flight.height = 0;
  update_flight(f.game);
  // Without main_mc the record is still saved, but no menu is shown and no handler is installed.
  EXPECT_TRUE(get_setting(f.game.settings, "stats", "datarecord"));
  EXPECT_FALSE(f.game.hud.menu_shown);
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.empty());
}

TEST(FlightRecord, KeepsTheLongestDistanceAndIgnoresNaN) {
  FlightFixture f;
  FlightState& flight = f.flight();
  flight.height = 3;
  f.freeze();
  f.game.record = 50;
  flight.distance = 60;
  // The record keeps the larger of itself and the distance. A shorter distance keeps 60, and NaN
  // compares false, so it keeps 60 too.
  update_flight(f.game);
  EXPECT_EQ(f.game.record, 60);
  flight.distance = 10;
  update_flight(f.game);
  EXPECT_EQ(f.game.record, 60);
  flight.distance = NaN;
  update_flight(f.game);
  EXPECT_EQ(f.game.record, 60);
}

TEST(FlightSpecial, TamsiKicksByItselfJustAboveTheGround) {
  struct Case {
    double height;
    bool kicks;
  };
  // Tamsi kicks by itself only below 5 m: 4.99 kicks, 5 does not.
  for (const Case& c : std::vector<Case>{{4.99, true}, {5, false}}) {
    SCOPED_TRACE(c.height);
    FlightFixture f;
    FlightState& flight = f.flight();
    flight.special_active = true;
    flight.special_kind = 1;
    flight.special_gauge = 12;
    flight.height = c.height;
    flight.vx = 1;
    flight.vy = -10;
    update_flight(f.game);
    if (c.kicks) {
      EXPECT_FALSE(flight.special_active);
      EXPECT_EQ(flight.special_gauge, 0);
      // The special ended first, so the kick is a plain one of the gauge's power.
      EXPECT_NEAR(flight.vx, 1 + 12 * SIN45, 1e-12);
      EXPECT_NEAR(flight.vy, 10 + 12 * SIN45, 1e-12);
      EXPECT_FALSE(flight.contact_armed);
      EXPECT_EQ(flight.slow_step, 0);
      // A freeze is in force after the kick, and its zero step leaves the height where it began.
      EXPECT_EQ(flight.slow_frames, 999);
      EXPECT_EQ(flight.height, c.height);
      // Frame 34 is the same frame the Lisk bounce shows.
      EXPECT_EQ(f.flyer_frame(), 34);
    } else {
      EXPECT_TRUE(flight.special_active);
      EXPECT_EQ(flight.special_gauge, 12);
      EXPECT_TRUE(flight.contact_armed);
      EXPECT_EQ(f.flyer_frame(), 1);
    }
  }
}

TEST(FlightSpecial, TamsiWaitsWhileAnyConditionFails) {
  struct Case {
    std::string name;
    double vx = 1;
    double vy = -10;
    double height = 3;
    bool armed = true;
    double slow_frames = 0;
    bool no_gravity = false;
  };
  // Each case breaks one condition from the kicking case above: vx 2, rising, a fall of only -5,
  // contact not armed, a slow motion still running, or no gravity.
  const std::vector<Case> cases{
      {"fast", 2},
      {"rising", 1, 0.5},
      {"slow fall", 1, -5, 3},
      {"not armed", 1, -10, 3, false},
      {"slowed", 1, -10, 3, true, 2},
      {"no gravity", 1, -10, 3, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightFixture f;
    FlightState& flight = f.flight();
    flight.special_active = true;
    flight.special_kind = 1;
    flight.special_gauge = 12;
    flight.vx = c.vx;
    flight.vy = c.vy;
    flight.height = c.height;
    flight.contact_armed = c.armed;
    flight.slow_frames = c.slow_frames;
    // Set in every case, but only the "slowed" case, with slow_frames above 0, ticks at this step.
    flight.slow_step = 0.001;
    flight.no_gravity = c.no_gravity;
    update_flight(f.game);
    EXPECT_TRUE(flight.special_active);
    EXPECT_EQ(flight.special_gauge, 12);
  }
}

// The state just after a Vorn glide starts, with the velocity to restore when it ends saved as 12,
// 3.
struct GlideFixture : FlightFixture {
  GlideFixture() {
    FlightState& f = flight();
    f.special_active = true;
    f.special_kind = 2;
    f.special_gauge = 30;
    f.vx = 10;
    f.vy = 20;
    f.no_gravity = true;
    f.height = 2.5;
    f.saved_vx = 12;
    f.saved_vy = 3;
    f.meter_blind = true;
  }
  // Reads a flyer child's placed x or y as a double.
  double x(const std::string& name) {
    return static_cast<double>(slot(child(flyer, name)).matrix.tx);
  }
  double y(const std::string& name) {
    return static_cast<double>(slot(child(flyer, name)).matrix.ty);
  }
};

TEST(FlightSpecial, VornGlideStartsAboveItsHeight) {
  GlideFixture f;
  FlightState& flight = f.flight();
  update_flight(f.game);
  // The first glide tick lifts the flyer from 2.5 to 2.3 m and sets a level 55 on the fixed 1/30
  // step. It also starts the flyer counter and frame 79 without spending gauge.
  EXPECT_EQ(flight.height, 2.3);
  EXPECT_EQ(flight.vx, 55);
  EXPECT_EQ(flight.vy, 0);
  EXPECT_TRUE(flight.fixed_step);
  EXPECT_EQ(flight.slow_frames, 0);
  // One 1/30 step at 55.
  EXPECT_DOUBLE_EQ(flight.distance, 55.0 / 30);
  EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, 0);
  EXPECT_EQ(f.flyer_frame(), 79);
  EXPECT_EQ(flight.special_gauge, 30);
}

TEST(FlightSpecial, VornGlideSwingsAndDrainsTheGauge) {
  GlideFixture f;
  FlightState& flight = f.flight();
  update_flight(f.game);
  // A copy of the generator taken before the glide ticks predicts the one draw the third light
  // makes.
  GameRandom random = f.game.game_random;
  for (int tick = 1; tick <= 7; ++tick) {
    SCOPED_TRACE(tick);
    const double gauge = flight.special_gauge;
    update_flight(f.game);
    // Each later tick drains 55 * (1/30) / 1000 * 30 = 0.055 gauge.
    EXPECT_DOUBLE_EQ(flight.special_gauge, gauge + 55 * (-1.0 / 30) / 1000 * 30);
    EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, tick);
    const double swing = 60 * std::sin(tick * 2 * std::numbers::pi / 20);
    // garro_mc swings 60 px with a 20-tick period. Placed coordinates are cut to twentieths of a
    // pixel, so the expected value is cut the same way.
    EXPECT_EQ(f.y("garro_mc"), static_cast<float>(std::trunc(swing * 20) / 20));
    EXPECT_EQ(std::get<EditTextInstance>(f.slot(f.child(f.flyer, "count_txt")).kind).current_text,
              number_to_string(std::floor(flight.special_gauge / 30 * 100 + 0.5)));
    // light1_mc moves 20 px a tick and light2_mc 10 px, both leftward.
    EXPECT_EQ(f.x("light1_mc"), -20 * tick);
    EXPECT_EQ(f.x("light2_mc"), -10 * tick);
  }
  // The third light passed its wrap point on the seventh tick: back to 0, at a random height.
  EXPECT_EQ(f.x("light3_mc"), 0);
  const double base = f.y("garro_mc") - 50;
  // The wrapped light is placed at garro's y - 50 plus up to 100 from one random draw.
  const double expected = base + 100 * random.next_unit();
  EXPECT_EQ(f.y("light3_mc"), static_cast<float>(std::trunc(expected * 20) / 20));
  // Equal states prove exactly one draw was made.
  EXPECT_EQ(f.game.game_random.state, random.state);
  EXPECT_EQ(std::get<EditTextInstance>(f.slot(f.child(f.flyer, "count_txt")).kind).current_text,
            "99");
}

TEST(FlightSpecial, VornGlideEndsWhenTheGaugeIsSpent) {
  GlideFixture f;
  FlightState& flight = f.flight();
  update_flight(f.game);
  update_flight(f.game);
  // Less than one tick's drain of 0.055, so this tick ends the glide.
  flight.special_gauge = 0.05;
  // A tick whose parity skips the HUD refresh, so the meter shows what the glide's end wrote.
  flight.hud_parity = true;
  update_flight(f.game);
  EXPECT_FALSE(flight.special_active);
  EXPECT_EQ(flight.special_gauge, 0);
  EXPECT_FALSE(flight.meter_blind);
  EXPECT_FALSE(flight.no_gravity);
  EXPECT_FALSE(flight.fixed_step);
  // The saved velocity came back before the tick moved on with gravity.
  EXPECT_DOUBLE_EQ(flight.vx, 12);
  // The restored 3 has already lost one tick of gravity.
  EXPECT_LT(flight.vy, 3);
  // The end clears the counter, puts garro back at y 0 and stops the flyer on frame 2.
  EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, std::nullopt);
  EXPECT_EQ(f.y("garro_mc"), 0);
  EXPECT_EQ(f.flyer_frame(), 2);
  EXPECT_FALSE(f.slot(f.flyer).playing);
  // The meter shows the restored speed.
  EXPECT_EQ(std::get<EditTextInstance>(f.slot(f.child(f.meter, "hscore_txt")).kind).current_text,
            "12.00");
  EXPECT_EQ(std::get<EditTextInstance>(f.slot(f.child(f.meter, "vscore_txt")).kind).current_text,
            "3.00");
}

TEST(FlightSpawn, TakesOneFromThePoolsEndATick) {
  FlightFixture f;
  FlightState& flight = f.flight();
  f.freeze();
  // The spawns start at 0 and are taken from the back of the pool.
  flight.next_spawn = 0;
  flight.spawn_pool = {f.kicker, f.image};
  // The placement remembers the number of the character it placed.
  f.game.chara.clip_states[f.kicker].number = 4;
  f.game.chara.clip_states[f.image].number = 3;
  update_flight(f.game);
  // Each take moves next_spawn on by 10 and remembers the number of the placed clip.
  EXPECT_EQ(flight.next_spawn, 10);
  EXPECT_EQ(flight.spawn_pool, std::vector<InstanceId>{f.kicker});
  EXPECT_EQ(flight.last_spawn_number, 3);
  update_flight(f.game);
  EXPECT_EQ(flight.next_spawn, 20);
  EXPECT_TRUE(flight.spawn_pool.empty());
  EXPECT_EQ(flight.last_spawn_number, 4);
  // With the pool empty this tick still moves next_spawn to 30 and clears the number. The tick
  // after leaves it alone.
  update_flight(f.game);
  EXPECT_EQ(flight.next_spawn, 30);
  EXPECT_EQ(flight.last_spawn_number, std::nullopt);
  update_flight(f.game);
  EXPECT_EQ(flight.next_spawn, 30);
}

TEST(FlightCamera, PlacesTheFlyerByHeight) {
  struct Case {
    double height;
    bool visible;
    bool in_band;
  };
  // Between 5 and 10 m the flyer stands at a zoom-based y. Outside that band it sits at -150 *
  // height, and at 15 m it is hidden.
  const std::vector<Case> cases{
      {2, true, false},  {5, true, true},   {10, true, true},
      {12, true, false}, {14, true, false}, {15, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    FlightFixture f;
    FlightState& flight = f.flight();
    f.freeze();
    flight.height = c.height;
    // A marker that shows a hidden flyer's y is left untouched.
    f.slot(f.flyer).matrix.ty = 7;
    update_flight(f.game);
    EXPECT_EQ(f.slot(f.flyer).visible, c.visible);
    const double y = c.in_band ? -100 / flight.zoom * 400 / 1.3 : -150 * c.height;
    // A hidden flyer keeps the marker. Otherwise the y is cut to twentieths of a pixel.
    const float expected = c.visible ? static_cast<float>(std::trunc(y * 20) / 20) : 7.0f;
    EXPECT_EQ(f.slot(f.flyer).matrix.ty, expected);
  }
}

TEST(FlightCamera, TurnsTheImageAndPlacesTheKicker) {
  FlightFixture f;
  FlightState& flight = f.flight();
  f.freeze();
  flight.height = 3;
  // Frozen with vx 0, so the spin stays 400.4, which shows as a rotation of 40.
  flight.spin = 400.4;
  flight.distance = 2;
  f.game.chara.kicker_states[f.kicker] = KickerState{};
  int runs = 0;
  f.game.clip_runtime.instance_closures.insert_or_assign(
      f.kicker, InstanceClosure([&runs](GameState&, InstanceId) {
        ++runs;
        return false;
      }));
  update_flight(f.game);
  EXPECT_DOUBLE_EQ(scale_rotation_of(f.game.display_list.slots, f.image).rotation, 40);
  // The kicker sits at (world x - distance) * 150 = (-2/3 - 2) * 150 = -400 px.
  const double x = (-2.0 / 3 - 2) * 150;
  EXPECT_EQ(f.slot(f.kicker).matrix.tx, static_cast<float>(std::trunc(x * 20) / 20));
  // Visible while -25000 / zoom stays below 103 + x.
  EXPECT_EQ(f.slot(f.kicker).visible, -25000 / flight.zoom < 103 + x);
  EXPECT_EQ(runs, 1);

  // Far behind, it goes out of view and its closure still runs.
  flight.distance = 20;
  update_flight(f.game);
  EXPECT_FALSE(f.slot(f.kicker).visible);
  EXPECT_EQ(runs, 2);

  // Without a record the kicker is left alone.
  f.game.chara.kicker_states.clear();
  flight.distance = 0;
  update_flight(f.game);
  EXPECT_FALSE(f.slot(f.kicker).visible);
  EXPECT_EQ(runs, 2);
}

TEST(FlightCamera, WithoutMainMcNothingIsPlaced) {
  FlightFixture f;
  FlightState& flight = f.flight();
  f.freeze();
  f.game.main_clip.reset();
  flight.height = 3;
  update_flight(f.game);
  EXPECT_EQ(f.slot(f.flyer).matrix.ty, 0);
  // The chara scale stays at 100 even though the zoom moves this tick.
  EXPECT_EQ(scale_rotation_of(f.game.display_list.slots, f.chara).xscale, 100);
}

TEST(FlightParallax, TheSceneryFollowsTheDistanceAndTheZoom) {
  FlightFixture f;
  const InstanceId back =
      test::place_named(f.game.display_list, f.main, 7, SCENERY_STAGE_ID, "back_mc");
  // Runs the scenery's pending scripts so back_mc's children exist before the tick.
  run_pending_scripts(f.game);
  FlightState& flight = f.flight();
  f.freeze();
  flight.distance = 1.5;  // the scenery moves by -225 px
  // At half a metre the zoom falls from 100 to 98 this tick.
  update_flight(f.game);
  ASSERT_EQ(flight.zoom, 98);
  const std::vector<InstanceSlot>& slots = f.game.display_list.slots;
  const InstanceId tree = f.child(back, "tree_mc");
  const InstanceId rail = f.child(back, "rail_mc");
  // The tree at 100 / (100 / 98 + 1) / 0.5 %, the tiles' period 150 px.
  EXPECT_DOUBLE_EQ(scale_rotation_of(slots, tree).xscale, 9800.0 / 99);
  EXPECT_EQ(f.slot(tree).matrix.tx, -111.35f);
  // The rail tiles repeat every 150 px: -225 wraps to -75, and at zoom 98 that is -73.5.
  EXPECT_DOUBLE_EQ(scale_rotation_of(slots, rail).xscale, 98);
  EXPECT_EQ(f.slot(rail).matrix.tx, -73.5f);
  // mount_mc and the clouds are checked at their own offsets, and the mountain is hidden.
  EXPECT_EQ(f.slot(f.child(back, "mount_mc")).matrix.tx, -1);
  EXPECT_FALSE(f.slot(f.child(back, "mount_mc")).visible);
  EXPECT_EQ(f.slot(f.child(back, "cloud1_mc")).matrix.tx, -1);
  EXPECT_EQ(f.slot(f.child(back, "cloud2_mc")).matrix.tx, -2);

  // A zoom that holds leaves the scales alone; the rail still moves at the zoom it is given.
  flight.zoom = 75;
  update_flight(f.game);
  ASSERT_EQ(flight.zoom, 75);
  EXPECT_DOUBLE_EQ(scale_rotation_of(slots, rail).xscale, 98);
  // -75 at zoom 75 gives -56.25, while the rail's scale stays 98 because the zoom did not change.
  EXPECT_EQ(f.slot(rail).matrix.tx, -56.25f);
}

}  // namespace
}  // namespace velmora
