#include "game/as2/clip_services.h"

#include <cmath>
#include <utility>
#include <variant>

#include "display/timeline.h"

namespace velmora {

namespace {

PauseState* pause_state_of(Stage& stage, InstanceId id) {
  const auto found = stage.pause_states.find(id);
  return found == stage.pause_states.end() ? nullptr : &found->second;
}

void set_sprite_playing(Stage& stage, InstanceId id, bool playing) {
  if (sprite_payload(stage.display_list.slots, id) != nullptr) {
    occupied_slot(stage.display_list.slots, id)->playing = playing;
  }
}

std::optional<uint16_t> label_frame(const Stage& stage, InstanceId id, const std::string& label) {
  const SpriteDefinition* definition = sprite_definition(stage.display_list, id);
  if (definition == nullptr) return std::nullopt;
  const auto found = definition->labels.find(label);
  if (found == definition->labels.end()) return std::nullopt;
  return found->second;
}

void mark_stopped(Stage& stage, InstanceId id, bool stopped) {
  if (PauseState* state = pause_state_of(stage, id)) state->stopped = stopped;
}

bool is_live(const Stage& stage, InstanceId id) {
  return occupied_slot(stage.display_list.slots, id) != nullptr;
}

std::optional<InstanceClosure>& slot_field(MouseSlots& slots, MouseSlot slot) {
  switch (slot) {
    case MouseSlot::Rollover:
      return slots.rollover;
    case MouseSlot::Rollout:
      return slots.rollout;
    case MouseSlot::ReleaseAway:
      break;
  }
  return slots.release_away;
}

// A script's component: present and finite values replace it, divided in double precision.
void apply_component(float& component, const std::optional<double>& value, double divisor) {
  if (value && std::isfinite(*value)) component = static_cast<float>(*value / divisor);
}

}  // namespace

void goto_label_and_play(Stage& stage, InstanceId id, const std::string& label) {
  const std::optional<uint16_t> frame = label_frame(stage, id, label);
  if (!frame) return;
  mark_stopped(stage, id, false);
  goto_frame(stage.display_list, id, *frame);
  // Looked up again: the jump may have grown the tables.
  const PauseState* state = pause_state_of(stage, id);
  set_sprite_playing(stage, id, !(state != nullptr && state->paused));
}

void goto_label_and_stop(Stage& stage, InstanceId id, const std::string& label) {
  const std::optional<uint16_t> frame = label_frame(stage, id, label);
  if (!frame) return;
  mark_stopped(stage, id, true);
  goto_frame(stage.display_list, id, *frame);
  set_sprite_playing(stage, id, false);
}

void goto_frame_and_stop(Stage& stage, InstanceId id, uint16_t frame) {
  mark_stopped(stage, id, true);
  goto_frame(stage.display_list, id, frame);
  set_sprite_playing(stage, id, false);
}

void next_frame(Stage& stage, InstanceId id) {
  mark_stopped(stage, id, true);
  uint16_t target = 1;
  if (sprite_payload(stage.display_list.slots, id) != nullptr) {
    const uint16_t current = occupied_slot(stage.display_list.slots, id)->current_frame;
    target = current == UINT16_MAX ? current : static_cast<uint16_t>(current + 1);
  }
  goto_frame(stage.display_list, id, target);
  set_sprite_playing(stage, id, false);
}

void play_instance(Stage& stage, InstanceId id) {
  PauseState* state = pause_state_of(stage, id);
  if (state != nullptr) state->stopped = false;
  if (state == nullptr || !state->paused) set_sprite_playing(stage, id, true);
}

void pause_timelines(Stage& stage) {
  stage.paused = true;
  const std::vector<InstanceId> ids = stage.pausable;
  for (const InstanceId id : ids) {
    if (PauseState* state = pause_state_of(stage, id)) state->paused = true;
    set_sprite_playing(stage, id, false);
  }
}

void resume_timelines(Stage& stage) {
  stage.paused = false;
  const std::vector<InstanceId> ids = stage.pausable;
  for (const InstanceId id : ids) {
    PauseState* state = pause_state_of(stage, id);
    if (state == nullptr) continue;
    state->paused = false;
    if (!state->stopped) set_sprite_playing(stage, id, true);
  }
}

std::map<InstanceId, InstanceClosure>& event_table(Stage& stage, EventTable table) {
  switch (table) {
    case EventTable::EnterFrame:
      return stage.enter_frame_handlers;
    case EventTable::MouseDown:
      return stage.mouse_down_handlers;
    case EventTable::MouseUp:
      break;
  }
  return stage.mouse_up_handlers;
}

void invoke_event_handler(Stage& stage, EventTable table, InstanceId id) {
  auto taken = event_table(stage, table).extract(id);
  if (taken.empty()) return;
  const bool finished = taken.mapped().call(stage, id);
  std::map<InstanceId, InstanceClosure>& after = event_table(stage, table);
  if (finished || after.contains(id) || !is_live(stage, id)) return;
  after.insert(std::move(taken));
}

void invoke_instance_closure(Stage& stage, InstanceId id) {
  auto taken = stage.instance_closures.extract(id);
  if (taken.empty()) return;
  const bool finished = taken.mapped().call(stage, id);
  if (finished || stage.instance_closures.contains(id)) return;
  stage.instance_closures.insert(std::move(taken));
}

void invoke_mouse_slot(Stage& stage, InstanceId id, MouseSlot slot) {
  const auto entry = stage.mouse_slots.find(id);
  if (entry == stage.mouse_slots.end()) return;
  std::optional<InstanceClosure>& field = slot_field(entry->second, slot);
  if (!field) return;
  InstanceClosure taken = std::move(*field);
  field.reset();
  taken.call(stage, id);
  // The entry may have been erased or re-created during the call: look it up again.
  const auto after = stage.mouse_slots.find(id);
  if (after == stage.mouse_slots.end()) return;
  std::optional<InstanceClosure>& field_after = slot_field(after->second, slot);
  if (!field_after) field_after = std::move(taken);
}

void poll_current_task(Stage& stage) {
  if (!stage.current_task) return;
  CurrentTask task = std::move(*stage.current_task);
  stage.current_task.reset();
  const bool finished = task.closure.call(stage, task.instance);
  if (finished || stage.current_task) return;
  stage.current_task = std::move(task);
}

MouseSlots& mouse_slots_of(Stage& stage, InstanceId id) {
  const Instance* instance = occupied_slot(stage.display_list.slots, id);
  if (instance == nullptr || !std::holds_alternative<ButtonInstance>(instance->kind)) {
    stage.mouse_enabled.insert(id);
  }
  return stage.mouse_slots[id];
}

void set_variable(Stage& stage, InstanceId id, std::string_view name, std::string value) {
  stage.variables.insert_or_assign(VariableKey{id, std::string(name)}, std::move(value));
}

void set_color_transform(std::vector<InstanceSlot>& slots, InstanceId id,
                         const AsColorTransform& values) {
  Instance* instance = occupied_slot(slots, id);
  if (instance == nullptr) return;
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

}  // namespace velmora
