/*
 * Maps a released button's character id to a handler that acts on the clip holding the button,
 * covering both the title screen and the in-run HUD. Title and HUD variants of a button share a
 * handler that branches on the id, and some handlers climb to the holder's parent to reach sibling
 * clips. Changes to sound, quality, meter mode and record are stored with save_snapshot; clearing
 * the record also writes the settings file. A handler returns quietly when a clip it needs is
 * missing.
 */
#include "game/flow/button_actions.h"

#include <cmath>
#include <optional>
#include <string>

#include "audio/mixer.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/as2/sound_objects.h"
#include "game/flow/settings_snapshot.h"
#include "game/flow/transitions.h"
#include "game/game_state.h"
#include "game/hud/displays.h"
#include "game/hud/menu.h"
#include "game/save/settings.h"
#include "game/sprite_ids.h"
#include "game/title/title.h"

namespace velmora {
namespace {

// Empty both for a free slot and for an instance with no parent.
std::optional<InstanceId> parent_of(const GameState& game, InstanceId id) {
  const Instance* slot = occupied_slot(game.display_list.slots, id);
  return slot ? slot->parent : std::nullopt;
}

// An absent global volume counts as on; only exactly 0 is off.
bool sound_is_off(const GameState& game) {
  const auto global = game.sound.volumes.find(SoundTarget{SoundTarget::Global{}});
  return global != game.sound.volumes.end() && global->second == 0;
}

// The title's button (80) finds the music beside it, the HUD's (460) one level up.
void toggle_sound(GameState& game, uint16_t id, InstanceId holder) {
  const bool hud = id == HUD_SOUND_BUTTON_ID;
  std::optional<InstanceId> music;
  if (!hud) {
    music = child_named(game, holder, "bgm_mc");
  } else if (const std::optional<InstanceId> parent = parent_of(game, holder)) {
    music = child_named(game, *parent, "bgm_mc");
  }
  // Read before the volume changes, so each press flips it: 0 becomes 100, and any other value, 50
  // included, becomes 0.
  const bool turn_on = sound_is_off(game);
  set_sound_volume(game, SoundTarget{SoundTarget::Global{}}, turn_on ? 100 : 0);
  // Each path saves once per press: the HUD right after the volume change, the title at the end.
  if (hud) save_snapshot(game);
  if (music) {
    // The music is always stopped and restarted from offset 0 only when sound turns on.
    stop_instance_sounds(*game.audio.mixer, *music);
    if (turn_on) start_sound_object(game, *music, 0);
  }
  if (hud) {
    refresh_sound_label(game, holder);
  } else {
    save_snapshot(game);
  }
}

// High goes to Medium, Medium to Low, and Low or any other value to High.
Quality next_quality(Quality quality) {
  switch (quality) {
    case Quality::High:
      return Quality::Medium;
    case Quality::Medium:
      return Quality::Low;
    default:
      return Quality::High;
  }
}

void cycle_quality(GameState& game, uint16_t id, InstanceId holder) {
  game.quality = next_quality(game.quality);
  save_snapshot(game);
  // The title's quality indicator follows the setting by itself.
  if (id == HUD_QUALITY_BUTTON_ID) refresh_quality_label(game, holder);
}

void open_howto(GameState& game, InstanceId holder) {
  const std::optional<InstanceId> howto = child_named(game, holder, "howto_mc");
  if (!howto) return;
  occupied_slot(game.display_list.slots, *howto)->visible = true;
  // The title's buttons are disabled before the how-to clip starts playing.
  enable_title_buttons(game, holder, false);
  goto_label_and_play(game, *howto, "start");
}

// A record that shows as "0.00" is already cleared.
void clear_record(GameState& game, InstanceId holder) {
  if (format_two_decimals(game.record) == "0.00") return;
  // Only a record that shows something other than "0.00" is zeroed, saved to both stores, and has
  // best_mc played.
  game.record = 0;
  save_snapshot(game);
  save_settings(game.settings);
  if (const std::optional<InstanceId> best = child_named(game, holder, "best_mc")) {
    play_instance(game, *best);
  }
}

void close_howto(GameState& game, InstanceId holder) {
  // Each present panel is stopped and its onEnterFrame handler erased, so nothing in a closed
  // panel keeps running; absent panels are skipped.
  for (const char* name : {"about_mc", "aerial_mc", "special_mc", "chara_mc"}) {
    const std::optional<InstanceId> panel = child_named(game, holder, name);
    if (!panel) continue;
    stop_instance(game, *panel);
    game.clip_runtime.enter_frame_handlers.erase(*panel);
  }
  if (const std::optional<InstanceId> parent = parent_of(game, holder)) {
    goto_label_and_play(game, *parent, "hide");
  }
}

void toggle_menu(GameState& game, InstanceId holder) {
  if (game.hud.menu_shown) {
    game.hud.menu_shown = false;
    show_menu_buttons(game, holder, false);
    return;
  }
  // Hover state is sampled at the moment the menu opens, before its buttons show.
  game.hud.menu_any_hovered = any_menu_button_hovered(game, holder);
  game.hud.menu_shown = true;
  show_menu_buttons(game, holder, true);
}

// Without a transition clip the game only pauses.
void leave_run(GameState& game, InstanceId holder, const std::string& label) {
  const std::optional<InstanceId> parent = parent_of(game, holder);
  // A holder without a parent does nothing, not even pause.
  if (!parent) return;
  pause_timelines(game);
  // The transition gets the label passed in, "again" or "gotitle", and the holder's parent.
  if (game.transition_clip) start_transition(game, *game.transition_clip, label, *parent);
}

// The holder only shows its state; its stop mark is left as it was.
void toggle_pause(GameState& game, InstanceId holder) {
  if (game.clip_runtime.paused) {
    resume_timelines(game);
  } else {
    pause_timelines(game);
  }
  // The label is picked after toggling, so pausing shows "pause" and resuming "normal".
  const SpriteDefinition* definition = sprite_definition(game.display_list, holder);
  if (definition == nullptr) return;
  const auto label = definition->labels.find(game.clip_runtime.paused ? "pause" : "normal");
  // A holder without the label keeps its frame, though the pause state has already changed.
  if (label == definition->labels.end()) return;
  goto_frame(game.display_list, holder, label->second);
  if (sprite_payload(game.display_list.slots, holder) != nullptr) {
    // Only sprite holders are stopped after the jump.
    occupied_slot(game.display_list.slots, holder)->playing = false;
  }
}

// fmod keeps a hand-edited 2.5 cycling through 0.5 and 1.5; no integer cast, the file may hold
// anything.
void cycle_meter_mode(GameState& game, InstanceId holder) {
  const std::optional<InstanceId> parent = parent_of(game, holder);
  if (!parent) return;
  const std::optional<InstanceId> meter = child_named(game, *parent, "speed_mc");
  if (!meter) return;
  // Values cycle 0, 1, 2, 0: from 2, 2 + 1 = 3 and fmod gives 0.
  game.meter_setting = std::fmod(game.meter_setting + 1, 3);
  save_snapshot(game);
  apply_meter_mode(game, *meter);
}

}  // namespace

void run_button_action(GameState& game, uint16_t button_character_id, InstanceId holder) {
  switch (button_character_id) {
    // Title and HUD variants share a handler, which tells them apart by the id.
    case TITLE_SOUND_BUTTON_ID:
    case HUD_SOUND_BUTTON_ID:
      toggle_sound(game, button_character_id, holder);
      break;
    case TITLE_QUALITY_BUTTON_ID:
    case HUD_QUALITY_BUTTON_ID:
      cycle_quality(game, button_character_id, holder);
      break;
    case HOWTO_BUTTON_ID:
      open_howto(game, holder);
      break;
    case START_BUTTON_ID:
      goto_label_and_play(game, holder, "start");
      break;
    case CLEAR_RECORD_BUTTON_ID:
      clear_record(game, holder);
      break;
    case HOWTO_CLOSE_BUTTON_ID:
      close_howto(game, holder);
      break;
    case MENU_BUTTON_ID:
      toggle_menu(game, holder);
      break;
    case AGAIN_BUTTON_ID:
      // Again and back-to-title differ only in the label handed to the transition.
      leave_run(game, holder, "again");
      break;
    case PAUSE_BUTTON_ID:
      toggle_pause(game, holder);
      break;
    case METER_BUTTON_ID:
      cycle_meter_mode(game, holder);
      break;
    case BACK_TO_TITLE_BUTTON_ID:
      leave_run(game, holder, "gotitle");
      break;
    default:
      break;
  }
}

}  // namespace velmora
