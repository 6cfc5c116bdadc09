// A whole flight inside the game-shaped movie: launched by the player with the launch control,
// flown by main_mc's flight closure tick by tick, to its first touch of the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "support/flow_game.h"
#include "support/game_movie.h"

namespace velmora {
namespace {

constexpr double GRAVITY = 9.8;
// No tick's step is longer than the movie's frame.
constexpr double MAX_STEP = 1.0 / 30;

void no_action(GameState&, uint16_t, InstanceId) {}

struct Launch {
  double angle;              // degrees
  double power;              // percent
  double elapsed_for_angle;  // ms of the needle's swing when the player presses
  double elapsed_for_power;  // ms of the gauge's pulse when the player releases
};

// The flight the player starts with the launch control's needle and gauge: from the root's
// "game" frame through the pan to standby, the press and the release, to main_mc's frame 45,
// where the flight closure is installed and has not run yet.
struct LaunchedFlight {
  test::FlowGame g{test::full_game_movie()};
  GameState& game = g.game;
  InstanceId main = 0;

  explicit LaunchedFlight(const Launch& launch) {
    game.game_random.state = 0xC0FFEE;
    tick_frame(game);
    tick_frame(game);
    goto_label_and_play(game, g.root(), "game");
    run_pending_scripts(game);
    main = g.child(g.root(), "main_mc");
    for (int tick = 0; tick < 16; ++tick) tick_frame(game);
    game.clock_ms = game.hud.meter_clock_start + launch.elapsed_for_angle;
    tick_frame(game);
    pointer_pressed(game);
    game.clock_ms = game.hud.meter_clock_start + launch.elapsed_for_power;
    pointer_released(game, no_action);
    for (int tick = 0; tick < 60 && g.at(main).current_frame < 45; ++tick) tick_frame(game);
  }
  FlightState& flight() { return game.chara.flight; }
};

// Heights are seen at the end of each tick. The motion over a tick is exact for constant
// gravity, so every tick ends on the parabola of the launch, to rounding; what the step costs is
// where the ticks fall on it. The highest tick is at most half a step from the top, where the
// parabola lies 0.5 g (dt / 2)^2 below it; the ground is found at the end of the tick in which
// the flyer passes it, so the distance then is the touch's or up to one step's travel past it.
TEST(FlightPath, TheApexAndTheLandingFollowTheLaunchsParabola) {
  const Launch launches[] = {
      {45, 50, 250, 500.0 / 3},
      {45, 100, 250, 1000.0 / 3},
      {60, 75, 1000.0 / 3, 250},
      {30, 100, 500.0 / 3, 1000.0 / 3},  // fast enough for steps shorter than a frame
  };
  for (const Launch& launch : launches) {
    SCOPED_TRACE(testing::Message() << launch.angle << " degrees at " << launch.power << " %");
    LaunchedFlight run(launch);
    FlightState& flight = run.flight();
    ASSERT_EQ(flight.launch_angle, launch.angle);
    ASSERT_EQ(flight.launch_power, launch.power);
    ASSERT_EQ(run.g.at(run.main).current_frame, 45);
    ASSERT_TRUE(run.game.clip_runtime.enter_frame_handlers.contains(run.main));
    // No field character may meet the flyer before the ground does.
    flight.contact_armed = false;
    const double h0 = flight.height;
    const double vx0 = flight.vx;
    const double vy0 = flight.vy;
    ASSERT_EQ(flight.distance, 0);
    ASSERT_EQ(h0, 0.5);
    ASSERT_GT(vx0, 1);
    ASSERT_GT(vy0, 1);

    double apex = h0;
    double before_touch = 0;
    int ticks = 0;
    while (flight.height > 0 && ticks < 1000) {
      before_touch = flight.distance;
      tick_frame(run.game);
      ++ticks;
      ASSERT_FALSE(flight.no_gravity);
      ASSERT_FALSE(flight.special_active);
      ASSERT_FALSE(flight.contact_armed);
      if (flight.height == 0) break;  // the ground rule's bounce
      // Each tick ends on the parabola at the time its distance took.
      const double t = flight.distance / vx0;
      ASSERT_NEAR(flight.height, h0 + vy0 * t - 0.5 * GRAVITY * t * t, 1e-9) << ticks;
      ASSERT_NEAR(flight.vy, vy0 - GRAVITY * t, 1e-9) << ticks;
      ASSERT_EQ(flight.vx, vx0) << ticks;
      apex = std::max(apex, flight.height);
    }
    ASSERT_EQ(flight.height, 0) << "no touch in " << ticks << " ticks";
    // Many ticks, so that a fault of a fraction of a step's fall each tick adds up.
    EXPECT_GT(ticks, 60);

    const double top = h0 + vy0 * vy0 / (2 * GRAVITY);
    EXPECT_LE(apex, top + 1e-9);
    EXPECT_GE(apex, top - 0.5 * GRAVITY * (MAX_STEP / 2) * (MAX_STEP / 2) - 1e-9);

    const double t_land = (vy0 + std::sqrt(vy0 * vy0 + 2 * GRAVITY * h0)) / GRAVITY;
    const double landing = vx0 * t_land;
    EXPECT_LT(before_touch, landing);
    EXPECT_GE(flight.distance, landing - 1e-9);
    EXPECT_LE(flight.distance, landing + vx0 * MAX_STEP + 1e-9);
    // The bounce takes the tick's end: the flyer leaves the ground with 0.8 of its speed.
    EXPECT_DOUBLE_EQ(flight.vx, 0.8 * vx0);
    EXPECT_GT(flight.vy, 0);
  }
}

}  // namespace
}  // namespace velmora
