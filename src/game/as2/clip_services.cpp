/*
 * Script-facing operations on clips in GameState: timeline control, the global pause, handler
 * calls, mouse slots, variables, colour transforms and lookups. Timeline calls jump through
 * goto_frame and set a sprite's playing flag. A sprite's PauseState keeps two marks: stopped, set
 * by script, and paused, set by the global pause. The play and resume paths start a sprite only
 * when neither mark holds, so resume_timelines restarts only what script left running. Each invoke
 * function moves its closure out of its table before calling it, so the closure may replace or
 * remove its own entry. It goes back only if unfinished and nothing took its place.
 */
#include "game/as2/clip_services.h"

#include <cmath>
#include <utility>
#include <variant>

#include "base/saturate.h"
#include "display/timeline.h"

namespace velmora {

namespace {

PauseState* pause_state_of(GameState& game, InstanceId id) {
  const auto found = game.clip_runtime.pause_states.find(id);
  return found == game.clip_runtime.pause_states.end() ? nullptr : &found->second;
}

// Only sprite slots get their playing flag set here; any other kind, or a vacant id, is left
// unchanged.
void set_sprite_playing(GameState& game, InstanceId id, bool playing) {
  if (sprite_payload(game.display_list.slots, id) != nullptr) {
    occupied_slot(game.display_list.slots, id)->playing = playing;
  }
}

std::optional<uint16_t> label_frame(const GameState& game, InstanceId id,
                                    const std::string& label) {
  // Labels match by exact string. A non-sprite or an unknown label gives nothing, and the
  // label-based callers then do nothing at all.
  const SpriteDefinition* definition = sprite_definition(game.display_list, id);
  if (definition == nullptr) return std::nullopt;
  const auto found = definition->labels.find(label);
  if (found == definition->labels.end()) return std::nullopt;
  return found->second;
}

void mark_stopped(GameState& game, InstanceId id, bool stopped) {
  // An instance without a pause state has no marks to keep, so the call changes nothing.
  if (PauseState* state = pause_state_of(game, id)) state->stopped = stopped;
}

bool is_live(const GameState& game, InstanceId id) {
  return occupied_slot(game.display_list.slots, id) != nullptr;
}

std::optional<InstanceClosure>& slot_field(MouseSlots& slots, MouseSlot slot) {
  switch (slot) {
    case MouseSlot::Rollover:
      return slots.rollover;
    case MouseSlot::Rollout:
      return slots.rollout;
    case MouseSlot::ReleaseAway:
      // ReleaseAway, and any value outside the enumerators, maps to release_away.
      break;
  }
  return slots.release_away;
}

// A script's component: present and finite values replace it, divided in double precision.
void apply_component(float& component, const std::optional<double>& value, double divisor) {
  // Absent, NaN or infinite values leave the component as it was; e.g. ra 50 gives 50 / 100 = 0.5,
  // and rb -255 gives -1.
  if (value && std::isfinite(*value)) component = saturate_to_float(*value / divisor);
}

}  // namespace

void goto_label_and_play(GameState& game, InstanceId id, const std::string& label) {
  const std::optional<uint16_t> frame = label_frame(game, id, label);
  if (!frame) return;
  mark_stopped(game, id, false);
  goto_frame(game.display_list, id, *frame);
  // Looked up again: the jump may have grown the tables.
  const PauseState* state = pause_state_of(game, id);
  // The sprite plays unless the global pause has marked it paused. Because stopped was cleared,
  // resume_timelines will start it later.
  set_sprite_playing(game, id, !(state != nullptr && state->paused));
}

void goto_label_and_stop(GameState& game, InstanceId id, const std::string& label) {
  const std::optional<uint16_t> frame = label_frame(game, id, label);
  if (!frame) return;
  mark_stopped(game, id, true);
  goto_frame(game.display_list, id, *frame);
  // stopped is set first, so a later resume_timelines leaves the sprite halted.
  set_sprite_playing(game, id, false);
}

void goto_frame_and_stop(GameState& game, InstanceId id, uint16_t frame) {
  mark_stopped(game, id, true);
  goto_frame(game.display_list, id, frame);
  set_sprite_playing(game, id, false);
}

void next_frame(GameState& game, InstanceId id) {
  mark_stopped(game, id, true);
  // A non-sprite jumps to frame 1. At frame 65535 the target stays there rather than wrapping to
  // 0.
  uint16_t target = 1;
  if (sprite_payload(game.display_list.slots, id) != nullptr) {
    const uint16_t current = occupied_slot(game.display_list.slots, id)->current_frame;
    target = current == UINT16_MAX ? current : static_cast<uint16_t>(current + 1);
  }
  goto_frame(game.display_list, id, target);
  set_sprite_playing(game, id, false);
}

void play_instance(GameState& game, InstanceId id) {
  PauseState* state = pause_state_of(game, id);
  if (state != nullptr) state->stopped = false;
  // stopped is cleared even while paused, so resume_timelines can start the sprite later; without
  // a pause state the sprite simply plays.
  if (state == nullptr || !state->paused) set_sprite_playing(game, id, true);
}

void stop_instance(GameState& game, InstanceId id) {
  mark_stopped(game, id, true);
  set_sprite_playing(game, id, false);
}

void halt_instance(GameState& game, InstanceId id) {
  // Unlike stop_instance, this leaves stopped alone, so resume_timelines restarts the sprite
  // unless script had stopped it.
  set_sprite_playing(game, id, false);
}

void goto_label_and_halt(GameState& game, InstanceId id, const std::string& label) {
  const std::optional<uint16_t> frame = label_frame(game, id, label);
  if (!frame) return;
  // As in halt_instance, the stopped mark is untouched.
  goto_frame(game.display_list, id, *frame);
  set_sprite_playing(game, id, false);
}

void pause_timelines(GameState& game) {
  game.clip_runtime.paused = true;
  const std::vector<InstanceId> ids = game.clip_runtime.pausable;
  for (const InstanceId id : ids) {
    // Every pausable sprite halts. Only those with a pause state are marked paused, and only those
    // can be restarted by resume_timelines.
    if (PauseState* state = pause_state_of(game, id)) state->paused = true;
    set_sprite_playing(game, id, false);
  }
}

void resume_timelines(GameState& game) {
  game.clip_runtime.paused = false;
  const std::vector<InstanceId> ids = game.clip_runtime.pausable;
  for (const InstanceId id : ids) {
    PauseState* state = pause_state_of(game, id);
    // A sprite without a pause state stays halted after a resume.
    if (state == nullptr) continue;
    state->paused = false;
    if (!state->stopped) set_sprite_playing(game, id, true);
  }
}

std::map<InstanceId, InstanceClosure>& event_table(GameState& game, EventTable table) {
  switch (table) {
    case EventTable::EnterFrame:
      return game.clip_runtime.enter_frame_handlers;
    case EventTable::MouseDown:
      return game.clip_runtime.mouse_down_handlers;
    case EventTable::MouseUp:
      // MouseUp, and any value outside the enumerators, maps to mouse_up_handlers.
      break;
  }
  return game.clip_runtime.mouse_up_handlers;
}

void invoke_event_handler(GameState& game, EventTable table, InstanceId id) {
  // extract takes the node out for the call, so the handler can erase, replace or register itself
  // again without touching the entry being run.
  auto taken = event_table(game, table).extract(id);
  if (taken.empty()) return;
  const bool finished = taken.mapped().call(game, id);
  std::map<InstanceId, InstanceClosure>& after = event_table(game, table);
  // The old handler goes back only if it is unfinished, no new handler was registered for the id
  // during the call, and the instance still exists; a handler that removes its own clip is
  // dropped.
  if (finished || after.contains(id) || !is_live(game, id)) return;
  after.insert(std::move(taken));
}

void invoke_instance_closure(GameState& game, InstanceId id) {
  auto taken = game.clip_runtime.instance_closures.extract(id);
  if (taken.empty()) return;
  const bool finished = taken.mapped().call(game, id);
  // Unlike event handlers, there is no liveness check here, and a closure registered during the
  // call wins over the old one.
  if (finished || game.clip_runtime.instance_closures.contains(id)) return;
  game.clip_runtime.instance_closures.insert(std::move(taken));
}

void invoke_mouse_slot(GameState& game, InstanceId id, MouseSlot slot) {
  const auto entry = game.clip_runtime.mouse_slots.find(id);
  if (entry == game.clip_runtime.mouse_slots.end()) return;
  std::optional<InstanceClosure>& field = slot_field(entry->second, slot);
  if (!field) return;
  InstanceClosure taken = std::move(*field);
  field.reset();
  // The count marks this entry as running a call; the check after the call uses it to recognise
  // the entry.
  ++entry->second.calls_running;
  taken.call(game, id);
  // The entry may have been erased, or erased and made anew, during the call: look it up
  // again. A new entry is not the closure's home; it is dropped with it gone.
  const auto after = game.clip_runtime.mouse_slots.find(id);
  if (after == game.clip_runtime.mouse_slots.end() || after->second.calls_running == 0) return;
  --after->second.calls_running;
  std::optional<InstanceClosure>& field_after = slot_field(after->second, slot);
  // A closure assigned to the slot during the call is kept, and the taken one fills only an empty
  // slot. The call's result is not consulted here.
  if (!field_after) field_after = std::move(taken);
}

void poll_current_task(GameState& game) {
  if (!game.clip_runtime.current_task) return;
  CurrentTask task = std::move(*game.clip_runtime.current_task);
  game.clip_runtime.current_task.reset();
  const bool finished = task.closure.call(game, task.instance);
  // A task set during the call replaces the old one, which is then destroyed.
  if (finished || game.clip_runtime.current_task) return;
  game.clip_runtime.current_task = std::move(task);
}

MouseSlots& mouse_slots_of(GameState& game, InstanceId id) {
  const Instance* instance = occupied_slot(game.display_list.slots, id);
  // Asking for the slots of a non-button, or of a vacant id, also adds it to mouse_enabled;
  // operator[] creates the entry if it is missing.
  if (instance == nullptr || !std::holds_alternative<ButtonInstance>(instance->kind)) {
    game.clip_runtime.mouse_enabled.insert(id);
  }
  return game.clip_runtime.mouse_slots[id];
}

void set_variable(GameState& game, InstanceId id, std::string_view name, std::string value) {
  // An existing value under the same instance and name is replaced.
  game.clip_runtime.variables.insert_or_assign(VariableKey{id, std::string(name)},
                                               std::move(value));
}

void set_color_transform(std::vector<InstanceSlot>& slots, InstanceId id,
                         const AsColorTransform& values) {
  Instance* instance = occupied_slot(slots, id);
  if (instance == nullptr) return;
  // The script flag is set even when every value is absent or non-finite and nothing else changes.
  instance->script_transform = true;
  ColorTransform& transform = instance->color_transform;
  apply_component(transform.mult.r, values.ra, 100);
  apply_component(transform.add.r, values.rb, 255);
  apply_component(transform.mult.g, values.ga, 100);
  apply_component(transform.add.g, values.gb, 255);
  apply_component(transform.mult.b, values.ba, 100);
  apply_component(transform.add.b, values.bb, 255);
  apply_component(transform.mult.a, values.aa, 100);
  apply_component(transform.add.a, values.ab, 255);
}

std::optional<InstanceId> child_named(const GameState& game, InstanceId parent,
                                      std::string_view name) {
  return find_child(game.display_list.slots, parent, std::string(name));
}

std::optional<InstanceId> live_clip(const GameState& game, const std::optional<InstanceId>& id) {
  // An empty id, or one naming a vacant slot, gives nothing; otherwise the same id comes back.
  if (!id || occupied_slot(game.display_list.slots, *id) == nullptr) return std::nullopt;
  return id;
}

void set_visible(GameState& game, InstanceId id, bool visible) {
  // A vacant id is ignored.
  if (Instance* slot = occupied_slot(game.display_list.slots, id)) slot->visible = visible;
}

}  // namespace velmora
