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
#include "audio/output.h"
#include "display/bounds.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/sound_objects.h"
#include "main/stage.h"
#include "swf/text.h"

namespace velmora {
namespace {

// No screen handlers are written yet.
constexpr std::array<FrameScriptHandler, 0> SCREEN_HANDLERS{};

template <size_t N>
bool contains(const std::array<uint16_t, N>& ids, uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The root timeline's game flow (frames 1 to 18) is not written yet.
void run_root_frame_script(Stage& /*stage*/, InstanceId /*instance*/, uint16_t /*frame*/) {}

// The inline sprite scripts are not written yet.
void run_inline_sprite_script(Stage& /*stage*/, InstanceId /*instance*/, uint16_t /*character_id*/,
                              uint16_t /*frame*/) {}

void stop_instance_sounds(Stage& stage, InstanceId id) {
  stop_instance_sounds(*stage.audio.mixer, id);
}

// An instance removed in the same pass has no volume: its queued sounds play silent.
float frame_sound_volume(const Stage& stage, InstanceId id) {
  return effective_volume(stage.display_list.slots, stage.volumes,
                          SoundTarget{SoundTarget::Instance{id}})
      .value_or(0.0f);
}

void start_frame_sound(Stage& stage, const QueuedSound& sound) {
  const SoundInfo& info = sound.start.info;
  if (info.sync_stop) {
    stop_sound_id(*stage.audio.mixer, sound.start.sound_id);
    return;
  }
  if (info.sync_no_multiple && is_sound_playing(*stage.audio.mixer, sound.start.sound_id)) return;
  start_sound(stage.audio, *stage.movie, sound.start.sound_id, sound.instance, 0, info.loops,
              &sound.start, frame_sound_volume(stage, sound.instance));
}

// Looping background music starts again at its loop point when its voice ends by itself; a
// stopped voice, or one whose instance is gone, does not.
void restart_finished_sound_objects(Stage& stage) {
  for (const VoiceId voice : take_finished_voices(*stage.audio.mixer)) {
    const auto owner = stage.voice_owners.find(voice);
    if (owner == stage.voice_owners.end()) continue;
    const InstanceId instance = owner->second;
    stage.voice_owners.erase(owner);
    if (occupied_slot(stage.display_list.slots, instance) == nullptr) continue;
    const auto object = stage.sound_objects.find(instance);
    if (object == stage.sound_objects.end() || !object->second.loop_offset) continue;
    start_sound_object(stage, instance, *object->second.loop_offset);
  }
}

void park_field_character(Stage& stage, InstanceId id) {
  Instance* slot = occupied_slot(stage.display_list.slots, id);
  slot->script_transform = true;
  slot->matrix.tx = PARK_X;
  slot->matrix.ty = PARK_Y;
  slot->visible = false;
  const Rect bounds = instance_bounds(stage.display_list, id, IDENTITY_MATRIX);
  ClipState& state = clip_state(stage, id);
  state.collidable = true;
  state.passed = false;
  state.prompt_pending = false;
  state.parity = false;
  state.local_xmin = static_cast<double>(bounds.xmin);
  state.local_xmax = static_cast<double>(bounds.xmax);
}

void set_up_marker(Stage& stage, InstanceId id) {
  std::optional<InstanceId> parent;
  if (Instance* slot = occupied_slot(stage.display_list.slots, id)) {
    slot->visible = false;
    parent = slot->parent;
  }
  stop_instance(stage, id);
  if (const std::optional<InstanceId> arrow =
          find_child(stage.display_list.slots, id, "arrow_mc")) {
    stop_instance(stage, *arrow);
  }
  std::pair<double, double> position{std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
  if (parent) {
    position = {0, MARKER_BASE_LINE};
    if (const Instance* holder = occupied_slot(stage.display_list.slots, *parent)) {
      position = {static_cast<double>(holder->matrix.tx),
                  MARKER_BASE_LINE - static_cast<double>(holder->matrix.ty)};
    }
  }
  stage.marker_positions[id] = position;
}

void set_up_created_sprites(Stage& stage) {
  const std::vector<InstanceId> created = std::exchange(stage.display_list.created, {});
  for (const InstanceId id : created) {
    const Instance* slot = occupied_slot(stage.display_list.slots, id);
    if (slot == nullptr || !slot->character_id) continue;
    const uint16_t character_id = *slot->character_id;
    if (contains(PAUSABLE_SPRITE_IDS, character_id)) {
      stage.pausable.insert(stage.pausable.begin(), id);
      stage.pause_states[id] = PauseState{stage.paused, false};
    }
    if (contains(PARKED_SPRITE_IDS, character_id)) park_field_character(stage, id);
    if (contains(MARKER_SPRITE_IDS, character_id)) set_up_marker(stage, id);
  }
}

void run_frame_event(Stage& stage, const FrameEvent& event,
                     std::span<const FrameScriptHandler> chain) {
  const Instance* slot = occupied_slot(stage.display_list.slots, event.instance);
  if (slot == nullptr) return;
  if (!slot->character_id) {
    if (event.frame >= 1 && event.frame <= 18) {
      run_root_frame_script(stage, event.instance, event.frame);
    }
    return;
  }
  const uint16_t character_id = *slot->character_id;
  if (contains(INLINE_SCRIPT_SPRITE_IDS, character_id)) {
    run_inline_sprite_script(stage, event.instance, character_id, event.frame);
    return;
  }
  for (const FrameScriptHandler handler : chain) {
    if (handler(stage, event.instance, character_id, event.frame)) return;
  }
}

template <typename Table>
void erase_id(Table& table, InstanceId id) {
  table.erase(id);
}

void purge_removed_instance(Stage& stage, InstanceId id) {
  if (stage.pause_states.erase(id) != 0) {
    std::erase(stage.pausable, id);
    stop_instance_sounds(stage, id);
  }
  const bool had_sound_object = stage.sound_objects.erase(id) != 0;
  if (stage.sound_clips.erase(id) != 0 || had_sound_object) stop_instance_sounds(stage, id);
  std::erase_if(stage.voice_owners, [id](const auto& entry) { return entry.second == id; });
  erase_id(stage.marker_positions, id);
  erase_id(stage.clip_states, id);
  erase_id(stage.instance_closures, id);
  erase_id(stage.enter_frame_handlers, id);
  erase_id(stage.mouse_down_handlers, id);
  erase_id(stage.mouse_up_handlers, id);
  erase_id(stage.mouse_slots, id);
  erase_id(stage.mouse_enabled, id);
  erase_id(stage.disabled, id);
  erase_id(stage.arrow_cursor, id);
  stage.volumes.erase(SoundTarget{SoundTarget::Instance{id}});
  std::erase_if(stage.variables, [id](const auto& entry) { return entry.first.instance == id; });
  if (stage.current_task && stage.current_task->instance == id) stage.current_task.reset();
}

void purge_removed_instances(Stage& stage) {
  const std::vector<InstanceId> removed = std::exchange(stage.display_list.removed, {});
  for (const InstanceId id : removed) purge_removed_instance(stage, id);
}

void start_frame_sounds(Stage& stage) {
  const std::vector<QueuedSound> sounds = std::exchange(stage.display_list.sound_queue, {});
  for (const QueuedSound& sound : sounds) start_frame_sound(stage, sound);
}

// The owner of a bound edit text's variable: its parent, or past a button to the button's
// parent.
std::optional<InstanceId> variable_owner(const std::vector<InstanceSlot>& slots,
                                         const Instance& text) {
  if (!text.parent) return std::nullopt;
  const Instance* parent = occupied_slot(slots, *text.parent);
  if (parent && std::holds_alternative<ButtonInstance>(parent->kind)) return parent->parent;
  return text.parent;
}

void show_text_variables(Stage& stage) {
  if (stage.variables.empty()) return;
  std::vector<InstanceSlot>& slots = stage.display_list.slots;
  const Movie& movie = *stage.display_list.movie;
  std::vector<bool> visited(slots.size(), false);
  std::vector<InstanceId> pending{stage.display_list.root};
  VariableKey key;
  while (!pending.empty()) {
    const InstanceId id = pending.back();
    pending.pop_back();
    if (id >= slots.size() || visited[id]) continue;
    visited[id] = true;
    const std::vector<InstanceId> children = child_indices(slots, id);
    pending.insert(pending.end(), children.rbegin(), children.rend());

    Instance* slot = occupied_slot(slots, id);
    auto* text = slot ? std::get_if<EditTextInstance>(&slot->kind) : nullptr;
    if (text == nullptr || !slot->character_id) continue;
    const Character* character = find_character(movie, *slot->character_id);
    const auto* definition = character ? std::get_if<EditText>(character) : nullptr;
    if (definition == nullptr || definition->variable_name.empty()) continue;
    const std::optional<InstanceId> owner = variable_owner(slots, *slot);
    if (!owner) continue;
    key.instance = *owner;
    key.name = definition->variable_name;
    const auto value = stage.variables.find(key);
    if (value != stage.variables.end() && text->current_text != value->second) {
      text->current_text = value->second;
    }
  }
}

}  // namespace

std::span<const FrameScriptHandler> frame_script_chain() {
  return SCREEN_HANDLERS;
}

void tick_frame(Stage& stage, std::span<const FrameScriptHandler> chain) {
  advance_frames(stage.display_list, stage.display_list.root);
  std::vector<InstanceId> ids;
  ids.reserve(stage.enter_frame_handlers.size());
  for (const auto& [id, closure] : stage.enter_frame_handlers) ids.push_back(id);
  for (const InstanceId id : ids) {
    const auto pause = stage.pause_states.find(id);
    if (pause != stage.pause_states.end() && pause->second.paused) continue;
    invoke_event_handler(stage, EventTable::EnterFrame, id);
  }
  run_pending_scripts(stage, chain);
}

void run_pending_scripts(Stage& stage, std::span<const FrameScriptHandler> chain) {
  for (;;) {
    set_up_created_sprites(stage);
    if (stage.display_list.script_queue.empty()) break;
    const FrameEvent event = stage.display_list.script_queue.front();
    stage.display_list.script_queue.pop_front();
    run_frame_event(stage, event, chain);
  }
  purge_removed_instances(stage);
  start_frame_sounds(stage);
  show_text_variables(stage);
  refresh_voice_volumes(*stage.audio.mixer, stage);
  restart_finished_sound_objects(stage);
}

void stop_instance(Stage& stage, InstanceId id) {
  const auto pause = stage.pause_states.find(id);
  if (pause != stage.pause_states.end()) pause->second.stopped = true;
  if (sprite_payload(stage.display_list.slots, id) != nullptr) {
    occupied_slot(stage.display_list.slots, id)->playing = false;
  }
}

}  // namespace velmora
