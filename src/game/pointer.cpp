/*
 * Routes the pointer's moves, presses and releases to the display list. pick_instance finds the
 * target under the pointer, and the Stage's hovered and pressed ids track it from one event to the
 * next. Button frames change with those ids, and rollover, rollout and release-away slots and the
 * mouse event tables run as they change. Each entry point ends with run_pending_scripts, and a
 * release replays the last move so the hover catches up.
 */
#include "game/pointer.h"

#include <variant>
#include <vector>

#include "display/hit_test.h"
#include "game/as2/clip_services.h"
#include "game/script_pump.h"
#include "main/stage.h"

namespace velmora {
namespace {

// Null unless the slot is occupied by a ButtonInstance, so callers never change the frame of a
// sprite or other kind.
const Instance* occupied_button(const Stage& stage, InstanceId id) {
  const Instance* instance = occupied_slot(stage.display_list.slots, id);
  return instance && std::holds_alternative<ButtonInstance>(instance->kind) ? instance : nullptr;
}

// Only buttons have visual states; other targets are left alone.
void set_button_state(Stage& stage, InstanceId id, uint16_t state) {
  if (!occupied_button(stage, id)) return;
  occupied_slot(stage.display_list.slots, id)->current_frame = state;
}

// Runs the handlers of the ids the table holds now; one installed meanwhile for another id waits
// for the next press or release.
void run_event_table(Stage& stage, EventTable table) {
  // Collecting the ids first keeps the loop off the table itself, which a handler may change while
  // it runs.
  std::vector<InstanceId> ids;
  for (const auto& entry : event_table(stage, table)) ids.push_back(entry.first);
  for (const InstanceId id : ids) invoke_event_handler(stage, table, id);
}

}  // namespace

void no_button_action(Stage& /*stage*/, uint16_t /*button_character_id*/,
                      InstanceId /*parent*/) {}

// Walks the children from last to first, so a later child is found before an earlier one that
// overlaps it. A sprite without mouse_enabled is never a target itself; only its children are
// searched.
std::optional<InstanceId> pick_instance(const Stage& stage, InstanceId id, float x, float y) {
  const std::vector<InstanceId> children = child_indices(stage.display_list.slots, id);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const InstanceId child = *it;
    const Instance* instance = occupied_slot(stage.display_list.slots, child);
    // Hidden instances and those with a nonzero clip depth are skipped together with everything
    // inside them.
    if (!instance || !instance->visible || instance->clip_depth != 0) continue;
    const bool disabled = stage.disabled.contains(child);
    if (std::holds_alternative<SpriteInstance>(instance->kind)) {
      if (stage.mouse_enabled.contains(child)) {
        // One target as a whole: what lies inside it is never picked.
        if (!disabled && hit_test(stage.display_list, child, x, y)) return child;
        continue;
      }
      if (const std::optional<InstanceId> found = pick_instance(stage, child, x, y)) return found;
    } else if (std::holds_alternative<ButtonInstance>(instance->kind)) {
      if (!disabled && hit_test(stage.display_list, child, x, y)) return child;
    }
  }
  return std::nullopt;
}

void pointer_moved(Stage& stage, float x, float y) {
  stage.pointer_position = {x, y};
  const std::optional<InstanceId> picked = pick_instance(stage, stage.display_list.root, x, y);

  if (stage.mouse_down && stage.pressed) {
    // A drag only shows whether the pointer is over the pressed target; no slot runs.
    const InstanceId pressed = *stage.pressed;
    // Example: pressing a button and dragging off it gives hovered = button and picked = none, so
    // the second branch shows BUTTON_OVER. Dragging back shows BUTTON_DOWN again.
    if (!stage.hovered) {
      if (picked == pressed) set_button_state(stage, pressed, BUTTON_DOWN);
    } else if (!picked) {
      if (*stage.hovered == pressed) set_button_state(stage, pressed, BUTTON_OVER);
    } else if ((*picked == pressed) != (*stage.hovered == pressed)) {
      set_button_state(stage, pressed, *picked == pressed ? BUTTON_DOWN : BUTTON_OVER);
    }
    stage.hovered = picked;
    run_pending_scripts(stage);
    return;
  }

  // Staying over the same target changes no frame and runs no slot.
  if (picked && picked == stage.hovered) {
    run_pending_scripts(stage);
    return;
  }
  // The old target's rollout runs before the new target's rollover.
  if (stage.hovered) {
    const InstanceId left = *stage.hovered;
    set_button_state(stage, left, BUTTON_UP);
    invoke_mouse_slot(stage, left, MouseSlot::Rollout);
  }
  if (!picked) {
    stage.hovered.reset();
    run_pending_scripts(stage);
    return;
  }
  set_button_state(stage, *picked, BUTTON_OVER);
  invoke_mouse_slot(stage, *picked, MouseSlot::Rollover);
  stage.hovered = picked;
  run_pending_scripts(stage);
}

void pointer_pressed(Stage& stage) {
  poll_current_task(stage);
  stage.mouse_down = true;
  // MouseDown handlers run before pressed is set, so they still see the press of the previous
  // gesture cleared.
  run_event_table(stage, EventTable::MouseDown);
  if (stage.hovered) {
    stage.pressed = stage.hovered;
    set_button_state(stage, *stage.pressed, BUTTON_DOWN);
  }
  run_pending_scripts(stage);
}

void pointer_released(Stage& stage, ButtonActionRunner run_button_action) {
  poll_current_task(stage);
  stage.mouse_down = false;
  run_event_table(stage, EventTable::MouseUp);
  const std::optional<InstanceId> pressed = stage.pressed;
  // pressed is cleared before any slot or action runs, so none of them sees the finished press.
  stage.pressed.reset();
  if (pressed) {
    // Only a release over the same target that was pressed counts as a click.
    if (stage.hovered == pressed) {
      set_button_state(stage, *pressed, BUTTON_OVER);
      if (const Instance* button = occupied_button(stage, *pressed);
          button && button->parent && button->character_id) {
        run_button_action(stage, *button->character_id, *button->parent);
      }
    } else {
      set_button_state(stage, *pressed, BUTTON_UP);
      invoke_mouse_slot(stage, *pressed, MouseSlot::ReleaseAway);
    }
  }
  run_pending_scripts(stage);
  // A pad focus keeps the hover where the focus put it.
  if (!stage.focused) pointer_moved(stage, stage.pointer_position.x, stage.pointer_position.y);
}

}  // namespace velmora
