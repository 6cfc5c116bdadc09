/*
 * Advances the flyer's ballistic flight by one tick and drives the screen from the result.
 * update_flight runs the active special, checks whether the run has ended, picks a time step,
 * moves the flyer under gravity with ground bounces, then derives zoom and spin, spawns field
 * characters, raises the record, refreshes the HUD and aerial gauge, and positions the flyer, the
 * kicker and the parallax. Every number lives in game.chara.flight, which the kicker and field
 * characters also read and write; they add velocity through kick_flyer. flight_tick runs as main's
 * enter-frame handler until end_run replaces it.
 */
#include "game/chara/flight.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/as2/sound_objects.h"
#include "game/chara/encounters.h"
#include "game/chara/kicker_flyer.h"
#include "game/flow/settings_snapshot.h"
#include "game/game_state.h"
#include "game/hud/aerial.h"
#include "game/hud/displays.h"
#include "game/hud/menu.h"
#include "game/play/play.h"
#include "game/play/scenery.h"

namespace velmora {
namespace {

// 128 px in metres at 150 px per metre: the step keeps a tick's travel near that.
constexpr double STEP_TRAVEL = 0.8533333333333334;
// 9.8 / 30: a tick's worth of gravity, the floor of the speed the step divides by.
constexpr double STEP_MIN_SPEED = 0.32666666666666666;
// The longest step: time_step never returns more, and start_slow_motion caps its slow step at the
// same value.
constexpr double MAX_STEP = 1.0 / 30;
// m/s², applied as a constant acceleration in move_flyer; 19.6 in bounce is twice this.
constexpr double GRAVITY = 9.8;
constexpr double PIXELS_PER_METRE = 150;
// Past this height the flyer leaves the screen; the inset shows it instead.
constexpr double OFFSCREEN_HEIGHT = 14;
// The band in which the zoom follows the height exactly, so the flyer keeps one screen height.
constexpr double BAND_LOW = 2.735042735042735;
constexpr double BAND_HIGH = 10.256410256410257;
// A kind 2 special above this height starts the glide, which then holds the flyer exactly here.
constexpr double GLIDE_HEIGHT = 2.3;
// The glide's forward speed in m/s; glide drains the gauge by vx / 1000 a tick, so 0.055 a tick at
// this speed.
constexpr double GLIDE_SPEED = 55;

// With a slow step of 0, time_step returns 0 for this many ticks, so the flyer stands still until
// slow_frames or slow_step is overwritten.
constexpr double FREEZE_FRAMES = 1000;

// Positions are kept to 1/20 px and only written when finite; the script then owns the matrix.
void write_x(GameState& game, InstanceId id, double x) {
  Instance* slot = occupied_slot(game.display_list.slots, id);
  if (slot == nullptr || !std::isfinite(x)) return;
  // trunc rounds toward zero: 12.37 becomes 247.4 twentieths, then 247, so 12.35; -12.37 becomes
  // -12.35.
  slot->matrix.tx = static_cast<float>(std::trunc(x * 20) / 20);
  slot->script_transform = true;
}

void write_y(GameState& game, InstanceId id, double y) {
  Instance* slot = occupied_slot(game.display_list.slots, id);
  if (slot == nullptr || !std::isfinite(y)) return;
  slot->matrix.ty = static_cast<float>(std::trunc(y * 20) / 20);
  slot->script_transform = true;
}

void play_flyer(GameState& game, const std::string& label) {
  if (const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip)) {
    goto_label_and_play(game, *flyer, label);
  }
}

// Multipliers of 100 % and offsets of 0 leave the colours unchanged.
AsColorTransform identity_tint() {
  return AsColorTransform{100, 0, 100, 0, 100, 0, 100, 0};
}

// The inset's image snaps back at once, while the on-screen image fades back over 20 frames.
void end_special(GameState& game) {
  game.chara.flight.special_active = false;
  tint_offscreen_flyer(game, identity_tint());
  tween_flyer_tint(game, identity_tint(), 20);
}

void freeze(FlightState& flight) {
  flight.slow_frames = FREEZE_FRAMES;
  flight.slow_step = 0;
}

// Tamsi's kick of its own, just before a fall would reach the ground.
void tamsi_auto_kick(GameState& game) {
  FlightState& flight = game.chara.flight;
  if (!(flight.vx < 2) || !(flight.vy <= 0) || !(flight.height < 5) ||
      !(flight.vy * flight.vy / GRAVITY >= flight.height) || !flight.contact_armed ||
      flight.slow_frames != 0 || flight.no_gravity) {
    return;
  }
  // end_special runs first, so kick_flyer sees no active special and uses the gauge as plain
  // power, without the tamsi modifiers.
  end_special(game);
  kick_flyer(game, flight.special_gauge, 45);
  flight.special_gauge = 0;
  // Disarming the contact keeps this kick from firing again on the next ticks.
  flight.contact_armed = false;
  freeze(flight);
  play_flyer(game, "cffbd");
}

void start_glide(GameState& game) {
  FlightState& flight = game.chara.flight;
  flight.slow_frames = 0;
  flight.fixed_step = true;
  // Setting the height to exactly GLIDE_HEIGHT makes run_special_phase's strict test send the next
  // tick to glide rather than here again.
  flight.height = GLIDE_HEIGHT;
  flight.vx = GLIDE_SPEED;
  flight.vy = 0;
  if (const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip)) {
    // A counter of 0 lets glide start swinging the image.
    game.chara.flyer_states[*flyer].counter = 0;
    goto_label_and_play(game, *flyer, "cffc");
  }
}

void end_glide(GameState& game) {
  FlightState& flight = game.chara.flight;
  // The velocity that start_carry put aside comes back.
  flight.vx = flight.saved_vx;
  flight.vy = flight.saved_vy;
  flight.meter_blind = false;
  if (const std::optional<InstanceId> meter = live_clip(game, game.speed_clip)) {
    apply_meter_mode(game, *meter);
    update_speed_meter(game, *meter, flight.vx, flight.vy);
  }
  flight.no_gravity = false;
  flight.fixed_step = false;
  flight.special_gauge = 0;
  end_special(game);
  const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip);
  if (!flyer) return;
  if (const auto state = game.chara.flyer_states.find(*flyer);
      state != game.chara.flyer_states.end()) {
    // Without the counter, glide stops calling swing_glider.
    state->second.counter.reset();
  }
  if (const std::optional<InstanceId> image = child_named(game, *flyer, "garro_mc")) {
    // Undoes the swing's vertical offset.
    write_y(game, *image, 0);
  }
  goto_label_and_stop(game, *flyer, "normal");
}

// The flyer swings on the glide and its lights stream past.
void swing_glider(GameState& game, InstanceId flyer, double counter) {
  game.chara.flyer_states[flyer].counter = counter + 1;
  const std::optional<InstanceId> image = child_named(game, flyer, "garro_mc");
  // Period 20 ticks, amplitude 60 px: at tick 5 the image sits 60 px up from 0.
  if (image) write_y(game, *image, 60 * std::sin((counter + 1) * 2 * std::numbers::pi / 20));
  if (const std::optional<InstanceId> count = child_named(game, flyer, "count_txt")) {
    if (auto* text =
            std::get_if<EditTextInstance>(&occupied_slot(game.display_list.slots, *count)->kind)) {
      // The gauge as a percentage of 30, rounded: a gauge of 15 shows 50.
      text->current_text =
          number_to_string(std::floor(game.chara.flight.special_gauge / 30 * 100 + 0.5));
    }
  }
  // With no image the base stays NaN, and write_y then leaves a wrapped light's y as it was.
  double base = std::numeric_limits<double>::quiet_NaN();
  if (image)
    base = static_cast<double>(occupied_slot(game.display_list.slots, *image)->matrix.ty) - 50;
  struct Light {
    std::string_view name;
    double speed;
    double wrap;
  };
  constexpr std::array<Light, 3> LIGHTS{
      {{"light1_mc", 20, -150}, {"light2_mc", 10, -100}, {"light3_mc", 30, -200}}};
  for (const Light& light : LIGHTS) {
    const std::optional<InstanceId> clip = child_named(game, flyer, light.name);
    if (!clip) continue;
    const double x =
        static_cast<double>(occupied_slot(game.display_list.slots, *clip)->matrix.tx) - light.speed;
    // A light moving 20 px a tick from 0 passes -150 after 8 ticks, then restarts at x 0 with a
    // new height between base and base + 100.
    if (x <= light.wrap) {
      write_x(game, *clip, 0);
      write_y(game, *clip, base + 100 * game.game_random.next_unit());
    } else {
      write_x(game, *clip, x);
    }
  }
}

void glide(GameState& game) {
  FlightState& flight = game.chara.flight;
  // vx / 1000 a tick: at vx = 10 during the carry that is 0.01, at the glide's 55 it is 0.055.
  flight.special_gauge += flight.vx * (-1.0 / 30) / 1000 * 30;
  if (flight.special_gauge <= 0) {
    end_glide(game);
    return;
  }
  const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip);
  if (!flyer) return;
  const auto state = game.chara.flyer_states.find(*flyer);
  if (state == game.chara.flyer_states.end() || !state->second.counter) return;
  swing_glider(game, *flyer, *state->second.counter);
}

// Step A: what the running special does before the flight moves.
void run_special_phase(GameState& game) {
  FlightState& flight = game.chara.flight;
  // Kinds 0 and 3 have no per-tick step; they act in kick_flyer and bounce.
  if (flight.special_kind == 1) {
    tamsi_auto_kick(game);
  } else if (flight.special_kind == 2) {
    if (flight.height > GLIDE_HEIGHT) {
      start_glide(game);
    } else {
      glide(game);
    }
  }
}

bool run_has_ended(const FlightState& flight) {
  // height is exactly 0 only after bounce; the slow-frame test keeps a freeze from ending the run,
  // and a NaN velocity never ends it.
  return flight.height == 0 && flight.slow_frames == 0 && flight.vx < 0.0001 && flight.vy < 0.0001;
}

// Step B: the flyer rests; the menu opens for good, the score zooms in and the sound fades.
void end_run(GameState& game) {
  FlightState& flight = game.chara.flight;
  flight.vx = 0;
  flight.vy = 0;
  // The equality tells the HUD whether this run holds the record.
  refresh_hud(game, flight.distance, flight.height, game.record == flight.distance, 0, 0);
  save_snapshot(game);
  const std::optional<InstanceId> main = live_clip(game, game.main_clip);
  if (!main) return;
  if (const std::optional<InstanceId> menu = child_named(game, *main, "menu_mc")) {
    game.pause_slot = activate_button_pair(game, *menu, "paused_btn", "pause_btn");
    game.hud.menu_auto_hide = false;
    game.hud.menu_any_hovered = any_menu_button_hovered(game, *menu);
    game.hud.menu_shown = true;
    show_menu_buttons(game, *menu, true);
  }
  if (const std::optional<InstanceId> score = child_named(game, *main, "score_mc")) {
    game.play.tween_counter = 0;
    game.clip_runtime.enter_frame_handlers.insert_or_assign(*score,
                                                            InstanceClosure(&score_zoom_tick));
  }
  // This drops flight_tick: the run never flies again.
  game.clip_runtime.enter_frame_handlers.insert_or_assign(*main, InstanceClosure(&sound_fade_tick));
}

// Step C.2; every max and min skips a NaN operand.
double time_step(FlightState& flight) {
  if (flight.slow_frames > 0) {
    flight.slow_frames -= 1;
    // With a slow step of 0 the result is 0, which is how freeze stops the flight.
    return std::fmin(
        flight.slow_step,
        STEP_TRAVEL / std::fmax(flight.vx, GRAVITY * flight.slow_step + std::fabs(flight.vy)));
  }
  if (flight.fixed_step) return MAX_STEP;
  // The factor raises the allowed travel high up: at height 20 it is 2.8 - 0.41 = 2.39, and with
  // vx = 100 the step is 2.39 * 0.853 / 100 ≈ 0.0204 s. Below about 4.56 m the factor is 1; at
  // height 0, 8.2 / 0 is infinite and the max gives 1.
  return std::fmin(std::fmax(2.8 - 8.2 / flight.height, 1) * STEP_TRAVEL /
                       std::fmax(flight.vx, std::fabs(flight.vy) + STEP_MIN_SPEED),
                   MAX_STEP);
}

void play_bounce_sound(GameState& game, InstanceId flyer, std::string_view name, double volume) {
  const std::optional<InstanceId> clip = child_named(game, flyer, name);
  if (!clip) return;
  set_sound_volume(game, SoundTarget{SoundTarget::Instance{*clip}}, volume);
  // The caller caps volume at 100; below 1, that is under 1/30 m/s, the volume is set but no sound
  // starts.
  if (volume >= 1) goto_label_and_play(game, *clip, "soundplay");
}

void bounce(GameState& game) {
  FlightState& flight = game.chara.flight;
  // The speed at height 0, recovered from the negative height already reached: vy = -10 at height
  // -0.3 gives √(100 - 5.88) ≈ 9.70. fmax keeps the square root off a negative operand.
  const double ground_speed = std::sqrt(std::fmax(flight.height * 19.6 + flight.vy * flight.vy, 0));
  // An active lisk special spends 6 gauge a bounce and rebounds at 110 % instead of losing 20 %.
  if (flight.special_active && flight.special_kind == 3) {
    flight.special_gauge -= 6;
    if (flight.special_gauge <= 0) {
      flight.special_gauge = 0;
      end_special(game);
    }
    flight.contact_armed = false;
    play_flyer(game, "cffd");
    flight.vx = flight.vx * 1.1;
    // The rebound always goes upward, whatever the sign of vy before.
    flight.vy = ground_speed * 1.1;
  } else {
    flight.vx = flight.vx * 0.8;
    flight.vy = ground_speed * 0.8;
    if (const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip)) {
      // Full volume from about 3.33 m/s.
      play_bounce_sound(game, *flyer, "se1_mc", std::fmin(30 * flight.vx, 100));
      play_bounce_sound(game, *flyer, "se2_mc", std::fmin(30 * flight.vy, 100));
    }
  }
  flight.height = 0;
  flight.kesra_ready = false;
}

// Steps C.3 to C.5: the tick's horizontal travel in metres.
double move_flyer(GameState& game, double dt) {
  FlightState& flight = game.chara.flight;
  // The distance advances in both modes.
  flight.distance += flight.vx * dt;
  if (flight.no_gravity) {
    flight.height += flight.vy * dt;
    return flight.vx * dt;
  }
  const double g = -GRAVITY * dt;
  // The exact constant-acceleration step: from rest with dt = 1/30, the height drops 9.8 / 1800 ≈
  // 0.0054 m.
  flight.height += (0.5 * g + flight.vy) * dt;
  flight.vy += g;
  if (flight.height < 0) bounce(game);
  return flight.vx * dt;
}

// Step E: at most one field character a tick comes onto the field ahead of the flyer.
void spawn(GameState& game) {
  FlightState& flight = game.chara.flight;
  // A spawn is due once next_spawn is at most 20 m ahead: at distance 35 with next_spawn 50, 50 ≤
  // 55 spawns and moves next_spawn to 60. One tick spawns at most once even when several are due;
  // a NaN distance spawns nothing.
  if (!(flight.next_spawn <= flight.distance + 20)) return;
  flight.next_spawn += 10;
  // The spawn point still advances when the pool is empty.
  if (flight.spawn_pool.empty()) {
    flight.last_spawn_number.reset();
    return;
  }
  const InstanceId character = flight.spawn_pool.back();
  flight.spawn_pool.pop_back();
  place_field_character(game, character);
}

// Step G.
void place_on_screen(GameState& game, InstanceId chara, bool zoom_changed) {
  const FlightState& flight = game.chara.flight;
  if (const std::optional<InstanceId> flyer = live_clip(game, game.flyer_clip)) {
    if (const std::optional<InstanceId> image = child_named(game, *flyer, "garro_mc")) {
      // Whole degrees, set only when they change.
      const double rotation = std::floor(flight.spin + 0.5);
      if (rotation != scale_rotation_of(game.display_list.slots, *image).rotation) {
        set_rotation(game.display_list.slots, *image, rotation);
      }
    }
    if (flight.height > OFFSCREEN_HEIGHT) {
      set_visible(game, *flyer, false);
    } else {
      const bool in_band = BAND_LOW < flight.height && flight.height < BAND_HIGH;
      // Inside the band the zoom is about 205.13 / height, so this y scaled by zoom / 100 stays
      // near -400 / 1.3, about -308 px; outside it the flyer sits at 150 px per metre.
      write_y(game, *flyer,
              in_band ? -100 / flight.zoom * 400 / 1.3 : -PIXELS_PER_METRE * flight.height);
      set_visible(game, *flyer, true);
    }
  }
  if (zoom_changed) {
    set_xscale(game.display_list.slots, chara, flight.zoom);
    set_yscale(game.display_list.slots, chara, flight.zoom);
  }
  const std::optional<InstanceId> kicker = live_clip(game, game.pell_clip);
  if (!kicker) return;
  const auto state = game.chara.kicker_states.find(*kicker);
  if (state == game.chara.kicker_states.end()) return;
  // The kicker stays at its world x, so it slides left in px as the flyer's distance grows.
  const double x = (state->second.world_x - flight.distance) * PIXELS_PER_METRE;
  const double margin = state->second.screen_margin;
  write_x(game, *kicker, x);
  // At zoom 100 the kicker shows while margin + x is above -250 px.
  set_visible(game, *kicker, -25000 / flight.zoom < margin + x);
  // The kicker's closure runs only after its position and visibility are written.
  invoke_instance_closure(game, *kicker);
}

}  // namespace

void kick_flyer(GameState& game, double power, double angle) {
  FlightState& flight = game.chara.flight;
  // An active kesra special doubles the power and costs 10 gauge.
  if (flight.special_active && flight.special_kind == 0) {
    flight.special_gauge -= 10;
    if (flight.special_gauge <= 0) {
      flight.special_gauge = 0;
      end_special(game);
    }
    play_flyer(game, "cffa");
    power *= 2;
  } else if (flight.special_active && flight.special_kind == 1 && flight.special_gauge < 60) {
    flight.special_gauge = std::fmin(flight.special_gauge + 0.2 * power, 60);
    play_flyer(game, "cffbc");
    power *= 0.9;
  }
  const double a = angle * std::numbers::pi / 180;
  // Power 15 at 45° adds about 10.6 m/s to each component.
  flight.vx = flight.vx + power * std::cos(a);
  flight.vy = std::fabs(flight.vy) + power * std::sin(a);
}

void update_flight(GameState& game) {
  FlightState& flight = game.chara.flight;
  // The special phase runs before the end check, so a glide that ends or an automatic kick this
  // tick is seen by it.
  if (flight.special_active) run_special_phase(game);
  if (run_has_ended(flight)) {
    end_run(game);
    return;
  }

  // Toggled before the test, so the HUD refreshes every second tick.
  flight.hud_parity = !flight.hud_parity;
  const double dt = time_step(flight);
  const double travel = move_flyer(game, dt);

  const double previous_zoom = flight.zoom;
  // The lower limit is 20; the upper limit, max(zoom - 2, 75), lets a zoom above 75 fall only 2 a
  // tick. From 100 it goes 98, 96 and on down to 75. At height 5 the zoom is 41.0. The result is
  // floored to tenths.
  flight.zoom =
      std::floor(std::fmin(std::fmax(205.13 / flight.height, 20), std::fmax(flight.zoom - 2, 75)) /
                 0.1) *
      0.1;
  const bool zoom_changed = flight.zoom != previous_zoom;
  // Degrees per tick, capped at 30: 0.5 m of travel turns the image 15°.
  flight.spin += std::fmin(travel * 30, 30);

  spawn(game);

  // A NaN distance (a kick from a missing record) must not reach the saved record.
  game.record = std::fmax(game.record, flight.distance);
  if (flight.hud_parity) {
    refresh_hud(game, flight.distance, flight.height, game.record == flight.distance, flight.vx,
                flight.vy);
  }
  if (const std::optional<InstanceId> aerial = live_clip(game, game.aerial_clip)) {
    // The gauge counts as ready only with contact armed and the flyer between 3 and 10 m.
    const bool ready = flight.contact_armed && 3 <= flight.height && flight.height <= 10;
    update_aerial_gauge(game, *aerial, ready, flight.vy <= 0, dt);
  }

  const std::optional<InstanceId> main = live_clip(game, game.main_clip);
  if (!main) return;
  const std::optional<InstanceId> chara = child_named(game, *main, "chara_mc");
  if (chara) {
    place_on_screen(game, *chara, zoom_changed);
    step_field_characters(game, *chara);
  }
  if (const std::optional<InstanceId> back = child_named(game, *main, "back_mc")) {
    update_parallax(game, *back, zoom_changed);
  }
}

bool flight_tick(GameState& game, InstanceId /*main*/) {
  update_flight(game);
  return false;
}

}  // namespace velmora
