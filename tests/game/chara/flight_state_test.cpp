/*
 * Checks the two ways a FlightState is reset: reset_flight_state, used when a game is started, and
 * clear_flight_state, used by the preloader. Both tests start from busy_flight, so a field that a
 * reset sets shows its new value, and a field it keeps still shows its busy value.
 */
#include "game/chara/flight_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora {
namespace {

// Every field away from both resets.
FlightState busy_flight() {
  // The numbers 11 to 26 are all distinct, so a value written into the wrong field would show.
  FlightState f;
  f.vx = 11;
  f.vy = -12;
  f.distance = 13;
  f.height = 14;
  f.spin = 15;
  f.zoom = 16;
  f.slow_frames = 17;
  f.slow_step = 0.18;
  f.next_spawn = 19;
  f.special_gauge = 20;
  f.saved_vx = 21;
  f.saved_vy = 22;
  f.launch_angle = 23;
  f.launch_power = 24;
  f.last_spawn_number = 25;
  f.special_active = true;
  f.special_kind = 3;
  f.hud_parity = false;
  f.block_ready = true;
  f.pell_ready = true;
  f.kesra_ready = true;
  f.tamsi_ready = true;
  f.combo_ready = true;
  f.vorn_ready = true;
  f.lisk_ready = true;
  f.no_gravity = true;
  f.fixed_step = true;
  f.contact_armed = false;
  f.spawn_pool = {4, 5, 6};
  f.meter_blind = true;
  f.cff_number = 26;
  return f;
}

// The reset puts the flyer at rest at height 0.5 with zoom 100, empties the spawn pool, arms
// contact and sets hud_parity. It keeps the slow step, the saved velocity, the launch values,
// special_kind, meter_blind and cff_number.
TEST(FlightState, AStartedGameIsAtRestAtHalfAMetreAndKeepsWhatTheResetLeaves) {
  FlightState f = busy_flight();
  reset_flight_state(f);
  EXPECT_EQ(f.vx, 0);
  EXPECT_EQ(f.vy, 0);
  EXPECT_EQ(f.distance, 0);
  EXPECT_EQ(f.height, 0.5);
  EXPECT_EQ(f.spin, 0);
  EXPECT_EQ(f.zoom, 100);
  EXPECT_EQ(f.slow_frames, 0);
  EXPECT_EQ(f.next_spawn, 0);
  EXPECT_EQ(f.special_gauge, 0);
  EXPECT_TRUE(f.spawn_pool.empty());
  EXPECT_FALSE(f.last_spawn_number);
  EXPECT_FALSE(f.special_active);
  EXPECT_TRUE(f.hud_parity);
  for (const bool flag : {f.block_ready, f.pell_ready, f.kesra_ready, f.tamsi_ready, f.combo_ready,
                          f.vorn_ready, f.lisk_ready, f.no_gravity, f.fixed_step}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_TRUE(f.contact_armed);
  // Kept from the previous game.
  EXPECT_EQ(f.slow_step, 0.18);
  EXPECT_EQ(f.saved_vx, 21);
  EXPECT_EQ(f.saved_vy, 22);
  EXPECT_EQ(f.launch_angle, 23);
  EXPECT_EQ(f.launch_power, 24);
  EXPECT_EQ(f.special_kind, 3);
  EXPECT_TRUE(f.meter_blind);
  EXPECT_EQ(f.cff_number, 26);
}

TEST(FlightState, ThePreloaderClearsEveryNumberAndFlagButTheSpecialKind) {
  FlightState f = busy_flight();
  clear_flight_state(f);
  for (const double number :
       {f.vx, f.vy, f.distance, f.height, f.spin, f.zoom, f.slow_frames, f.slow_step, f.next_spawn,
        f.special_gauge, f.saved_vx, f.saved_vy, f.launch_angle, f.launch_power}) {
    EXPECT_EQ(number, 0);
  }
  for (const bool flag :
       {f.special_active, f.hud_parity, f.block_ready, f.pell_ready, f.kesra_ready, f.tamsi_ready,
        f.combo_ready, f.vorn_ready, f.lisk_ready, f.no_gravity, f.fixed_step, f.contact_armed}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_TRUE(f.spawn_pool.empty());
  // Beyond being empty, the cleared pool has given up its storage too: capacity 0.
  EXPECT_EQ(f.spawn_pool.capacity(), 0u);
  EXPECT_FALSE(f.last_spawn_number);
  // special_kind, meter_blind and cff_number survive this reset as well.
  EXPECT_EQ(f.special_kind, 3);
  EXPECT_TRUE(f.meter_blind);
  EXPECT_EQ(f.cff_number, 26);
}

}  // namespace
}  // namespace velmora
