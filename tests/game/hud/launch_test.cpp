/*
 * Tests the launch control. It first checks needle_rotation and gauge_scale as pure functions of
 * elapsed ms, then the control placed inside main_mc and driven through clock_ms,
 * poll_current_task and pointer press and release. On frame 1 the swinging needle becomes the
 * current task and a mouse-down handler is registered. A press records the needle angle, restarts
 * meter_clock_start, swaps to a mouse-up handler and pulses the gauge. The release turns the angle
 * and the gauge percentage into launch_angle, launch_power and the flight velocity, clears the
 * task and both handlers, and sends main_mc to "start".
 */
#include "game/hud/launch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "display/display_list.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/holder_chain.h"

namespace velmora {
namespace {

// Nonzero, so a meter_clock_start equal to it proves frame 1 read the clock.
constexpr double START_MS = 5000;

void no_action(GameState&, uint16_t, InstanceId) {}

// The launch control inside main_mc, its frame 1 run at START_MS.
struct LaunchFixture {
  // Declared before game, because in-class initializers run in declaration order and game takes
  // the movie moved out of ids.
  test::HolderMovie ids = test::holder_movie();
  GameState game = test::game_state(std::move(ids.movie));
  InstanceId main = 0;
  InstanceId control = 0;
  InstanceId needle = 0;
  InstanceId gauge = 0;
  InstanceId press = 0;
  InstanceId release = 0;

  LaunchFixture() {
    // Set before the chain is placed, so the control's frame 1 records START_MS as
    // meter_clock_start.
    game.clock_ms = START_MS;
    const test::HolderChain chain = test::place_holder_chain(
        game, ids,
        {.flyer = std::nullopt, .kicker = std::nullopt, .hud = {{LAUNCH_CONTROL_ID, ""}}});
    main = chain.main;
    control = chain.hud[0];
    needle = child("meter1_mc");
    gauge = child("meter2_mc");
    press = child("press_mc");
    release = child("release_mc");
  }
  InstanceId child(const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, control, name);
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  const Instance& slot(InstanceId id) const { return test::slot(game, id); }
  double rotation(InstanceId id) const {
    return scale_rotation_of(game.display_list.slots, id).rotation;
  }
  ScaleRotation scales(InstanceId id) const {
    return scale_rotation_of(game.display_list.slots, id);
  }
  // The update's poll of the current task at that many ms after the last swing began.
  void poll_at(double ms) {
    game.clock_ms = game.hud.meter_clock_start + ms;
    poll_current_task(game);
  }
  std::string variable(const std::string& name) const {
    const auto found = game.clip_runtime.variables.find(VariableKey{control, name});
    // "(none)" marks a variable that was never set, so it can be told apart from an empty value.
    return found == game.clip_runtime.variables.end() ? "(none)" : found->second;
  }
};

TEST(LaunchArithmetic, NeedleSwingsInWholeDegrees) {
  // The needle swings from 0 to -90 and back over 1000 ms, at 0.18° per ms, rounded to whole
  // degrees. 2.7 ms gives -0.486, which rounds to 0, and 2.8 ms gives -0.504, which rounds to -1.
  const std::vector<std::pair<double, double>> cases{{0, 0},    {250, -45},  {500, -90}, {750, -45},
                                                     {1000, 0}, {1250, -45}, {2.7, 0},   {2.8, -1}};
  for (const auto& [ms, degrees] : cases) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(needle_rotation(ms), degrees);
  }
}

TEST(LaunchArithmetic, GaugePulsesInWholePercents) {
  // The gauge goes from 0 to 100 and back over 2000/3 ms, at 0.3% per ms, rounded. 333 ms gives
  // 99.9, which rounds to 100, and 1500 ms sits 500/3 into a rising pass, giving 50.
  const std::vector<std::pair<double, double>> cases{
      {0, 0}, {333, 100}, {500.0 / 3, 50}, {500, 50}, {667, 0}, {1000, 100}, {1500, 50}};
  for (const auto& [ms, percent] : cases) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(gauge_scale(ms), percent);
  }
}

TEST(LaunchControl, FrameOneSwingsTheNeedleAndWaitsForAPress) {
  LaunchFixture f;
  EXPECT_FALSE(f.slot(f.control).playing);
  EXPECT_FALSE(f.slot(f.release).visible);
  EXPECT_TRUE(f.slot(f.press).visible);
  EXPECT_EQ(f.scales(f.gauge).xscale, 0);
  EXPECT_EQ(f.scales(f.gauge).yscale, 0);
  EXPECT_EQ(f.game.hud.meter_clock_start, START_MS);
  ASSERT_TRUE(f.game.clip_runtime.current_task);
  EXPECT_EQ(f.game.clip_runtime.current_task->instance, f.control);
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));
  for (const auto& [ms, degrees] :
       std::vector<std::pair<double, double>>{{0, 0}, {250, -45}, {500, -90}, {1000, 0}}) {
    SCOPED_TRACE(ms);
    f.game.clock_ms = START_MS + ms;
    poll_current_task(f.game);
    EXPECT_EQ(f.rotation(f.needle), degrees);
  }
  EXPECT_TRUE(f.game.clip_runtime.current_task);
}

TEST(LaunchControl, FrameOneDropsAnEarlierPressAndRelease) {
  LaunchFixture f;
  f.poll_at(250);
  pointer_pressed(f.game);
  ASSERT_TRUE(f.game.clip_runtime.mouse_up_handlers.contains(f.control));
  // A new game shows frame 1 again.
  goto_frame_and_stop(f.game, f.control, 2);
  goto_frame_and_stop(f.game, f.control, 1);
  run_pending_scripts(f.game);
  EXPECT_FALSE(f.game.clip_runtime.mouse_up_handlers.contains(f.control));
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));
  EXPECT_FALSE(f.slot(f.child("release_mc")).visible);
  ASSERT_TRUE(f.game.clip_runtime.current_task);
  EXPECT_EQ(f.game.hud.meter_clock_start, f.game.clock_ms);
}

// With menu_clip set and a menu hovered, neither the press nor the release is handled. After
// menu_clip is cleared, hovering alone no longer blocks a press.
TEST(LaunchControl, APressOverTheMenuChangesNothingAndTheNextOneStopsTheNeedle) {
  LaunchFixture f;
  f.game.menu_clip = f.main;  // any known menu
  f.game.hud.menu_any_hovered = true;
  f.poll_at(250);
  pointer_pressed(f.game);
  pointer_released(f.game, no_action);
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));
  EXPECT_FALSE(f.game.clip_runtime.mouse_up_handlers.contains(f.control));
  EXPECT_TRUE(f.slot(f.press).visible);
  EXPECT_FALSE(f.slot(f.release).visible);
  f.poll_at(500);
  EXPECT_EQ(f.rotation(f.needle), -90);  // still swinging

  // Hovered but without a known menu, a press counts.
  f.game.menu_clip.reset();
  f.game.clock_ms = f.game.hud.meter_clock_start + 750;
  pointer_pressed(f.game);
  // The press reads the needle at 750 ms (-45) before stopping it and restarting the clock. After
  // that, polls move only the gauge.
  EXPECT_EQ(f.rotation(f.needle), -45);  // the press polled the needle once more, then stopped it
  EXPECT_FALSE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));
  EXPECT_TRUE(f.game.clip_runtime.mouse_up_handlers.contains(f.control));
  EXPECT_TRUE(f.slot(f.release).visible);
  EXPECT_FALSE(f.slot(f.press).visible);
  EXPECT_EQ(f.game.hud.meter_clock_start, f.game.clock_ms);
  f.poll_at(333);
  EXPECT_EQ(f.rotation(f.needle), -45);
  EXPECT_EQ(f.scales(f.gauge).xscale, 100);
  EXPECT_EQ(f.scales(f.gauge).yscale, 100);
  f.poll_at(667);
  EXPECT_EQ(f.scales(f.gauge).xscale, 0);
  EXPECT_EQ(f.scales(f.gauge).yscale, 0);
}

TEST(LaunchControl, TheReleaseLaunchesWithTheAngleAndPower) {
  LaunchFixture f;
  f.poll_at(250);
  pointer_pressed(f.game);
  // At 500/3 ms after the press the gauge reads 50. The needle's -45 becomes a launch angle of 45,
  // so vx = vy = cos(45°) × 50 × 0.3 ≈ 10.6066.
  f.game.clock_ms = f.game.hud.meter_clock_start + 500.0 / 3;
  pointer_released(f.game, no_action);

  const FlightState& flight = f.game.chara.flight;
  EXPECT_EQ(flight.launch_angle, 45);
  EXPECT_EQ(flight.launch_power, 50);
  EXPECT_NEAR(flight.vx, 10.6066, 1e-4);
  EXPECT_NEAR(flight.vy, 10.6066, 1e-4);
  EXPECT_DOUBLE_EQ(flight.vx, std::cos(std::numbers::pi / 4) * 50 * 0.3);
  EXPECT_FALSE(f.game.clip_runtime.current_task);
  EXPECT_TRUE(f.game.clip_runtime.mouse_up_handlers.empty());
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.empty());
  EXPECT_EQ(f.slot(f.main).current_frame, test::holder_main_frame("start"));
  EXPECT_TRUE(f.slot(f.main).playing);
  EXPECT_FALSE(f.slot(f.press).visible);
  EXPECT_FALSE(f.slot(f.release).visible);
  EXPECT_TRUE(f.slot(f.control).playing);

  // Frame 2 shows the choice; the control stops at its frame 5.
  tick_frame(f.game);
  EXPECT_EQ(f.slot(f.control).current_frame, 2);
  EXPECT_EQ(f.variable("angle"), "45\u00B0");
  EXPECT_EQ(f.variable("power"), "50%");
  for (int tick = 0; tick < 5; ++tick) tick_frame(f.game);
  EXPECT_EQ(f.slot(f.control).current_frame, 5);
  EXPECT_FALSE(f.slot(f.control).playing);
}

TEST(LaunchControl, AMissingNeedleOrGaugeLaunchesWithNaN) {
  LaunchFixture f;
  // The press comes with no poll, and the needle is then removed before the release. The angle
  // read at release becomes NaN, which carries into vx, vy and the "NaN°" text, while the power
  // stays a number.
  pointer_pressed(f.game);
  remove_instance(f.game.display_list, f.needle);
  run_pending_scripts(f.game);
  pointer_released(f.game, no_action);
  const FlightState& flight = f.game.chara.flight;
  EXPECT_TRUE(std::isnan(flight.launch_angle));
  EXPECT_FALSE(std::isnan(flight.launch_power));
  EXPECT_TRUE(std::isnan(flight.vx));
  EXPECT_TRUE(std::isnan(flight.vy));
  tick_frame(f.game);
  EXPECT_EQ(f.variable("angle"), "NaN\u00B0");
}

TEST(LaunchControl, WithoutMainMcTheReleaseStillLaunches) {
  LaunchFixture f;
  f.game.main_clip.reset();
  // The needle at 500 ms gives an angle of 90, and the gauge at 333 ms gives 100. So vy = sin(90°)
  // × 100 × 0.3 = 30, and main_mc, no longer known to the game, stays on frame 1.
  f.poll_at(500);
  pointer_pressed(f.game);
  f.game.clock_ms = f.game.hud.meter_clock_start + 333;
  pointer_released(f.game, no_action);
  EXPECT_EQ(f.game.chara.flight.launch_angle, 90);
  EXPECT_EQ(f.game.chara.flight.launch_power, 100);
  EXPECT_NEAR(f.game.chara.flight.vy, 30, 1e-12);
  EXPECT_EQ(f.slot(f.main).current_frame, 1);
}

}  // namespace
}  // namespace velmora
