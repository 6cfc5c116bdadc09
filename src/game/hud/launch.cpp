/*
 * Drives the launch control through a chain of closures. Frame 1 installs meter_angle_tick as the
 * current task and meter_press as the mouse-down handler. A press swaps in meter_power_tick and
 * installs meter_release for mouse up. The release reads the needle's rotation and the gauge's
 * scale into the flight's angle and power, sets the flight's velocity and starts the main clip.
 * Both swings are timed from hud.meter_clock_start against clock_ms, and they share the one
 * current-task slot, so only one swing runs at a time.
 */
#include "game/hud/launch.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/game_state.h"

namespace velmora {
namespace {

// A missing needle or gauge leaves the angle or the power as NaN, and the velocity becomes NaN
// with it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Full power, 100 percent, is 30 m/s.
constexpr double SPEED_PER_PERCENT = 0.3;

void set_child_visible(GameState& game, InstanceId parent, std::string_view name, bool visible) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    occupied_slot(game.display_list.slots, *child)->visible = visible;
  }
}

bool over_menu(const GameState& game) {
  return game.menu_clip.has_value() && game.hud.menu_any_hovered;
}

double elapsed(const GameState& game) {
  return game.clock_ms - game.hud.meter_clock_start;
}

// Restarts the shared clock and replaces whatever current task was running, so each swing begins
// from its zero pose.
void start_swinging(GameState& game, InstanceId control, bool (*tick)(GameState&, InstanceId)) {
  game.hud.meter_clock_start = game.clock_ms;
  game.clip_runtime.current_task = CurrentTask{control, InstanceClosure(tick)};
}

}  // namespace

double needle_rotation(double elapsed_ms) {
  // The needle moves 0.18 degrees per ms over a 180-degree phase. At 250 ms, l = 45 and the
  // rotation is -45. At 500 ms, l = 90 and the rotation is -90. At 750 ms, l = 135 and the
  // rotation is -min(135, 45) = -45.
  const double l = std::floor(std::fmod(elapsed_ms * 0.18, 180) + 0.5);
  return -std::fmin(l, 180 - l);
}

double gauge_scale(double elapsed_ms) {
  // The gauge moves 0.3 percent per ms over a 200-step phase. At 500 ms, l = 150 and the scale is
  // min(150, 50) = 50.
  const double l = std::floor(std::fmod(elapsed_ms * 0.3, 200) + 0.5);
  return std::fmin(l, 200 - l);
}

void run_launch_frame(GameState& game, InstanceId control, uint16_t frame) {
  switch (frame) {
    // Resets the control to the angle stage. Any earlier task and both mouse handlers are dropped,
    // release_mc is hidden and the gauge is collapsed to zero scale before the needle starts to
    // swing.
    case 1: {
      stop_instance(game, control);
      game.clip_runtime.current_task.reset();
      game.clip_runtime.mouse_up_handlers.erase(control);
      game.clip_runtime.mouse_down_handlers.erase(control);
      set_child_visible(game, control, "release_mc", false);
      if (const std::optional<InstanceId> gauge = child_named(game, control, "meter2_mc")) {
        set_xscale(game.display_list.slots, *gauge, 0);
        set_yscale(game.display_list.slots, *gauge, 0);
      }
      start_swinging(game, control, &meter_angle_tick);
      game.clip_runtime.mouse_down_handlers.insert_or_assign(control,
                                                             InstanceClosure(&meter_press));
      break;
    }
    case 2: {
      const FlightState& flight = game.chara.flight;
      // Shows the values the release stored, the angle with a degree sign and the power with a
      // percent sign.
      set_variable(game, control, "angle", number_to_string(flight.launch_angle) + "\u00B0");
      set_variable(game, control, "power", number_to_string(flight.launch_power) + "%");
      break;
    }
    case 5:
      stop_instance(game, control);
      break;
    default:
      break;
  }
}

bool meter_angle_tick(GameState& game, InstanceId control) {
  if (const std::optional<InstanceId> needle = child_named(game, control, "meter1_mc")) {
    set_rotation(game.display_list.slots, *needle, needle_rotation(elapsed(game)));
  }
  return false;
}

bool meter_power_tick(GameState& game, InstanceId control) {
  if (const std::optional<InstanceId> gauge = child_named(game, control, "meter2_mc")) {
    set_xscale(game.display_list.slots, *gauge, gauge_scale(elapsed(game)));
    // The y scale is set from the x scale read back from the slot, so both axes match what the
    // slot holds.
    set_yscale(game.display_list.slots, *gauge,
               scale_rotation_of(game.display_list.slots, *gauge).xscale);
  }
  return false;
}

bool meter_press(GameState& game, InstanceId control) {
  // A press while the pointer rests on the open menu's buttons is ignored, and the needle keeps
  // swinging.
  if (over_menu(game)) return false;
  // Dropping the task freezes the needle at its current rotation, which the release later reads as
  // the angle.
  game.clip_runtime.current_task.reset();
  game.clip_runtime.mouse_down_handlers.erase(control);
  set_child_visible(game, control, "release_mc", true);
  set_child_visible(game, control, "press_mc", false);
  start_swinging(game, control, &meter_power_tick);
  game.clip_runtime.mouse_up_handlers.insert_or_assign(control, InstanceClosure(&meter_release));
  return true;
}

bool meter_release(GameState& game, InstanceId control) {
  game.clip_runtime.current_task.reset();
  game.clip_runtime.mouse_down_handlers.erase(control);
  FlightState& flight = game.chara.flight;
  const std::optional<InstanceId> needle = child_named(game, control, "meter1_mc");
  const std::optional<InstanceId> gauge = child_named(game, control, "meter2_mc");
  // The needle swings to negative rotations, so negating the rotation gives an upward angle. For
  // example, rotation -45 with power 80 gives vx = vy ≈ 0.7071 × 80 × 0.3 ≈ 16.97 m/s.
  flight.launch_angle =
      needle ? -scale_rotation_of(game.display_list.slots, *needle).rotation : NaN;
  flight.launch_power = gauge ? scale_rotation_of(game.display_list.slots, *gauge).xscale : NaN;
  const double a = flight.launch_angle * std::numbers::pi / 180;
  flight.vx = std::cos(a) * flight.launch_power * SPEED_PER_PERCENT;
  flight.vy = std::sin(a) * flight.launch_power * SPEED_PER_PERCENT;
  if (game.main_clip) goto_label_and_play(game, *game.main_clip, "start");
  set_child_visible(game, control, "press_mc", false);
  set_child_visible(game, control, "release_mc", false);
  // The control plays on from where it stopped. Frame 2 shows the values and frame 5 stops it.
  play_instance(game, control);
  return true;
}

}  // namespace velmora
