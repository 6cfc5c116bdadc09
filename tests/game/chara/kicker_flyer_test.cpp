/*
 * Checks the kicker's and the flyer's frame scripts, run one frame at a time through
 * run_chara_frame_script, together with the helpers they call. These are slow motion, the special
 * kind of a number, starting a special, the colour tweens that tint the flyer, and the boost
 * squash. KickerFixture builds the chain with an out_mc inset and a speed meter.
 * start_special_number writes the kicker record's number and runs kicker frame 167, the way every
 * special starts here. Scripts share game.chara.flight and the per-clip records in kicker_states
 * and flyer_states, and several cases clear those maps to show what a script does without a
 * record.
 */
#include "game/chara/kicker_flyer.h"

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
#include "game/chara/chara.h"
#include "game/chara/flight.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/holder_chain.h"

namespace velmora {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// An infinite speed gives a zero slow step and is not a special kind.
constexpr double INF = std::numeric_limits<double>::infinity();
const double SIN45 = std::sin(std::numbers::pi / 4);
// main_mc › chara_mc › garro_mc and pell_mc, with out_mc and speed_mc in main_mc, the
// references set and every frame 1 run; the flight at rest.
struct KickerFixture {
  // Declaration order matters: game takes ids' movie by move, chain then uses both, and
  // inset_image needs chain and game already built.
  test::HolderMovie ids = test::holder_movie();
  GameState game = test::game_state(std::move(ids.movie));
  test::HolderChain chain = test::place_holder_chain(
      game, ids, {.hud = {{OUT_INSET_ID, "out_mc"}, {SPEED_METER_ID, "speed_mc"}}});
  InstanceId main = chain.main;
  InstanceId flyer = chain.flyer;
  InstanceId image = chain.image;
  InstanceId kicker = chain.kicker;
  // Calls child during construction, which works because game and chain are declared, and so
  // built, before it.
  InstanceId inset_image = child(chain.hud[0], "garro_mc");
  InstanceId meter = chain.hud[1];

  FlightState& flight() { return game.chara.flight; }
  // Uses at(), so there must be a kicker record.
  KickerState& record() { return game.chara.kicker_states.at(kicker); }
  InstanceId child(InstanceId parent, const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, parent, name);
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  Instance& slot(InstanceId id) { return *occupied_slot(game.display_list.slots, id); }
  // Runs just that frame's script, without playing the timeline.
  void kicker_frame(uint16_t frame) { run_chara_frame_script(game, kicker, KICKER_ID, frame); }
  void flyer_frame(uint16_t frame) { run_chara_frame_script(game, flyer, FLYER_ID, frame); }
  ScaleRotation scales(InstanceId id) const {
    return scale_rotation_of(game.display_list.slots, id);
  }
  void start_special_number(std::optional<double> number) {
    record().special_number = number;
    kicker_frame(167);
  }
};

// Full multipliers with colour offsets scaled from 0..255 to 0..1. For example 128 gives about
// 0.502, and the alpha offset is 0.
ColorTransform tint_of(float red, float green, float blue) {
  return ColorTransform{{1, 1, 1, 1}, {red / 255, green / 255, blue / 255, 0}};
}

TEST(CharaHandler, TakesTheKickerAndTheFlyerOnly) {
  KickerFixture f;
  // Only the kicker's and the flyer's symbols have frame scripts here. Other symbol ids return
  // false.
  EXPECT_TRUE(run_chara_frame_script(f.game, f.kicker, KICKER_ID, 200));
  EXPECT_TRUE(run_chara_frame_script(f.game, f.flyer, FLYER_ID, 3));
  EXPECT_FALSE(run_chara_frame_script(f.game, f.main, 311, 1));
  EXPECT_FALSE(run_chara_frame_script(f.game, f.main, 429, 1));
}

TEST(Kicker, FrameOneCreatesAndResetsItsRecord) {
  KickerFixture f;
  EXPECT_FALSE(f.slot(f.kicker).playing);
  KickerState& k = f.record();
  EXPECT_EQ(k.special_number, std::nullopt);
  // Frame one resets the record: no special number, world x -2/3, margin 103 and NaN counter,
  // power and angle.
  EXPECT_DOUBLE_EQ(k.world_x, -2.0 / 3);
  EXPECT_EQ(k.screen_margin, 103);
  EXPECT_TRUE(std::isnan(k.aerial_counter));
  EXPECT_TRUE(std::isnan(k.kick_power));
  EXPECT_TRUE(std::isnan(k.kick_angle));
  k.special_number = 3;
  k.world_x = 40;
  k.kick_power = 15;
  // Running frame one again puts back every value changed just above.
  f.kicker_frame(1);
  EXPECT_EQ(f.record().special_number, std::nullopt);
  EXPECT_DOUBLE_EQ(f.record().world_x, -2.0 / 3);
  EXPECT_TRUE(std::isnan(f.record().kick_power));
}

TEST(Kicker, TheAerialKickTurnsASteepFallUpward) {
  for (const uint16_t frame : {27, 83}) {
    SCOPED_TRACE(frame);
    KickerFixture f;
    FlightState& flight = f.flight();
    flight.vx = 10;
    flight.vy = -10;
    flight.contact_armed = false;
    f.kicker_frame(frame);
    // The kick angle is 0.9 of -45°. vx gains 10 cos a and vy becomes -(vy + 10 sin a): 10 + 7.604
    // = 17.604 and -(-10 - 6.494) = 16.494.
    EXPECT_NEAR(flight.vx, 17.604, 5e-4);
    EXPECT_NEAR(flight.vy, 16.494, 5e-4);
    const double a = 0.9 * -std::numbers::pi / 4;
    EXPECT_DOUBLE_EQ(flight.vx, 10 + 10 * std::cos(a));
    EXPECT_DOUBLE_EQ(flight.vy, -(-10 + 10 * std::sin(a)));
    // The slow motion covers 35 frames over a travel of 1, so step = 1 / speed / 35.
    EXPECT_EQ(flight.slow_frames, 35);
    const double speed = std::sqrt(flight.vx * flight.vx + flight.vy * flight.vy);
    EXPECT_DOUBLE_EQ(flight.slow_step, 1 / speed / 35);
    EXPECT_TRUE(flight.contact_armed);
  }
}

TEST(SlowMotion, TheStepIsCappedAtAFrameAndNaNGivesAFrame) {
  struct Case {
    std::string name;
    double vx;
    double vy;
    double frames;
    double travel;
    double step;
  };
  const std::vector<Case> cases{
      {"fast", 30, 40, 35, 1, 1.0 / 50 / 35}, {"slow", 0.1, 0, 35, 1, 1.0 / 30},
      {"at rest", 0, 0, 70, 0.8, 1.0 / 30},   {"NaN speed", NaN, 1, 30, 1, 1.0 / 30},
      {"infinite speed", INF, 0, 30, 1, 0},   {"the special kick", 3, 4, 70, 0.8, 0.8 / 5 / 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightState flight;
    flight.vx = c.vx;
    flight.vy = c.vy;
    start_slow_motion(flight, c.frames, c.travel);
    EXPECT_EQ(flight.slow_frames, c.frames);
    EXPECT_DOUBLE_EQ(flight.slow_step, c.step);
  }
}

TEST(Kicker, FrameOneFourteenStoresTheSpecialKickAndFreezes) {
  KickerFixture f;
  f.flight().slow_frames = 3;
  f.flight().slow_step = 0.02;
  f.kicker_frame(114);
  // Frame 114 stores a power of 15 at 45° for the later kick, freezes the flight and sets
  // kesra_ready.
  EXPECT_EQ(f.record().kick_power, 15);
  EXPECT_EQ(f.record().kick_angle, 45);
  EXPECT_EQ(f.flight().slow_frames, 1000);
  EXPECT_EQ(f.flight().slow_step, 0);
  EXPECT_TRUE(f.flight().kesra_ready);

  // Without a record the flight still freezes.
  KickerFixture g;
  g.game.chara.kicker_states.clear();
  g.kicker_frame(114);
  // Without a record frame 114 creates none, yet still freezes.
  EXPECT_TRUE(g.game.chara.kicker_states.empty());
  EXPECT_EQ(g.flight().slow_frames, 1000);
  EXPECT_TRUE(g.flight().kesra_ready);
}

TEST(Kicker, FrameOneFortyNineKicksAndShowsTheSpecialCaption) {
  KickerFixture f;
  f.record().special_number = 2;
  f.kicker_frame(114);
  f.flight().vy = -4;
  f.kicker_frame(149);
  FlightState& flight = f.flight();
  // Frame 149 kicks with the stored power and angle. The -4 fall is turned up to 4 before the kick
  // adds.
  EXPECT_DOUBLE_EQ(flight.vx, 15 * std::cos(std::numbers::pi / 4));
  EXPECT_DOUBLE_EQ(flight.vy, 4 + 15 * SIN45);
  // Then 70 frames of slow motion over a travel of 0.8.
  EXPECT_EQ(flight.slow_frames, 70);
  const double speed = std::sqrt(flight.vx * flight.vx + flight.vy * flight.vy);
  EXPECT_DOUBLE_EQ(flight.slow_step, 0.8 / speed / 70);
  // The caption number is copied from the record's special number, and main_mc plays from its
  // "cff" frame.
  EXPECT_EQ(flight.cff_number, 2);
  EXPECT_EQ(f.slot(f.main).current_frame, test::holder_main_frame("cff"));
  EXPECT_TRUE(f.slot(f.main).playing);
}

TEST(Kicker, FrameOneFortyNineWithoutARecordKicksWithNaN) {
  KickerFixture f;
  f.flight().cff_number = 4;
  f.game.chara.kicker_states.clear();
  f.kicker_frame(149);
  // Without a record the stored power and angle are NaN. The kick gives NaN speeds, and a NaN
  // speed gives a 1/30 step.
  EXPECT_TRUE(std::isnan(f.flight().vx));
  EXPECT_TRUE(std::isnan(f.flight().vy));
  EXPECT_EQ(f.flight().slow_frames, 70);
  EXPECT_DOUBLE_EQ(f.flight().slow_step, 1.0 / 30);
  EXPECT_EQ(f.flight().cff_number, std::nullopt);
  EXPECT_EQ(f.slot(f.main).current_frame, test::holder_main_frame("cff"));

  // Without main_mc the caption number stays.
  KickerFixture g;
  g.flight().cff_number = 4;
  g.game.main_clip.reset();
  g.kicker_frame(149);
  // The caption number is only written when main_mc exists.
  EXPECT_EQ(g.flight().cff_number, 4);
}

TEST(Kicker, StopFrames) {
  for (const uint16_t frame : {57, 113, 179}) {
    SCOPED_TRACE(frame);
    KickerFixture f;
    play_instance(f.game, f.kicker);
    f.flight().block_ready = true;
    f.kicker_frame(frame);
    EXPECT_FALSE(f.slot(f.kicker).playing);
    // Frames 57, 113 and 179 stop the kicker. Only 179 also clears block_ready.
    EXPECT_EQ(f.flight().block_ready, frame != 179);
  }
}

TEST(Kicker, TheAerialMoveSquashesForTenTicksThenStandsBelowTheFlyer) {
  for (const bool variant : {false, true}) {
    SCOPED_TRACE(variant);
    KickerFixture f;
    f.record().aerial_counter = 0;
    f.flight().height = 4;
    f.flight().distance = 123;
    // A tilt that the finishing tick must undo.
    set_rotation(f.game.display_list.slots, f.kicker, -30);
    for (int tick = 1; tick <= 9; ++tick) {
      EXPECT_FALSE(aerial_tick(f.game, f.kicker, variant));
    }
    // After nine ticks the squash stands at 10 % wide and 280 % tall.
    EXPECT_NEAR(f.scales(f.kicker).xscale, 10, 1e-9);
    EXPECT_NEAR(f.scales(f.kicker).yscale, 280, 1e-9);
    // The tenth tick finishes: it resets scale and rotation and stands the kicker at y -600 = -150
    // * height 4. It takes the flight distance as its world x, zeroes its margin and goes to frame
    // 58 for the variant or 2 otherwise.
    EXPECT_TRUE(aerial_tick(f.game, f.kicker, variant));
    EXPECT_EQ(f.scales(f.kicker), (ScaleRotation{100, 100, 0}));
    EXPECT_EQ(f.slot(f.kicker).matrix.tx, 0);
    EXPECT_EQ(f.slot(f.kicker).matrix.ty, -600);
    EXPECT_EQ(f.record().world_x, 123);
    EXPECT_EQ(f.record().screen_margin, 0);
    EXPECT_EQ(f.slot(f.kicker).current_frame, variant ? 58 : 2);
  }
}

TEST(Kicker, TheAerialMoveWaitsWithoutARecord) {
  KickerFixture f;
  f.game.chara.kicker_states.clear();
  f.slot(f.kicker).matrix.tx = 33;
  // Without a record the counter cannot advance, so the move never finishes and never touches the
  // clip.
  for (int tick = 0; tick < 12; ++tick) EXPECT_FALSE(aerial_tick(f.game, f.kicker, false));
  EXPECT_EQ(f.slot(f.kicker).matrix.tx, 33);
  EXPECT_EQ(f.scales(f.kicker), (ScaleRotation{100, 100, 0}));
}

TEST(SpecialKind, OnlyTheNumbersOneToFourAreKinds) {
  const std::vector<std::pair<std::optional<double>, std::optional<uint8_t>>> cases{
      {1, 0},
      {2, 1},
      {3, 2},
      {4, 3},
      {0, std::nullopt},
      {5, std::nullopt},
      {6, std::nullopt},
      {7, std::nullopt},
      {2.5, std::nullopt},
      {NaN, std::nullopt},
      {INF, std::nullopt},
      {-1, std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [number, kind] : cases) {
    SCOPED_TRACE(number.value_or(-99));
    // Numbers 1 to 4 give kinds 0 to 3. Anything else gives no kind: 0, 5 to 7, fractions, NaN,
    // infinity, negatives or no number.
    EXPECT_EQ(special_kind_of(number), kind);
  }
}

TEST(SpecialStart, EachKindChargesTheGaugeAndTintsTheFlyer) {
  struct Case {
    double number;
    double gauge;
    float red;
    float green;
    float blue;
  };
  const std::vector<Case> cases{
      {1, 35, 0, 128, 0}, {2, 25, 128, 0, 0}, {3, 35, 0, 0, 128}, {4, 35, 64, 64, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    KickerFixture f;
    FlightState& flight = f.flight();
    flight.special_gauge = 5;
    flight.vx = 12;
    flight.vy = -3;
    f.start_special_number(c.number);
    const bool carried = c.number == 3;
    EXPECT_TRUE(flight.special_active);
    EXPECT_EQ(flight.special_kind, c.number - 1);
    EXPECT_EQ(flight.special_gauge, c.gauge);
    // The flyer plays from its "cff" frame, and a first special leaves both record flags false.
    EXPECT_EQ(f.slot(f.flyer).current_frame, 95);  // "cff"
    EXPECT_TRUE(f.slot(f.flyer).playing);
    const FlyerState& state = f.game.chara.flyer_states.at(f.flyer);
    EXPECT_FALSE(state.special_was_active);
    EXPECT_FALSE(state.kind_changed);
    // The inset's image takes the tint at once, the flyer's own image over 40 frames.
    EXPECT_EQ(f.slot(f.inset_image).color_transform, tint_of(c.red, c.green, c.blue));
    EXPECT_EQ(f.slot(f.image).color_transform, IDENTITY_COLOR_TRANSFORM);
    for (int tick = 0; tick < 40; ++tick) {
      // Calls the image's enter-frame handler directly, once per tween frame.
      invoke_event_handler(f.game, EventTable::EnterFrame, f.image);
    }
    EXPECT_EQ(f.slot(f.image).color_transform, tint_of(c.red, c.green, c.blue));
    // Vorn's glide carries the flyer on a blind meter.
    EXPECT_EQ(flight.vx, carried ? 10 : 12);
    EXPECT_EQ(flight.vy, carried ? 20 : -3);
    EXPECT_EQ(flight.no_gravity, carried);
    EXPECT_EQ(flight.meter_blind, carried);
    if (carried) {
      EXPECT_EQ(flight.saved_vx, 12);
      EXPECT_EQ(flight.saved_vy, -3);
      EXPECT_EQ(f.game.hud.meter_last_vx, 12);
      EXPECT_EQ(f.game.hud.meter_last_vy, -3);
      EXPECT_TRUE(f.slot(f.child(f.meter, "blind_txt")).visible);
      EXPECT_FALSE(f.slot(f.child(f.meter, "hscore_txt")).visible);
    }
  }
}

TEST(SpecialStart, NumbersPastFourStartNothing) {
  for (const std::optional<double> number :
       {std::optional<double>{5}, std::optional<double>{6}, std::optional<double>{7},
        std::optional<double>{NaN}, std::optional<double>{}}) {
    SCOPED_TRACE(number.value_or(-1));
    KickerFixture f;
    f.flight().special_gauge = 5;
    f.game.chara.flyer_states.at(f.flyer).special_was_active = true;
    f.start_special_number(number);
    EXPECT_FALSE(f.flight().special_active);
    EXPECT_EQ(f.flight().special_gauge, 5);
    EXPECT_TRUE(f.game.chara.flyer_states.at(f.flyer).special_was_active);
    EXPECT_EQ(f.slot(f.flyer).current_frame, 1);
    EXPECT_EQ(f.slot(f.inset_image).color_transform, IDENTITY_COLOR_TRANSFORM);
    EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.image));
  }
}

TEST(SpecialStart, ASecondSpecialTellsWhetherTheKindChanged) {
  struct Case {
    double first;
    double second;
    bool kind_changed;
    double gauge;
  };
  // A second special sets special_was_active, and kind_changed when the kind differs. The gauge
  // adds up: 30 + 20 = 50, 20 + 20 = 40, 30 + 30 = 60.
  for (const Case& c : std::vector<Case>{{1, 2, true, 50}, {2, 2, false, 40}, {4, 1, true, 60}}) {
    SCOPED_TRACE(c.second);
    KickerFixture f;
    f.start_special_number(c.first);
    f.start_special_number(c.second);
    const FlyerState& state = f.game.chara.flyer_states.at(f.flyer);
    EXPECT_TRUE(state.special_was_active);
    EXPECT_EQ(state.kind_changed, c.kind_changed);
    EXPECT_EQ(f.flight().special_gauge, c.gauge);
    EXPECT_EQ(f.flight().special_kind, c.second - 1);
  }
}

TEST(SpecialStart, AFlyerWithoutARecordGetsOne) {
  KickerFixture f;
  // Starting a special creates a flyer record with no counter.
  f.game.chara.flyer_states.clear();
  f.start_special_number(1);
  ASSERT_TRUE(f.game.chara.flyer_states.contains(f.flyer));
  EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, std::nullopt);
}

TEST(ColorTween, ReachesTheTargetOnTheLastFrameAndFinishesOnTheNext) {
  KickerFixture f;
  // The start is a 50 % red multiplier and a green offset of 0.2, which is 51 out of 255.
  f.slot(f.image).color_transform = ColorTransform{{0.5f, 1, 1, 1}, {0, 0.2f, 0, 0}};
  AsColorTransform target;
  target.ra = 100;
  target.gb = 0;
  target.bb = 255;  // blue offset; the other values are absent
  tween_flyer_tint(f.game, target, 20);
  ASSERT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.image));
  for (int tick = 1; tick <= 20; ++tick) {
    SCOPED_TRACE(tick);
    tick_frame(f.game);
    // Each value moves linearly from start to target over 20 ticks. Values absent from the target,
    // such as the green multiplier and red offset here, stay as they were.
    const double c = tick / 20.0;
    const ColorTransform& now = f.slot(f.image).color_transform;
    EXPECT_FLOAT_EQ(now.mult.r, static_cast<float>((100 * c + 50 * (1 - c)) / 100));
    EXPECT_FLOAT_EQ(now.add.g, static_cast<float>(51 * (1 - c) / 255));
    EXPECT_FLOAT_EQ(now.add.b, static_cast<float>(255 * c / 255));
    EXPECT_EQ(now.mult.g, 1);
    EXPECT_EQ(now.add.r, 0);
    EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.image));
  }
  // The target is reached on tick 20 and the handler is still installed. The next tick removes it.
  EXPECT_EQ(f.slot(f.image).color_transform, (ColorTransform{{1, 1, 1, 1}, {0, 0, 1, 0}}));
  tick_frame(f.game);
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.image));
}

TEST(ColorTween, ASpecialStartedDuringTheEndFadeShowsItsOwnTint) {
  KickerFixture f;
  FlightState& flight = f.flight();
  // A kesra special spends its last gauge on a kick: it ends and fades back over 20 ticks.
  flight.special_active = true;
  flight.special_kind = 0;
  flight.special_gauge = 5;
  kick_flyer(f.game, 10, 45);
  ASSERT_FALSE(flight.special_active);
  for (int tick = 0; tick < 5; ++tick) tick_frame(f.game);
  // A tamsi special starts while the fade is still running: its red tween takes over.
  f.start_special_number(2);
  // The red tween runs its full 40 ticks and the earlier fade does not return.
  for (int tick = 1; tick <= 40; ++tick) tick_frame(f.game);
  EXPECT_EQ(f.slot(f.image).color_transform, tint_of(128, 0, 0));
  tick_frame(f.game);
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.image));
  EXPECT_EQ(f.slot(f.image).color_transform, tint_of(128, 0, 0));
}

TEST(ColorTween, TheTickStepsTheEightValues) {
  KickerFixture f;
  // The first transform is the target and the second the start. After 1 of 4 ticks the red
  // multiplier is 100 - 100 * 0.25 = 75 %, the red offset 255 * 0.25 / 255 = 0.25, and alpha 100 -
  // 50 * 0.25 = 87.5 %.
  ColorTween tween{AsColorTransform{0, 255, std::nullopt, 0, 100, 0, 50, 0},
                   AsColorTransform{100, 0, 100, 0, 100, 0, 100, 0}, 4, 0};
  EXPECT_FALSE(color_tween_tick(f.game, f.image, tween));
  EXPECT_EQ(tween.counter, 1);
  const ColorTransform& now = f.slot(f.image).color_transform;
  EXPECT_FLOAT_EQ(now.mult.r, 0.75f);
  EXPECT_FLOAT_EQ(now.add.r, 0.25f);
  EXPECT_EQ(now.mult.g, 1);
  EXPECT_FLOAT_EQ(now.mult.a, 0.875f);
  tween.counter = 4;
  // At the duration the tick reports done without raising the counter.
  EXPECT_TRUE(color_tween_tick(f.game, f.image, tween));
  EXPECT_EQ(tween.counter, 4);
}

TEST(FlyerTints, NothingHappensWithoutTheClips) {
  KickerFixture f;
  const AsColorTransform red{100, 255, 100, 0, 100, 0, 100, 0};
  f.game.main_clip.reset();
  // Without main_mc there is no inset to tint, and without flyer_clip no tween is installed.
  tint_offscreen_flyer(f.game, red);
  EXPECT_FALSE(f.slot(f.inset_image).script_transform);
  f.game.flyer_clip.reset();
  tween_flyer_tint(f.game, red, 20);
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.image));
  f.game.main_clip = f.main;
  tint_offscreen_flyer(f.game, red);
  // With main_mc back the inset takes the red offset at once: 255 gives 1.
  EXPECT_EQ(f.slot(f.inset_image).color_transform, tint_of(255, 0, 0));
}

TEST(Flyer, FrameScripts) {
  KickerFixture f;
  FlightState& flight = f.flight();
  FlyerState& state = f.game.chara.flyer_states.at(f.flyer);
  state.counter = 4;
  state.kind_changed = true;
  // Frame 1 clears the flyer's counter and the kind-changed flag.
  f.flyer_frame(1);
  EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, std::nullopt);
  EXPECT_FALSE(f.game.chara.flyer_states.at(f.flyer).kind_changed);

  // Each of these frames stops the flyer.
  for (const uint16_t frame : {2, 18, 33, 78, 94, 136}) {
    SCOPED_TRACE(frame);
    play_instance(f.game, f.flyer);
    f.flyer_frame(frame);
    EXPECT_FALSE(f.slot(f.flyer).playing);
  }

  flight.height = 1;
  f.flyer_frame(35);
  f.flyer_frame(41);
  // Frames 35 and 41 together raise the height from 1 to 1.4.
  EXPECT_DOUBLE_EQ(flight.height, 1.4);
  flight.vx = 6;
  flight.vy = 8;
  flight.contact_armed = false;
  f.flyer_frame(47);
  EXPECT_DOUBLE_EQ(flight.height, 1.6);
  EXPECT_EQ(flight.slow_frames, 30);
  // Frame 47 adds 0.2 more and starts 30 frames of slow motion at speed 10: 1 / 10 / 30.
  EXPECT_DOUBLE_EQ(flight.slow_step, 1.0 / 10 / 30);
  EXPECT_TRUE(flight.contact_armed);

  play_instance(f.game, f.flyer);
  f.flyer_frame(79);
  EXPECT_FALSE(f.slot(f.flyer).playing);
  // Frame 79 also sends count_txt to frame 1, checked on the low byte.
  EXPECT_EQ(f.slot(f.child(f.flyer, "count_txt")).current_frame & 0xFF, 1);
}

TEST(Flyer, FrameNinetyFiveShowsTheSpecialTexts) {
  struct Case {
    bool record;
    bool was_active;
    bool changed;
  };
  for (const Case& c :
       std::vector<Case>{{true, true, false}, {true, true, true}, {false, true, true}}) {
    KickerFixture f;
    if (c.record) {
      FlyerState& state = f.game.chara.flyer_states.at(f.flyer);
      state.special_was_active = c.was_active;
      state.kind_changed = c.changed;
    } else {
      f.game.chara.flyer_states.clear();
    }
    f.flyer_frame(95);
    // r_txt shows only with a record whose special was already active. c_txt shows only with a
    // record whose kind changed.
    EXPECT_EQ(f.slot(f.child(f.flyer, "r_txt")).visible, c.record && c.was_active);
    EXPECT_EQ(f.slot(f.child(f.flyer, "c_txt")).visible, c.record && c.changed);
  }
}

TEST(Boost, FrameEightyFreezesAndStartsTheSquash) {
  KickerFixture f;
  FlightState& flight = f.flight();
  flight.contact_armed = false;
  set_xscale(f.game.display_list.slots, f.flyer, 150);
  f.flyer_frame(80);
  // Frame 80 freezes for 14 frames, arms contact and starts the counter. It resets the flyer to
  // 100 %, sets boost_mc to 70 % at (-80, -50), and installs the flyer's enter-frame handler.
  EXPECT_EQ(flight.slow_frames, 14);
  EXPECT_EQ(flight.slow_step, 0);
  EXPECT_TRUE(flight.contact_armed);
  EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, 0);
  EXPECT_EQ(f.scales(f.flyer).xscale, 100);
  EXPECT_EQ(f.scales(f.flyer).yscale, 100);
  const InstanceId boost = f.child(f.flyer, "boost_mc");
  EXPECT_EQ(f.scales(boost).xscale, 70);
  EXPECT_EQ(f.scales(boost).yscale, 70);
  EXPECT_EQ(f.slot(boost).matrix.tx, -80);
  EXPECT_EQ(f.slot(boost).matrix.ty, -50);
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.flyer));
}

TEST(Boost, SquashesTwiceInTwentyTicksKeepingTheBoostAtSeventyPercent) {
  KickerFixture f;
  f.flyer_frame(80);
  // Set after frame 80, to show that each tick rewrites the scales anyway.
  set_rotation(f.game.display_list.slots, f.flyer, 30);  // already turned and scaled
  set_yscale(f.game.display_list.slots, f.flyer, 40);
  const InstanceId boost = f.child(f.flyer, "boost_mc");
  for (int a = 1; a <= 20; ++a) {
    SCOPED_TRACE(a);
    EXPECT_FALSE(boost_tick(f.game, f.flyer));
    EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, a);
    // b is a sine of the tick, back to 0 at ticks 10 and 20. The flyer widens by 50b and flattens
    // by 50b.
    const double b = std::sin(0.3141592653589793 * a);
    EXPECT_DOUBLE_EQ(f.scales(f.flyer).xscale, b * 50 + 100);
    EXPECT_DOUBLE_EQ(f.scales(f.flyer).yscale, 100 - b * 50);
    // On screen the boost keeps 70 %: the columns of its matrix within the flyer's.
    const Matrix m = world_matrix(f.game.display_list.slots, boost);
    // boost_mc is scaled against the flyer so its world matrix columns stay 0.7 long.
    EXPECT_NEAR(std::hypot(m.a, m.b), 0.7, 1e-5);
    EXPECT_NEAR(std::hypot(m.c, m.d), 0.7, 1e-5);
    // boost_mc rises 5 px a tick, with its -50 offset stretched by 100 / yscale.
    EXPECT_NEAR(f.slot(boost).matrix.ty, a * -5 + 100 / (100 - b * 50) * -50, 0.05);
  }
  EXPECT_NEAR(f.scales(f.flyer).xscale, 100, 1e-9);
  // The tick after the twentieth ends the squash and clears the counter.
  EXPECT_TRUE(boost_tick(f.game, f.flyer));
  EXPECT_EQ(f.game.chara.flyer_states.at(f.flyer).counter, std::nullopt);
}

TEST(Boost, TheSquashIsBackToAHundredAtTenAndTwenty) {
  KickerFixture f;
  f.flyer_frame(80);
  for (int a = 1; a <= 20; ++a) {
    boost_tick(f.game, f.flyer);
    if (a == 10 || a == 20) {
      SCOPED_TRACE(a);
      EXPECT_NEAR(f.scales(f.flyer).xscale, 100, 1e-9);
      EXPECT_NEAR(f.scales(f.flyer).yscale, 100, 1e-9);
    }
  }
}

TEST(Boost, WithoutARecordItRunsTheFirstStepForever) {
  KickerFixture f;
  f.game.chara.flyer_states.clear();
  // With no record the counter never moves, so every tick repeats the first step and never ends.
  for (int tick = 0; tick < 25; ++tick) EXPECT_FALSE(boost_tick(f.game, f.flyer));
  EXPECT_TRUE(f.game.chara.flyer_states.empty());
  EXPECT_DOUBLE_EQ(f.scales(f.flyer).xscale, std::sin(0.3141592653589793) * 50 + 100);
}

}  // namespace
}  // namespace velmora
