#pragma once
// The flight's numbers and flags, shared by the flight update, the kicker, the field characters
// and the HUD, and reset by the root timeline when a game starts.
#include <cstdint>
#include <optional>
#include <vector>

#include "display/instance_id.h"

namespace velmora {

struct FlightState {
  double vx = 0;             // m/s, forward positive
  double vy = 0;             // m/s, up positive
  double distance = 0;       // m, the flyer's world x
  double height = 0;         // m above the ground
  double spin = 0;           // degrees of the flyer image; grows without bound
  double zoom = 0;           // percent, the scale of chara_mc
  double slow_frames = 0;    // ticks left at the fixed slow_step
  double slow_step = 0;      // s per tick while slow_frames > 0; 0 freezes the flight
  double next_spawn = 0;     // m, where the next field character is placed
  double special_gauge = 0;  // points
  double saved_vx = 0;       // the velocity put aside during a glide or a carry
  double saved_vy = 0;
  double launch_angle = 0;  // the launch control's own
  double launch_power = 0;
  std::optional<double> last_spawn_number;  // the number of the field character spawned last
  bool special_active = false;
  uint8_t special_kind = 0;  // 0 kesra, 1 tamsi, 2 vorn, 3 lisk
  bool hud_parity = false;   // the HUD refreshes on the ticks it is true
  bool block_ready = false;
  bool pell_ready = false;
  bool kesra_ready = false;
  bool tamsi_ready = false;
  bool combo_ready = false;
  bool vorn_ready = false;
  bool lisk_ready = false;
  bool no_gravity = false;
  bool fixed_step = false;  // a time step of 1/30 s
  bool contact_armed = false;
  std::vector<InstanceId> spawn_pool;  // field characters waiting, taken from the end
  bool meter_blind = false;            // the speed meter shows "blind_txt"
  std::optional<double> cff_number;    // the special number of the caption clip
};

// A new game (root frame 15): at rest at half a metre, full zoom, nothing pending. The slow
// step, the saved velocity, the launch values, the special kind, the blind meter and the
// caption number keep what the previous game left.
void reset_flight_state(FlightState& flight);

// The preloader's clearing (root frame 7): every number 0 and every flag false, the pool's
// storage released. The special kind, the blind meter and the caption number stay.
void clear_flight_state(FlightState& flight);

}  // namespace velmora
