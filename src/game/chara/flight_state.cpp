/*
 * Two resets of the shared flight record that differ in what they leave: reset_flight_state starts
 * a new game at rest, with contact armed and HUD parity set, while clear_flight_state zeroes every
 * number, including the slow step, the saved velocity and the launch values, and releases the
 * spawn pool's storage.
 */
#include "game/chara/flight_state.h"

#include <vector>

namespace velmora {

void reset_flight_state(FlightState& flight) {
  flight.vx = 0;
  flight.vy = 0;
  flight.distance = 0;
  // update_flight's zoom starts at 100 and falls 2 a tick toward 75.
  flight.height = 0.5;
  flight.spin = 0;
  flight.zoom = 100;
  flight.slow_frames = 0;
  // clear empties the pool but keeps its capacity.
  flight.spawn_pool.clear();
  flight.last_spawn_number.reset();
  flight.special_active = false;
  flight.next_spawn = 0;
  flight.special_gauge = 0;
  // update_flight toggles the parity before it tests it, so the first tick of a game skips the HUD
  // refresh.
  flight.hud_parity = true;
  flight.block_ready = false;
  flight.pell_ready = false;
  flight.kesra_ready = false;
  flight.tamsi_ready = false;
  flight.combo_ready = false;
  flight.vorn_ready = false;
  flight.lisk_ready = false;
  flight.no_gravity = false;
  flight.fixed_step = false;
  // Armed, the contact permits the automatic tamsi kick and the aerial gauge.
  flight.contact_armed = true;
}

void clear_flight_state(FlightState& flight) {
  // Swapping with an empty vector frees the capacity.
  std::vector<InstanceId>().swap(flight.spawn_pool);
  flight.last_spawn_number.reset();
  flight.vx = 0;
  flight.vy = 0;
  flight.distance = 0;
  flight.height = 0;
  flight.spin = 0;
  flight.zoom = 0;
  flight.slow_frames = 0;
  flight.slow_step = 0;
  flight.next_spawn = 0;
  flight.special_gauge = 0;
  flight.saved_vx = 0;
  flight.saved_vy = 0;
  flight.launch_angle = 0;
  flight.launch_power = 0;
  flight.special_active = false;
  flight.hud_parity = false;
  flight.block_ready = false;
  flight.pell_ready = false;
  flight.kesra_ready = false;
  flight.tamsi_ready = false;
  flight.combo_ready = false;
  flight.vorn_ready = false;
  flight.lisk_ready = false;
  flight.no_gravity = false;
  flight.fixed_step = false;
  flight.contact_armed = false;
}

}  // namespace velmora
