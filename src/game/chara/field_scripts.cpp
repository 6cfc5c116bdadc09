/*
 * Runs the frame scripts of the field characters: run_field_frame_script picks a character's
 * script by id, and the script acts on the frame number the clip has reached. Frame 1 copies the
 * character's row of FIELD_CONSTANTS into its clip record and marks it scripted, and later frames
 * read those values back, such as the release kick. The scripts share game.chara.flight: they save
 * and restore its velocity, set slow motion and gravity, and raise or clear the readiness flags
 * that decide whether a later character's prompt frame offers a special. Most scripts also steer
 * the carried image "garro_mc" by setting positions and a per-tick MotionStep, and some install a
 * closure that ticks the instance until a later frame stops it.
 */
#include "game/chara/field_scripts.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/encounters.h"
#include "game/chara/flight.h"
#include "game/chara/kicker_flyer.h"
#include "game/chara/trails.h"
#include "game/game_state.h"
#include "game/hud/displays.h"
#include "game/hud/special_prompt.h"
#include "game/sprite_ids.h"

namespace velmora {
namespace {

// Table entries equal to this mark constants a character does not have, so set_up_character leaves
// those record fields as they were.
constexpr double NaN = ClipState::UNSET;
// Converts the flight's metres into image pixels, with up as negative y. For example, a height of
// 2 metres puts the image at y = -300.
constexpr double PIXELS_PER_METRE = 150;

// Each row begins with the sprite id that field_constants matches.
constexpr std::array<FieldConstants, 7> FIELD_CONSTANTS{{
    {VORN_ID, 1.0 / 6, 0.8333333333333334, 10, 45, 25, 60, 451.1, 245.8, 1051.1, 714.3, NaN},
    {LISK_ID, 0, 0.8333333333333334, 11, 70, 24, 45, 288.6, 245.8, 726.1, 714.3, NaN},
    {KESRA_ID, -1.0 / 12, 2.0 / 3, NaN, NaN, 35, 45, -60, 245.8, 664.3, NaN, NaN},
    {TAMSI_ID, 1.0 / 6, 0.8333333333333334, 11, 20, 25, 30, 526, 245.8, 605.65, NaN, NaN},
    {DEFLECTOR_ID, -1.0 / 6, 1, NaN, NaN, NaN, NaN, 430, 430, NaN, NaN, NaN},
    {DAMPER_ID, -1.0 / 6, 1, NaN, NaN, NaN, NaN, 217.9, 217.9, NaN, NaN, 0.7},
    {DOVA_ID, -1.0 / 6, 0.8333333333333334, NaN, NaN, NaN, NaN, 0, NaN, NaN, NaN, NaN},
}};

// What a script works with: the record, the carried image and the flight as the script began.
struct Scene {
  // The character instance the script runs on.
  InstanceId self = 0;
  // This is empty when the character has no such child, and the image helpers below then do
  // nothing.
  std::optional<InstanceId> image;  // the child "garro_mc"
  double d = 0;                     // distance
  double h = 0;                     // height
  double wx = 0;                    // the record's world_x
};

// Copies the flight numbers at the moment of the call. A script that changes flight.height or
// distance afterwards still computes with the old values held in the Scene.
Scene scene_of(GameState& game, InstanceId self) {
  return Scene{self, find_child(game.display_list.slots, self, "garro_mc"),
               game.chara.flight.distance, game.chara.flight.height,
               clip_state(game, self).world_x};
}

FlightState& flight_of(GameState& game) {
  return game.chara.flight;
}

// Only set_up_character sets this, on frame 1. Every readiness flag below is changed only when it
// is set.
bool scripted(GameState& game, InstanceId self) {
  return clip_state(game, self).scripted;
}

// A slow step of zero holds the flight still for up to 1000 ticks, or until unfreeze.
void freeze(GameState& game) {
  flight_of(game).slow_frames = 1000;
  flight_of(game).slow_step = 0;
}

// Clears the remaining slow frames and puts the step back to 1/30.
void unfreeze(GameState& game) {
  flight_of(game).slow_frames = 0;
  flight_of(game).slow_step = 1.0 / 30;
}

// Writes both fields directly, replacing any slow motion already running.
void slow_motion(GameState& game, double frames, double step) {
  flight_of(game).slow_frames = frames;
  flight_of(game).slow_step = step;
}

// Returns quietly when there is no speed clip or its slot is empty.
void refresh_meter(GameState& game) {
  const std::optional<InstanceId> meter = game.speed_clip;
  if (!meter || occupied_slot(game.display_list.slots, *meter) == nullptr) return;
  apply_meter_mode(game, *meter);
  update_speed_meter(game, *meter, flight_of(game).vx, flight_of(game).vy);
}

// Keeps the flight's velocity so that restore_velocity can bring it back after a scripted glide.
// meter_blind is set before the refresh, so the meter is redrawn in that mode.
void save_velocity(GameState& game) {
  FlightState& flight = flight_of(game);
  flight.saved_vx = flight.vx;
  flight.saved_vy = flight.vy;
  flight.meter_blind = true;
  refresh_meter(game);
}

// Does not touch the meter. Callers call meter_refresh after their kick.
void restore_velocity(GameState& game) {
  FlightState& flight = flight_of(game);
  flight.vx = flight.saved_vx;
  flight.vy = flight.saved_vy;
}

// Ends the blind mode that save_velocity started and redraws the meter with the current velocity.
void meter_refresh(GameState& game) {
  flight_of(game).meter_blind = false;
  refresh_meter(game);
}

// Does nothing when the record has no flyer or the flyer's slot is empty.
void set_flyer_visible(GameState& game, InstanceId self, bool visible) {
  const std::optional<InstanceId> flyer = clip_state(game, self).flyer;
  if (!flyer) return;
  if (Instance* slot = occupied_slot(game.display_list.slots, *flyer)) slot->visible = visible;
}

void set_child_visible(GameState& game, InstanceId parent, std::string_view name, bool visible) {
  const std::optional<InstanceId> child =
      find_child(game.display_list.slots, parent, std::string(name));
  if (!child) return;
  if (Instance* slot = occupied_slot(game.display_list.slots, *child)) slot->visible = visible;
}

// When ready, the clip stays where it is, since callers stop it first, and prompt_pending records
// that a prompt is waiting. Otherwise the clip plays on past its stop.
void prompt_if(GameState& game, InstanceId self, bool ready) {
  if (ready) {
    start_special_prompt(game);
    clip_state(game, self).prompt_pending = true;
  } else {
    play_instance(game, self);
  }
}

// Clears cff_number before sending the main clip to the label. Nothing happens without a main
// clip.
void caption(GameState& game, const std::string& label) {
  const std::optional<InstanceId> main = game.main_clip;
  if (!main || occupied_slot(game.display_list.slots, *main) == nullptr) return;
  flight_of(game).cff_number.reset();
  goto_label_and_play(game, *main, label);
}

// Resets anim_counter so that the new tick counts from zero. insert_or_assign replaces any closure
// this instance already had.
void install_closure(GameState& game, InstanceId self, bool (*tick)(GameState&, InstanceId)) {
  clip_state(game, self).anim_counter = 0;
  game.clip_runtime.instance_closures.insert_or_assign(self, InstanceClosure(tick));
}

void stop_and_drop_closure(GameState& game, InstanceId self) {
  stop_instance(game, self);
  game.clip_runtime.instance_closures.erase(self);
}

// Shifts the image by dx and dy pixels from where it is now.
void move_image(GameState& game, const Scene& scene, double dx, double dy) {
  if (!scene.image) return;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  set_x(slots, *scene.image, x_of(slots, *scene.image) + dx);
  set_y(slots, *scene.image, y_of(slots, *scene.image) + dy);
}

// Without an image, found is false and id 0 is passed, and set_flyer_motion then makes no change.
void motion(GameState& game, const Scene& scene, double dx, double dy, double drot) {
  set_flyer_motion(game, scene.image.has_value(), scene.image.value_or(0), dx, dy, drot);
}

void tint_image(GameState& game, const Scene& scene) {
  copy_flyer_tint(game, scene.self, scene.image.has_value(), scene.image.value_or(0));
}

// The image takes the flyer's place on the field, turned as the flyer is.
void put_image_at_flyer(GameState& game, const Scene& scene, bool rotation_first) {
  if (!scene.image) return;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  const double spin = flight_of(game).spin;
  if (rotation_first) set_rotation(slots, *scene.image, spin);
  set_y(slots, *scene.image, -PIXELS_PER_METRE * scene.h);
  set_x(slots, *scene.image, (scene.d - scene.wx) * PIXELS_PER_METRE);
  if (!rotation_first) set_rotation(slots, *scene.image, spin);
}

// A sprite without a table row leaves the record untouched and not marked scripted.
void set_up_character(GameState& game, InstanceId self, uint16_t sprite) {
  const FieldConstants* constants = field_constants(sprite);
  if (constants == nullptr) return;
  ClipState& record = clip_state(game, self);
  record.scripted = true;
  // An unset constant is left as it was.
  const auto put = [](double& field, double value) {
    if (!std::isnan(value)) field = value;
  };
  put(record.hit_offset, constants->hit_offset);
  put(record.hit_height, constants->hit_height);
  put(record.bump_power, constants->bump_power);
  put(record.bump_angle, constants->bump_angle);
  put(record.release_power, constants->release_power);
  put(record.release_angle, constants->release_angle);
  put(record.crash_extent, constants->crash_extent);
  put(record.block_extent, constants->block_extent);
  put(record.special_extent, constants->special_extent);
  put(record.combo_extent, constants->combo_extent);
  put(record.speed_factor, constants->speed_factor);
}

// Vorn's and lisk's prompt frame.
void pair_prompt(GameState& game, InstanceId self, bool ready) {
  // The clip is stopped first, so that prompt_if can leave it waiting. A scripted vorn or lisk
  // arms kesra and disarms tamsi.
  stop_instance(game, self);
  if (scripted(game, self)) {
    flight_of(game).kesra_ready = true;
    flight_of(game).tamsi_ready = false;
  }
  prompt_if(game, self, ready);
}

// Vorn's and lisk's combo: the flyer's image goes through the pair's trail.
void start_combo(GameState& game, InstanceId self, double aim_x,
                 bool (*tick)(GameState&, InstanceId)) {
  const Scene scene = scene_of(game, self);
  if (scripted(game, self)) flight_of(game).kesra_ready = true;
  tint_image(game, scene);
  set_flyer_visible(game, self, false);
  place_carried_flyer(game, self);
  motion(game, scene, (aim_x - (scene.d - scene.wx) * PIXELS_PER_METRE) / 24,
         (scene.h * PIXELS_PER_METRE - 300) / 24, 15);
  caption(game, "combo");
  install_closure(game, self, tick);
}

// Looks up the carried image at call time and passes whether it was found.
void carry(GameState& game, InstanceId self, double dx) {
  const Scene scene = scene_of(game, self);
  carry_flyer(game, self, scene.image.has_value(), scene.image.value_or(0), dx);
}

void release(GameState& game, InstanceId self) {
  const Scene scene = scene_of(game, self);
  release_flyer(game, self, scene.image.has_value(), scene.image.value_or(0));
}

void drop(GameState& game, InstanceId self, double spin_offset) {
  const Scene scene = scene_of(game, self);
  drop_flyer(game, self, scene.image.has_value(), scene.image.value_or(0), spin_offset);
}

// Frames with no case do nothing. Frame 1 has to run before frames 6 and 37, which use the
// record's constants.
void run_vorn(GameState& game, InstanceId self, uint16_t frame) {
  switch (frame) {
    case 1:
      set_up_character(game, self, VORN_ID);
      break;
    case 2:
    case 4:
    case 36:
    case 101:
      stop_instance(game, self);
      break;
    case 3:
      register_prompt_number(game, self);
      break;
    case 5:
      pair_prompt(game, self, flight_of(game).vorn_ready);
      break;
    case 6:
      bump_flyer(game, self);
      break;
    case 37: {
      const Scene scene = scene_of(game, self);
      FlightState& flight = flight_of(game);
      // Saving first lets a later release restore the velocity the flyer had before the catch.
      save_velocity(game);
      flight.combo_ready = true;
      tint_image(game, scene);
      set_flyer_visible(game, self, false);
      slow_motion(game, 100, 0.01);
      // Chosen so that in 41 slow ticks of 0.01 the flyer covers (wx - d) * 150 + 700 pixels. For
      // example, with d = wx, vx = 700 / 41 / 150 / 0.01 ≈ 11.38.
      flight.vx = ((scene.wx - scene.d) * PIXELS_PER_METRE + 700) / 41 / PIXELS_PER_METRE / 0.01;
      flight.vy = 0;
      flight.no_gravity = true;
      put_image_at_flyer(game, scene, true);
      // Over 41 steps the image moves from the flyer's place to x = 550 and y = -100, since -150h
      // + (150h - 100) = -100.
      motion(game, scene, (550 - (scene.d - scene.wx) * PIXELS_PER_METRE) / 41,
             (scene.h * PIXELS_PER_METRE - 100) / 41, 5);
      install_closure(game, self, &vorn_catch_tick);
      break;
    }
    case 38:
      move_image(game, scene_of(game, self), 50, 0);
      break;
    case 42:
    case 46:
    case 50:
    case 71:
      move_image(game, scene_of(game, self), 25, 0);
      break;
    // Gravity comes back and the flyer leaves at vx 30 and vy 1 under a very short slow step. drop
    // then lets it fall from the image's place and removes the catch closure.
    case 78:
      flight_of(game).no_gravity = false;
      flight_of(game).vx = 30;
      flight_of(game).vy = 1;
      slow_motion(game, 20, 0.001665741511631924);
      drop(game, self, 0);
      break;
    case 102:
      start_combo(game, self, 250, &vorn_lisk_combo_tick);
      break;
    case 127:
      carry(game, self, 3.235294117647059);
      break;
    case 144:
      release(game, self);
      break;
    case 162:
      stop_and_drop_closure(game, self);
      break;
    default:
      break;
  }
}

// Follows the same frame pattern as vorn, with its own frame numbers, targets and step counts.
void run_lisk(GameState& game, InstanceId self, uint16_t frame) {
  switch (frame) {
    case 1:
      set_up_character(game, self, LISK_ID);
      break;
    case 2:
    case 4:
    case 36:
    case 94:
      stop_instance(game, self);
      break;
    case 3:
      register_prompt_number(game, self);
      break;
    case 5:
      pair_prompt(game, self, flight_of(game).lisk_ready);
      break;
    case 6:
      bump_flyer(game, self);
      break;
    case 37: {
      const Scene scene = scene_of(game, self);
      FlightState& flight = flight_of(game);
      save_velocity(game);
      flight.combo_ready = true;
      set_flyer_visible(game, self, false);
      slow_motion(game, 100, 0.01);
      flight.vx = ((scene.wx - scene.d) * PIXELS_PER_METRE + 250) / 30 / PIXELS_PER_METRE / 0.01;
      flight.vy = 0;
      flight.no_gravity = true;
      tint_image(game, scene);
      if (scene.image) {
        std::vector<InstanceSlot>& slots = game.display_list.slots;
        set_y(slots, *scene.image, -PIXELS_PER_METRE * scene.h);
        set_rotation(slots, *scene.image, flight.spin);
        set_x(slots, *scene.image, (scene.d - scene.wx) * PIXELS_PER_METRE);
        // x is read back after set_x, so it equals (d - wx) * 150.
        const double x = x_of(slots, *scene.image);
        // Horizontally the image reaches x = 225 over 30 steps, but vertically it reaches y = -525
        // in 13 steps: -150h + 13 × (150h - 525)/13.
        motion(game, scene, (225 - x) / 30, (scene.h * PIXELS_PER_METRE - 525) / 13, 15);
      }
      install_closure(game, self, &lisk_catch_tick);
      break;
    }
    case 39:
      move_image(game, scene_of(game, self), 0, -50);
      break;
    case 42:
    case 47:
      move_image(game, scene_of(game, self), 0, -25);
      break;
    case 51:
    // Keeps the existing dx and drot, or a default MotionStep when there is none, and only changes
    // dy. Nine steps of 58.333 add 525 pixels, and frame 60 stops the vertical motion.
    case 60: {
      const Scene scene = scene_of(game, self);
      if (!scene.image) break;
      MotionStep step;
      if (const auto found = game.chara.motion_steps.find(*scene.image);
          found != game.chara.motion_steps.end()) {
        step = found->second;
      }
      step.dy = frame == 51 ? 58.333333333333336 : 0;
      game.chara.motion_steps[*scene.image] = step;
      break;
    }
    // Works like vorn's frame 78, but with vy 2 and a spin offset of 5.
    case 68:
      move_image(game, scene_of(game, self), 25, 0);
      flight_of(game).no_gravity = false;
      flight_of(game).vx = 30;
      flight_of(game).vy = 2;
      slow_motion(game, 20, 0.0016629752630943483);
      drop(game, self, 5);
      break;
    case 95:
      start_combo(game, self, 275, &lisk_vorn_combo_tick);
      break;
    case 120:
      carry(game, self, 1.7647058823529411);
      break;
    case 137:
      release(game, self);
      break;
    case 156:
      stop_and_drop_closure(game, self);
      break;
    default:
      break;
  }
}

// Kesra holds two images: K inside its child "kesra_mc" and D, its own "garro_mc".
std::optional<InstanceId> kesra_image_k(GameState& game, InstanceId self) {
  // Returns empty when "kesra_mc" is missing.
  const std::optional<InstanceId> holder = find_child(game.display_list.slots, self, "kesra_mc");
  return holder ? find_child(game.display_list.slots, *holder, "garro_mc") : std::nullopt;
}

void tint_k(GameState& game, InstanceId self) {
  const std::optional<InstanceId> k = kesra_image_k(game, self);
  copy_flyer_tint(game, self, k.has_value(), k.value_or(0));
}

// Reads flight once. Every case below uses the same reference.
void run_kesra(GameState& game, InstanceId self, uint16_t frame) {
  FlightState& flight = flight_of(game);
  switch (frame) {
    case 1:
      set_up_character(game, self, KESRA_ID);
      break;
    case 2:
    case 4:
    case 15:
    case 22:
    case 164:
      stop_instance(game, self);
      break;
    case 3:
      register_prompt_number(game, self);
      break;
    case 5:
      // Freezes the flight and hides the real flyer while K, in the flyer's colour, stands in for
      // it. The special is offered only if kesra_ready was set by an earlier character.
      stop_instance(game, self);
      tint_k(game, self);
      freeze(game);
      set_flyer_visible(game, self, false);
      if (scripted(game, self)) flight.tamsi_ready = false;
      prompt_if(game, self, flight.kesra_ready);
      break;
    case 14:
      // The flyer is put on the ground and stopped before the flight resumes.
      flight.height = 0;
      flight.vx = 0;
      flight.vy = 0;
      unfreeze(game);
      // Tamsi's special catches the flyer; without it the run ends on the next tick.
      if (flight.special_active && flight.special_kind == 1) {
        set_flyer_visible(game, self, true);
        set_child_visible(game, self, "stop_mc", false);
        goto_label_and_play(game, self, "cffb");
      }
      break;
    case 23:
      // Holds the flight again while the closure moves the carried image.
      freeze(game);
      if (scripted(game, self)) flight.kesra_ready = true;
      tint_k(game, self);
      install_closure(game, self, &carried_flyer_tick);
      break;
    case 30: {
      const Scene scene = scene_of(game, self);
      tint_image(game, scene);
      motion(game, scene, 6, -2, 7.2);
      break;
    }
    // Lifts the image 75 px a step while it spins quickly.
    case 80:
      motion(game, scene_of(game, self), 0, -75, 102.85714285714286);
      break;
    case 88: {
      const Scene scene = scene_of(game, self);
      motion(game, scene, 0, 0, 0);
      save_velocity(game);
      // Covers wx - d metres in 39 ticks of 0.01, and fmax keeps it from going backwards when the
      // flyer is already past the character. For example, with wx - d = 3.9, vx = 10.
      flight.vx = std::fmax((scene.wx - scene.d) / 39 / 0.01, 0);
      flight.vy = 0;
      flight.no_gravity = true;
      slow_motion(game, 50, 0.01);
      break;
    }
    case 127: {
      const Scene scene = scene_of(game, self);
      if (scene.image) {
        // The image is moved above the character. Eight steps of 87.5 bring it from y = -700 back
        // down to 0.
        set_x(game.display_list.slots, *scene.image, 0);
        set_y(game.display_list.slots, *scene.image, -700);
      }
      motion(game, scene, 0, 87.5, 60);
      break;
    }
    case 134: {
      // The saved velocity comes back first, so that the release kick acts on it rather than on
      // the glide velocity.
      restore_velocity(game);
      flight.no_gravity = false;
      const ClipState& record = clip_state(game, self);
      kick_flyer(game, record.release_power, record.release_angle);
      meter_refresh(game);
      set_flyer_visible(game, self, true);
      // Moves the flyer 0.3 metres forward and up from the character.
      flight.distance += 0.3;
      flight.height += 0.3;
      start_slow_motion(flight, 20, 0.5);
      caption(game, "kesra");
      break;
    }
    default:
      break;
  }
}

void run_tamsi(GameState& game, InstanceId self, uint16_t frame) {
  FlightState& flight = flight_of(game);
  switch (frame) {
    case 1:
      set_up_character(game, self, TAMSI_ID);
      break;
    case 2:
    case 4:
    case 36:
    case 164:
      stop_instance(game, self);
      break;
    case 3:
      register_prompt_number(game, self);
      break;
    case 5:
      // kesra_ready is raised before the prompt, and tamsi_ready is read before this frame sets
      // it.
      stop_instance(game, self);
      if (scripted(game, self)) flight.kesra_ready = true;
      prompt_if(game, self, flight.tamsi_ready);
      // The first tamsi of a game offers nothing; it arms the next one.
      if (scripted(game, self)) flight.tamsi_ready = true;
      break;
    case 6:
      bump_flyer(game, self);
      break;
    case 37: {
      const Scene scene = scene_of(game, self);
      save_velocity(game);
      // The flyer is held while the image travels over 62 steps to x = 275 and y = -100.
      freeze(game);
      if (scene.image) {
        std::vector<InstanceSlot>& slots = game.display_list.slots;
        set_y(slots, *scene.image, -PIXELS_PER_METRE * scene.h);
        set_x(slots, *scene.image, (scene.d - scene.wx) * PIXELS_PER_METRE);
        motion(game, scene, (275 - (scene.d - scene.wx) * PIXELS_PER_METRE) / 62,
               (scene.h * PIXELS_PER_METRE - 100) / 62, 5);
        set_rotation(slots, *scene.image, flight.spin);
      }
      // Sets the height the flyer has after the carry.
      flight.height = 2.0 / 3;
      tint_image(game, scene);
      set_flyer_visible(game, self, false);
      install_closure(game, self, &carried_flyer_tick);
      break;
    }
    case 100: {
      const Scene scene = scene_of(game, self);
      slow_motion(game, 50, 0.01);
      // In 45 ticks of 0.01 the flyer covers (wx - d) * 150 + 275 pixels, reaching the point the
      // image was sent toward in frame 37.
      flight.vx = ((scene.wx - scene.d) * PIXELS_PER_METRE + 275) / 45 / PIXELS_PER_METRE / 0.01;
      flight.vy = 0;
      flight.no_gravity = true;
      caption(game, "white");
      break;
    }
    case 145: {
      // Shows the flyer, brings back gravity and the saved velocity, then applies the record's
      // release kick.
      set_flyer_visible(game, self, true);
      flight.no_gravity = false;
      restore_velocity(game);
      const ClipState& record = clip_state(game, self);
      kick_flyer(game, record.release_power, record.release_angle);
      meter_refresh(game);
      start_slow_motion(flight, 20, 1);
      caption(game, "metu");
      break;
    }
    default:
      break;
  }
}

void run_dova(GameState& game, InstanceId self, uint16_t frame) {
  switch (frame) {
    case 1:
      set_up_character(game, self, DOVA_ID);
      break;
    case 2:
    case 31:
      stop_instance(game, self);
      break;
    case 3:
      // A scripted dova arms the block and clears the pell and tamsi prompts.
      if (scripted(game, self)) {
        flight_of(game).block_ready = true;
        flight_of(game).pell_ready = false;
        flight_of(game).tamsi_ready = false;
      }
      break;
    case 15:
      start_slow_motion(flight_of(game), 15, 1);
      break;
    default:
      break;
  }
}

// The deflector sends the flyer off at 10 to 80 degrees, keeping its speed.
void redirect(GameState& game, InstanceId self, uint16_t frame) {
  FlightState& flight = flight_of(game);
  // Takes the size of the travel angle in degrees, so upward and downward travel are treated the
  // same.
  const double degrees = std::fabs(std::atan2(flight.vy, flight.vx)) * 180 / std::numbers::pi;
  // fmod maps the angle into [0, 90), so a falls in [10, 80). For example, vx = 10 and vy = -10
  // gives 45, then (45 + 45) mod 90 = 0, so a = 10. Flat travel gives 45 mod 90 = 45, so a = 10 +
  // 45 × 70/90 = 45.
  const double a = std::fmod(degrees + 45, 90) * 70 / 90 + 10;
  const double s = std::sqrt(flight.vx * flight.vx + flight.vy * flight.vy);
  const double radians = a * std::numbers::pi / 180;
  flight.vx = s * std::cos(radians);
  // The flyer keeps speed s. Since sin(a) is positive for these angles, vy always comes out
  // positive.
  flight.vy = s * std::sin(radians);
  // Both arrows follow the angle, so a later redirect never leaves both shown.
  set_child_visible(game, self, "up_mc", a >= 45);
  set_child_visible(game, self, "down_mc", a < 45);
  start_slow_motion(flight, 30, 1);
  // Only frame 11 clears block_ready. Frame 44 redirects without touching it.
  if (frame == 11 && scripted(game, self)) flight.block_ready = false;
  // The curry is drawn once, here, and captured in the closure, so every tick uses the same one.
  clip_state(game, self).anim_counter = 0;
  game.clip_runtime.instance_closures.insert_or_assign(
      self, InstanceClosure([curry = draw_curry_throw(game)](GameState& g, InstanceId id) {
        return curry_tick(g, id, curry);
      }));
}

void run_deflector(GameState& game, InstanceId self, uint16_t frame) {
  switch (frame) {
    case 1:
      set_up_character(game, self, DEFLECTOR_ID);
      break;
    case 2:
    case 43:
    case 76:
      stop_instance(game, self);
      break;
    case 3:
      freeze(game);
      break;
    case 11:
    case 44:
      redirect(game, self, frame);
      break;
    default:
      break;
  }
}

void run_damper(GameState& game, InstanceId self, uint16_t frame) {
  FlightState& flight = flight_of(game);
  switch (frame) {
    case 1:
      set_up_character(game, self, DAMPER_ID);
      break;
    case 2:
    case 41:
    case 72:
      stop_instance(game, self);
      break;
    case 3:
      // Freezes the flight until frame 11 or 42 sends it on.
      freeze(game);
      break;
    case 11:
    case 42: {
      const double factor = clip_state(game, self).speed_factor;
      flight.vx *= factor;
      // vy becomes non-negative before scaling. For example, with a factor of 0.7, vx 20 and vy
      // -10 become 14 and 7.
      flight.vy = std::fabs(flight.vy) * factor;
      start_slow_motion(flight, 30, 1);
      if (frame == 11 && scripted(game, self)) flight.block_ready = false;
      break;
    }
    default:
      break;
  }
}

void run_prompt_clip(GameState& game, InstanceId self, uint16_t frame) {
  switch (frame) {
    case 1:
      freeze(game);
      break;
    case 5:
      stop_instance(game, self);
      // The special prompt is offered only when pell_ready is set. prompt_wait then handles every
      // entered frame while the clip stays stopped.
      if (flight_of(game).pell_ready) {
        start_special_prompt(game);
        game.clip_runtime.enter_frame_handlers.insert_or_assign(self,
                                                                InstanceClosure(&prompt_wait));
      } else {
        play_instance(game, self);
      }
      break;
    case 6:
      start_slow_motion(flight_of(game), 20, 1);
      break;
    case 18:
      // Ends the freeze from frame 1 and disarms the block.
      stop_instance(game, self);
      unfreeze(game);
      flight_of(game).block_ready = false;
      break;
    case 65:
      stop_instance(game, self);
      break;
    default:
      break;
  }
}

}  // namespace

// Scans the seven rows in order and returns the first match, or nullptr for an unknown sprite. The
// pointer refers to the static table.
const FieldConstants* field_constants(uint16_t sprite) {
  for (const FieldConstants& constants : FIELD_CONSTANTS) {
    if (constants.sprite == sprite) return &constants;
  }
  return nullptr;
}

// Returns true for any character this file scripts, even on frames that do nothing, and false
// otherwise. The stopping clip only stops on frame 13.
bool run_field_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                            uint16_t frame) {
  switch (character_id) {
    case VORN_ID:
      run_vorn(game, instance, frame);
      return true;
    case LISK_ID:
      run_lisk(game, instance, frame);
      return true;
    case KESRA_ID:
      run_kesra(game, instance, frame);
      return true;
    case TAMSI_ID:
      run_tamsi(game, instance, frame);
      return true;
    case DOVA_ID:
      run_dova(game, instance, frame);
      return true;
    case DEFLECTOR_ID:
      run_deflector(game, instance, frame);
      return true;
    case DAMPER_ID:
      run_damper(game, instance, frame);
      return true;
    case PROMPT_CLIP_ID:
      run_prompt_clip(game, instance, frame);
      return true;
    case STOPPING_CLIP_ID:
      if (frame == 13) stop_instance(game, instance);
      return true;
    default:
      return false;
  }
}

}  // namespace velmora
