/*
 * Runs one game step and the script pump that follows it. tick_frame advances every timeline, runs
 * the enter-frame handlers of instances that are not paused, then calls run_pending_scripts. The
 * pump alternates between setting up newly created sprites and dispatching one queued frame event,
 * so sprites a script places are set up before the next event runs. Once the queue is empty it
 * purges removed instances, starts queued frame sounds, copies script variables into bound edit
 * texts, refreshes voice volumes and restarts finished looping sound objects. The display list's
 * created, removed and sound lists are each taken with std::exchange, so every entry is handled
 * once and new ones wait for the next pass.
 */
#include "game/script_pump.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "audio/mixer.h"
#include "display/bounds.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/as2/sound_objects.h"
#include "game/chara/chara.h"
#include "game/chara/clip_state.h"
#include "game/flow/inline_sprites.h"
#include "game/flow/root_flow.h"
#include "game/game_state.h"
#include "game/hud/hud.h"
#include "game/play/play.h"
#include "game/sprite_ids.h"
#include "game/title/title.h"
#include "swf/text.h"

namespace velmora {
namespace {

// Each screen adds its handler here, in the order title, play, HUD, field characters.
constexpr std::array SCREEN_HANDLERS{
    FrameScriptHandler{run_title_frame_script},
    FrameScriptHandler{run_play_frame_script},
    FrameScriptHandler{run_hud_frame_script},
    FrameScriptHandler{run_chara_frame_script},
};

// A sync-stop sound stops every voice of that sound id instead of starting one.
void start_frame_sound(GameState& game, const QueuedSound& sound) {
  const SoundInfo& info = sound.start.info;
  if (info.sync_stop) {
    stop_sound_id(*game.audio.mixer, sound.start.sound_id);
    return;
  }
  // A no-multiple sound is skipped while the same id is still playing.
  if (info.sync_no_multiple && is_sound_playing(*game.audio.mixer, sound.start.sound_id)) return;
  // Starts at offset 0 with the tag's loop count, at the volume start_volume gives the instance.
  start_sound(game.audio, *game.movie, sound.start.sound_id, sound.instance, 0, info.loops,
              &sound.start, start_volume(game, sound.instance));
}

// Looping background music starts again at its loop point when its voice ends by itself; a
// stopped voice, or one whose instance is gone, does not.
void restart_finished_sound_objects(GameState& game) {
  // Only voices recorded in voice_owners, which start_sound_object fills, can restart; any other
  // finished voice is skipped.
  for (const VoiceId voice : take_finished_voices(*game.audio.mixer)) {
    const auto owner = game.sound.voice_owners.find(voice);
    if (owner == game.sound.voice_owners.end()) continue;
    const InstanceId instance = owner->second;
    // The owner entry is dropped before restarting, so the new voice gets its own entry.
    game.sound.voice_owners.erase(owner);
    if (occupied_slot(game.display_list.slots, instance) == nullptr) continue;
    const auto object = game.sound.sound_objects.find(instance);
    // A sound object without a loop offset plays once and is not restarted.
    if (object == game.sound.sound_objects.end() || !object->second.loop_offset) continue;
    start_sound_object(game, instance, *object->second.loop_offset);
  }
}

// The slot is used unchecked: set_up_created_sprites calls this only for an occupied slot.
void park_field_character(GameState& game, InstanceId id) {
  Instance* slot = occupied_slot(game.display_list.slots, id);
  slot->script_transform = true;
  slot->matrix.tx = PARK_X;
  slot->matrix.ty = PARK_Y;
  slot->visible = false;
  // Bounds under the identity matrix are the sprite's local extent, kept as local_xmin and
  // local_xmax.
  const Rect bounds = instance_bounds(game.display_list, id, IDENTITY_MATRIX);
  ClipState& state = clip_state(game, id);
  state.collidable = true;
  state.passed = false;
  state.prompt_pending = false;
  state.parity = false;
  state.local_xmin = static_cast<double>(bounds.xmin);
  state.local_xmax = static_cast<double>(bounds.xmax);
}

// Hides and stops the marker and its arrow_mc child, then records where it sits.
void set_up_marker(GameState& game, InstanceId id) {
  std::optional<InstanceId> parent;
  if (Instance* slot = occupied_slot(game.display_list.slots, id)) {
    slot->visible = false;
    parent = slot->parent;
  }
  stop_instance(game, id);
  if (const std::optional<InstanceId> arrow = find_child(game.display_list.slots, id, "arrow_mc")) {
    stop_instance(game, *arrow);
  }
  // NaN pair when the marker has no parent.
  std::pair<double, double> position{std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
  if (parent) {
    // With a parent whose slot is gone the position falls back to (0, 370).
    position = {0, MARKER_BASE_LINE};
    if (const Instance* holder = occupied_slot(game.display_list.slots, *parent)) {
      // The parent's offset, with y measured up from the base line: a parent at tx 40, ty 120
      // gives (40, 250).
      position = {static_cast<double>(holder->matrix.tx),
                  MARKER_BASE_LINE - static_cast<double>(holder->matrix.ty)};
    }
  }
  game.chara.marker_positions[id] = position;
}

// Created sprites that are removed before this runs, or that have no character id, are skipped;
// one sprite can match several lists, as 343 is both pausable and parked.
void set_up_created_sprites(GameState& game) {
  const std::vector<InstanceId> created = std::exchange(game.display_list.created, {});
  for (const InstanceId id : created) {
    const Instance* slot = occupied_slot(game.display_list.slots, id);
    if (slot == nullptr || !slot->character_id) continue;
    const uint16_t character_id = *slot->character_id;
    if (is_listed(PAUSABLE_SPRITE_IDS, character_id)) {
      // Inserted at the front, so the pausable list holds the newest sprite first.
      game.clip_runtime.pausable.insert(game.clip_runtime.pausable.begin(), id);
      // The new sprite starts in whatever pause state the game is in now.
      game.clip_runtime.pause_states[id] = PauseState{game.clip_runtime.paused, false};
    }
    if (is_listed(PARKED_SPRITE_IDS, character_id)) park_field_character(game, id);
    if (is_listed(MARKER_SPRITE_IDS, character_id)) set_up_marker(game, id);
  }
}

// The root (no character id) runs its own scripts, for frames 1 to 18 only; inline sprites never
// reach the chain, and the first handler that returns true ends the event.
void run_frame_event(GameState& game, const FrameEvent& event,
                     std::span<const FrameScriptHandler> chain) {
  const Instance* slot = occupied_slot(game.display_list.slots, event.instance);
  if (slot == nullptr) return;
  if (!slot->character_id) {
    if (event.frame >= 1 && event.frame <= 18) {
      run_root_frame_script(game, event.instance, event.frame);
    }
    return;
  }
  const uint16_t character_id = *slot->character_id;
  if (is_listed(INLINE_SCRIPT_SPRITE_IDS, character_id)) {
    run_inline_sprite_script(game, event.instance, character_id, event.frame);
    return;
  }
  for (const FrameScriptHandler handler : chain) {
    if (handler(game, event.instance, character_id, event.frame)) return;
  }
}

// Voices stop first, while the tables still say whose they are; each record then drops its own
// entries, the clip services' last.
void purge_removed_instance(GameState& game, InstanceId id) {
  // Voices are stopped only for instances that any of these three tables records.
  if (game.clip_runtime.pause_states.contains(id) || game.sound.sound_objects.contains(id) ||
      game.sound.sound_clips.contains(id)) {
    stop_instance_sounds(*game.audio.mixer, id);
  }
  forget_instance(game.sound, id);
  forget_instance(game.title, id);
  forget_instance(game.flow, id);
  forget_instance(game.hud, id);
  forget_instance(game.play, id);
  forget_instance(game.chara, id);
  forget_instance(game.clip_runtime, id);
}

void purge_removed_instances(GameState& game) {
  // Taken first, so ids removed while purging wait for the next pass.
  const std::vector<InstanceId> removed = std::exchange(game.display_list.removed, {});
  for (const InstanceId id : removed) purge_removed_instance(game, id);
}

void start_frame_sounds(GameState& game) {
  // Taken first, so sounds queued while starting wait for the next pass.
  const std::vector<QueuedSound> sounds = std::exchange(game.display_list.sound_queue, {});
  for (const QueuedSound& sound : sounds) start_frame_sound(game, sound);
}

// The owner of a bound edit text's variable: its parent, or past a button to the button's
// parent.
std::optional<InstanceId> variable_owner(const std::vector<InstanceSlot>& slots,
                                         const Instance& text) {
  // A text with no parent has no owner and is skipped by show_text_variables.
  if (!text.parent) return std::nullopt;
  const Instance* parent = occupied_slot(slots, *text.parent);
  if (parent && std::holds_alternative<ButtonInstance>(parent->kind)) return parent->parent;
  return text.parent;
}

// Walks the tree from the root depth-first with an explicit stack; children go on in reverse so
// the first child is popped first, and visited stops any slot from being handled twice.
void show_text_variables(GameState& game) {
  if (game.clip_runtime.variables.empty()) return;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  const Movie& movie = *game.display_list.movie;
  std::vector<bool> visited(slots.size(), false);
  std::vector<InstanceId> pending{game.display_list.root};
  VariableKey key;
  while (!pending.empty()) {
    const InstanceId id = pending.back();
    pending.pop_back();
    // Ids past the end of the slots are skipped before visited is indexed.
    if (id >= slots.size() || visited[id]) continue;
    visited[id] = true;
    const std::vector<InstanceId> children = child_indices(slots, id);
    pending.insert(pending.end(), children.rbegin(), children.rend());

    Instance* slot = occupied_slot(slots, id);
    // Only occupied edit texts with a character id and a variable name take part.
    auto* text = slot ? std::get_if<EditTextInstance>(&slot->kind) : nullptr;
    if (text == nullptr || !slot->character_id) continue;
    const auto* definition = find_character<EditText>(movie, *slot->character_id);
    if (definition == nullptr || definition->variable_name.empty()) continue;
    const std::optional<InstanceId> owner = variable_owner(slots, *slot);
    if (!owner) continue;
    key.instance = *owner;
    key.name = definition->variable_name;
    const auto value = game.clip_runtime.variables.find(key);
    // The text is written only when the value differs from what it shows.
    if (value != game.clip_runtime.variables.end() && text->current_text != value->second) {
      text->current_text = value->second;
    }
  }
}

}  // namespace

// The default chain for tick_frame and run_pending_scripts.
std::span<const FrameScriptHandler> frame_script_chain() {
  return SCREEN_HANDLERS;
}

void tick_frame(GameState& game, std::span<const FrameScriptHandler> chain) {
  advance_frames(game.display_list, game.display_list.root);
  // The ids are copied first: handlers can add or replace entries, as shatter_clip does, and a
  // handler added during this loop first runs next tick.
  std::vector<InstanceId> ids;
  ids.reserve(game.clip_runtime.enter_frame_handlers.size());
  for (const auto& [id, closure] : game.clip_runtime.enter_frame_handlers) ids.push_back(id);
  for (const InstanceId id : ids) {
    const auto pause = game.clip_runtime.pause_states.find(id);
    // Instances whose pause state says paused skip their enter-frame handler; instances without a
    // pause state always run.
    if (pause != game.clip_runtime.pause_states.end() && pause->second.paused) continue;
    invoke_event_handler(game, EventTable::EnterFrame, id);
  }
  run_pending_scripts(game, chain);
}

// Created sprites are set up before the emptiness check, so sprites placed by the last event are
// still set up.
void run_pending_scripts(GameState& game, std::span<const FrameScriptHandler> chain) {
  for (;;) {
    set_up_created_sprites(game);
    if (game.display_list.script_queue.empty()) break;
    const FrameEvent event = game.display_list.script_queue.front();
    game.display_list.script_queue.pop_front();
    run_frame_event(game, event, chain);
  }
  // Removed instances are purged before queued sounds start, then volumes are refreshed and
  // finished loops restarted.
  purge_removed_instances(game);
  start_frame_sounds(game);
  show_text_variables(game);
  refresh_voice_volumes(*game.audio.mixer, game);
  restart_finished_sound_objects(game);
}

}  // namespace velmora
