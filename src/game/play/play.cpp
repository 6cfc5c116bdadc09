/*
 * Runs the frame scripts of the play screen's sprites and the tweens they register.
 * run_play_frame_script sends the scenery ids to scenery and the chara layer, type indicator and
 * main screen to local functions that switch on the frame number; it returns true for these ids on
 * every frame, so nothing later in the chain handles them. The frame scripts store clip references
 * on GameState (flyer, pell, menu, contact, special and others) that later frames and refresh_hud
 * read. They also register onEnterFrame closures such as zoom_pan_tick and crash_intro_tick, each
 * of which returns true on its last tick.
 */
#include "game/play/play.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/saturate.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/as2/sound_objects.h"
#include "game/chara/clip_state.h"
#include "game/chara/flight.h"
#include "game/game_state.h"
#include "game/hud/displays.h"
#include "game/hud/menu.h"
#include "game/play/scenery.h"
#include "game/sprite_ids.h"

namespace velmora {
namespace {

// Declared ahead so run_play_frame_script can dispatch to them before their definitions.
void run_chara_layer(GameState& game, InstanceId chara, uint16_t frame);
void run_type_indicator(GameState& game, InstanceId indicator);
void run_play_screen(GameState& game, InstanceId main, uint16_t frame);

}  // namespace

bool run_play_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                           uint16_t frame) {
  // Tested before the switch: the five scenery layer ids share one script.
  if (is_scenery_layer(character_id)) {
    run_scenery_layer_script(game, instance, character_id);
    return true;
  }
  switch (character_id) {
    case SCENERY_STAGE_ID:
      run_scenery_stage_script(game, instance, frame);
      return true;
    case CHARA_LAYER_ID:
      run_chara_layer(game, instance, frame);
      return true;
    case TYPE_INDICATOR_ID:
      run_type_indicator(game, instance);
      return true;
    case PLAY_SCREEN_ID:
      run_play_screen(game, instance, frame);
      return true;
    default:
      return false;
  }
}

namespace {

// chara_mc opens at 7000 % on the launch spot and zooms out to the whole field in 15 frames.
constexpr double CHARA_START_SCALE = 7000;
// These equal the zoom's first tick: at frame 0, h = 0 and the scale is 7000, so x = -84.75 × 7000
// / -100 + 350 = 6282.5 and y = -300 × 7000 / -100 + 200 = 21200, and frame 1 shows no jump.
constexpr double CHARA_START_X = 6282.5;
constexpr double CHARA_START_Y = 21200;
// On its last tick h = 1: scale 100, x = -100 × 100 / -100 + 350 = 450, y = -200 × 100 / -100 +
// 200 = 400.
constexpr ZoomPan CHARA_ZOOM_PAN{0, 15, 100, 7000, -100, -84.75, -200, -300};
// The centre of the 700 x 400 stage, where the zoom aims.
constexpr double STAGE_CENTRE_X = 350;
constexpr double STAGE_CENTRE_Y = 200;

// crash_intro_tick ends once tween_counter reaches it.
constexpr double CRASH_INTRO_FRAMES = 30;
constexpr double SCORE_ZOOM_FRAMES = 10;
// refresh_hud shows out_mc only while the height is strictly above this.
constexpr double OUT_OF_SCREEN_HEIGHT = 14;  // m: above it the flyer shows in the inset

// The field characters in the order frame 44 of chara_mc pools them, with their numbers.
struct FieldCharacter {
  const char* name;
  double number;
};
// fill_spawn_pool inserts in this order, each at a random place, so the order only decides which
// random draw each character gets.
constexpr std::array<FieldCharacter, 7> POOL_ORDER{{{"dova_mc", 5},
                                                    {"lisk_mc", 4},
                                                    {"vorn_mc", 3},
                                                    {"tamsi_mc", 2},
                                                    {"bruhn_mc", 7},
                                                    {"kesra_mc", 1},
                                                    {"odrell_mc", 6}}};
// The name at index k is the one shown for type number k + 1.
constexpr std::array<const char*, 4> TYPE_NAMES{"typea_mc", "typeb_mc", "typec_mc", "typed_mc"};

void set_child_visible(GameState& game, InstanceId parent, const char* name, bool visible) {
  if (const std::optional<InstanceId> found = child_named(game, parent, name)) {
    set_visible(game, *found, visible);
  }
}

// Replaces what an edit-text child shows; a child of another kind is left alone.
void set_child_text(GameState& game, InstanceId parent, const char* name, std::string text) {
  const std::optional<InstanceId> found = child_named(game, parent, name);
  if (!found) return;
  auto* edit = std::get_if<EditTextInstance>(&occupied_slot(game.display_list.slots, *found)->kind);
  if (edit != nullptr) edit->current_text = std::move(text);
}

// The same percent on both axes.
void set_scale(GameState& game, InstanceId id, double scale) {
  set_xscale(game.display_list.slots, id, scale);
  set_yscale(game.display_list.slots, id, scale);
}

void register_enter_frame(GameState& game, InstanceId id, InstanceClosure closure) {
  // Replaces any handler already on the instance, so an instance has at most one onEnterFrame
  // closure.
  game.clip_runtime.enter_frame_handlers.insert_or_assign(id, std::move(closure));
}

void goto_child_label(GameState& game, InstanceId parent, const char* name,
                      const std::string& label, bool play) {
  const std::optional<InstanceId> found = child_named(game, parent, name);
  if (!found) return;
  if (play) {
    goto_label_and_play(game, *found, label);
  } else {
    goto_label_and_stop(game, *found, label);
  }
}

// Each field character of chara_mc learns its number, the flyer's picture and its marker, and
// joins the spawn pool at a random place.
void fill_spawn_pool(GameState& game, InstanceId chara) {
  for (const FieldCharacter& field : POOL_ORDER) {
    const std::optional<InstanceId> character = child_named(game, chara, field.name);
    if (!character) continue;
    // Every character gets the same garro_mc of the flyer; it stays empty until chara_mc's frame
    // 15 has set flyer_clip.
    const std::optional<InstanceId> image =
        game.flyer_clip ? child_named(game, *game.flyer_clip, "garro_mc") : std::nullopt;
    // Each character's marker in contact_mc bears the character's own name.
    const std::optional<InstanceId> indicator =
        game.contact_clip ? child_named(game, *game.contact_clip, field.name) : std::nullopt;
    // A character with no clip state still joins the pool; only its record is skipped.
    const auto state = game.chara.clip_states.find(*character);
    if (state != game.chara.clip_states.end()) {
      state->second.number = field.number;
      state->second.flyer = image;
      state->second.indicator = indicator;
    }
    std::vector<InstanceId>& pool = game.chara.flight.spawn_pool;
    const double n = static_cast<double>(pool.size());
    const double r = game.game_random.next_unit();
    // In doubles until after the min: (n + 1) * r may round up to n + 1.
    const double index = std::fmin(std::floor((n + 1) * r), n);
    // The place is uniform over 0..n: with three already pooled and r = 0.6, floor(4 × 0.6) = 2,
    // so the new one goes in before the third.
    pool.insert(pool.begin() + saturate_cast<ptrdiff_t>(index), *character);
  }
}

void run_chara_layer(GameState& game, InstanceId chara, uint16_t frame) {
  switch (frame) {
    case 1:
      stop_instance(game, chara);
      set_scale(game, chara, CHARA_START_SCALE);
      set_x(game.display_list.slots, chara, CHARA_START_X);
      set_y(game.display_list.slots, chara, CHARA_START_Y);
      // The zoom starts at frame 0 of CHARA_ZOOM_PAN and the lambda keeps its own copy, so each
      // frame-1 visit restarts it.
      register_enter_frame(game, chara,
                           [pan = CHARA_ZOOM_PAN](GameState& g, InstanceId id) mutable {
                             return zoom_pan_tick(g, id, pan);
                           });
      break;
    case 2:
    case 45:
      stop_instance(game, chara);
      break;
    case 15:
      // These references, set here, let the frame-44 pool fill attach the flyer's picture; pell_mc
      // takes the launch angle negated.
      game.flyer_clip = child_named(game, chara, "garro_mc");
      game.pell_clip = child_named(game, chara, "pell_mc");
      if (game.pell_clip) {
        set_rotation(game.display_list.slots, *game.pell_clip, -game.chara.flight.launch_angle);
      }
      break;
    case 44:
      // Also needs contact_clip, which main_mc's frame 2 sets, for the markers.
      fill_spawn_pool(game, chara);
      break;
    default:
      break;
  }
}

void run_type_indicator(GameState& game, InstanceId indicator) {
  stop_instance(game, indicator);
  // All four are hidden first; a missing entry, an empty number, or one that is not 1, 2, 3 or 4
  // leaves them all hidden.
  for (const char* name : TYPE_NAMES) set_child_visible(game, indicator, name, false);
  const auto entry = game.play.type_numbers.find(indicator);
  if (entry == game.play.type_numbers.end() || !entry->second) return;
  const double number = *entry->second;
  for (size_t k = 0; k < TYPE_NAMES.size(); ++k) {
    if (number == static_cast<double>(k + 1))
      set_child_visible(game, indicator, TYPE_NAMES[k], true);
  }
}

// Frame 1: a new game's screen, before anything moves.
void reset_play_screen(GameState& game, InstanceId main) {
  stop_instance(game, main);
  resume_timelines(game);
  goto_child_label(game, main, "chara_mc", "stop", false);
  if (const std::optional<InstanceId> back = child_named(game, main, "back_mc")) {
    goto_label_and_stop(game, *back, "stop");
    set_visible(game, *back, true);
  }
  // Drops whatever onEnterFrame main_mc still had from the last game, such as flight_tick.
  game.clip_runtime.enter_frame_handlers.erase(main);
  // Undoes what sound_fade_tick took down at the end of the last game.
  set_sound_volume(game, SoundTarget{SoundTarget::Instance{main}}, 100);
}

// Frame 2: the references other screens read, the high-score text, and the scenery on standby.
void set_up_play_screen(GameState& game, InstanceId main) {
  stop_instance(game, main);
  game.special_clip = child_named(game, main, "special_mc");
  if (game.special_clip) set_visible(game, *game.special_clip, false);
  game.menu_clip = child_named(game, main, "menu_mc");
  game.contact_clip = child_named(game, main, "contact_mc");
  set_child_visible(game, main, "out_mc", false);
  if (const std::optional<InstanceId> high = child_named(game, main, "highscore_mc")) {
    // The record is held in hud.score_texts under the highscore_mc clip, with two decimals.
    game.hud.score_texts[*high] = format_two_decimals(game.record);
  }
  game.aerial_clip = child_named(game, main, "aerial_mc");
  game.speed_clip = child_named(game, main, "speed_mc");
  goto_child_label(game, main, "chara_mc", "standby", true);
  goto_child_label(game, main, "back_mc", "standby", true);
}

// Frame 3: the run starts; the HUD's again and pause buttons become active.
void start_play_screen(GameState& game, InstanceId main) {
  goto_child_label(game, main, "chara_mc", "start", true);
  goto_child_label(game, main, "back_mc", "start", true);
  const std::optional<InstanceId> menu = child_named(game, main, "menu_mc");
  // Without menu_mc neither slot is assigned, so both keep their earlier values.
  if (!menu) return;
  game.again_slot = activate_button_pair(game, *menu, "again_btn", "againd_btn");
  game.pause_slot = activate_button_pair(game, *menu, "pause_btn", "paused_btn");
}

void run_play_screen(GameState& game, InstanceId main, uint16_t frame) {
  switch (frame) {
    case 1:
      reset_play_screen(game, main);
      break;
    case 2:
      set_up_play_screen(game, main);
      break;
    case 3:
      start_play_screen(game, main);
      break;
    case 15:
      set_child_visible(game, main, "back_mc", false);
      // tween_counter starts NaN and crash_intro_tick only adds 1, so it must be zeroed first; the
      // intro then counts ticks 1 to 30.
      game.play.tween_counter = 0;
      register_enter_frame(game, main, &crash_intro_tick);
      break;
    case 35:
      if (const std::optional<InstanceId> music = child_named(game, main, "bgm_mc")) {
        goto_frame_and_stop(game, *music, 3);
      }
      break;
    case 45:
      stop_instance(game, main);
      // From here each tick of main_mc goes to flight_tick.
      register_enter_frame(game, main, &flight_tick);
      break;
    case 46:
    case 140:
      set_child_visible(game, main, "back_mc", false);
      break;
    case 89:
    case 104:
    case 163:
      set_child_visible(game, main, "back_mc", true);
      break;
    case 93:
    case 113:
    case 139:
    case 207:
      stop_instance(game, main);
      break;
    case 114:
      stop_instance(game, main);
      set_child_visible(game, main, "back_mc", false);
      break;
    case 151:
      if (const std::optional<InstanceId> caption = child_named(game, main, "cff_mc")) {
        // run_type_indicator reads type_numbers by instance id, so cff_mc's next run of that
        // script shows the flight's number.
        game.play.type_numbers[*caption] = game.chara.flight.cff_number;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void refresh_hud(GameState& game, double score, double height, bool record, double vx, double vy) {
  // Nothing is refreshed before main_mc is known or after its slot is vacated.
  if (!game.main_clip || occupied_slot(game.display_list.slots, *game.main_clip) == nullptr) {
    return;
  }
  const InstanceId main = *game.main_clip;
  if (const std::optional<InstanceId> out = child_named(game, main, "out_mc")) {
    if (height > OUT_OF_SCREEN_HEIGHT) {
      set_visible(game, *out, true);
      const auto shown = game.hud.out_heights.find(*out);
      // The text is rewritten only when the height differs from the one last shown, kept in
      // hud.out_heights.
      if (shown == game.hud.out_heights.end() || shown->second != height) {
        game.hud.out_heights[*out] = height;
        set_child_text(game, *out, "height_txt", format_two_decimals(height));
      }
    } else {
      set_visible(game, *out, false);
    }
  }
  std::optional<std::string> record_text;
  if (const std::optional<InstanceId> score_clip = child_named(game, main, "score_mc")) {
    // show_score_value returns a text only when the high score should change; otherwise
    // highscore_mc keeps its text.
    record_text = show_score_value(game, *score_clip, score, record);
  }
  if (const std::optional<InstanceId> high = child_named(game, main, "highscore_mc");
      high && record_text) {
    set_child_text(game, *high, "score_txt", std::move(*record_text));
  }
  if (const std::optional<InstanceId> meter = child_named(game, main, "speed_mc")) {
    update_speed_meter(game, *meter, vx, vy);
  }
  if (const std::optional<InstanceId> panel = child_named(game, main, "specialchara_mc")) {
    show_field_characters(game, *panel);
  }
}

bool zoom_pan_tick(GameState& game, InstanceId chara, ZoomPan& pan) {
  const double n = pan.frame;
  // Eased time: with 15 frames, n = 7 gives h = 49 / 225 ≈ 0.218.
  const double h = n * n / pan.frames / pan.frames;
  // The reciprocal of the scale moves linearly: at h ≈ 0.218, 1/s ≈ (0.01 - 0.000143) × 0.218 +
  // 0.000143 ≈ 0.00229, so s ≈ 437 %.
  const double s = 1 / ((1 / pan.scale_end - 1 / pan.scale_start) * h + 1 / pan.scale_start);
  set_scale(game, chara, s);
  // The eased point (x_start to x_end in chara_mc's own space) lands on the stage centre: a local
  // point p sits at x + p × s / 100.
  const double x = ((pan.x_end - pan.x_start) * h + pan.x_start) * s / -100 + STAGE_CENTRE_X;
  const double y = s * ((pan.y_end - pan.y_start) * h + pan.y_start) / -100 + STAGE_CENTRE_Y;
  set_x(game.display_list.slots, chara, x);
  set_y(game.display_list.slots, chara, y);
  pan.frame = n + 1;
  // Ticks run for n = 0 through frames, 16 in all; the one drawing h = 1 returns true.
  if (pan.frame <= pan.frames) return false;
  if (game.main_clip) goto_label_and_play(game, *game.main_clip, "standby");
  return true;
}

bool crash_intro_tick(GameState& game, InstanceId main) {
  game.play.tween_counter += 1;
  const double b = game.play.tween_counter;
  const double power = game.chara.flight.launch_power;
  if (const std::optional<InstanceId> crash = child_named(game, main, "crash_mc")) {
    // Each tick takes 0.2 off the multiplier: with launch power 4, b = 1 gives 1.0, b = 2 gives
    // 0.8, and the caption is hidden from b = 6.
    const double alpha = ((power * 25 - b * 100) / 5 + 100) / 100;
    const auto multiplier = static_cast<float>(alpha);
    // A missing needle or gauge leaves the power NaN: no NaN may reach the colour transform.
    if (std::isfinite(multiplier)) {
      Instance* slot = occupied_slot(game.display_list.slots, *crash);
      slot->color_transform.mult.a = multiplier;
      slot->script_transform = true;
      // The caption slides from 443.3 at b = 1 to 250 at b = 30, 200 px in all.
      set_x(game.display_list.slots, *crash, -200 * b / 30 + 450);
      const double percent = static_cast<double>(multiplier) * 100;
      // back_mc reappears as soon as the caption is under full opacity.
      if (percent < 100) set_child_visible(game, main, "back_mc", true);
      if (percent <= 0) set_visible(game, *crash, false);
    }
  }
  if (const std::optional<InstanceId> chara = child_named(game, main, "chara_mc")) {
    // chara_mc slides with the caption, 200 / 30 px per tick.
    set_x(game.display_list.slots, *chara, -6.666666666666667 * b + 450);
  }
  return b >= CRASH_INTRO_FRAMES;
}

bool score_zoom_tick(GameState& game, InstanceId score) {
  game.play.tween_counter += 1;
  const double b = game.play.tween_counter;
  // After 10 ticks the score is at 200 %, x = 600, y = 185; b = 0 would give 100 %, 687.5, 25.6.
  set_scale(game, score, b * 100 / 10 + 100);
  set_x(game.display_list.slots, score, -87.5 * b / 10 + 687.5);
  set_y(game.display_list.slots, score, 159.4 * b / 10 + 25.6);
  return b >= SCORE_ZOOM_FRAMES;
}

bool sound_fade_tick(GameState& game, InstanceId main) {
  const SoundTarget target{SoundTarget::Instance{main}};
  const auto entry = game.sound.volumes.find(target);
  // fmax also takes a NaN volume to 0, so the fade always ends.
  const double volume = entry == game.sound.volumes.end() ? 99 : std::fmax(entry->second - 1, 0);
  set_sound_volume(game, target, volume);
  return volume <= 0;
}

}  // namespace velmora
