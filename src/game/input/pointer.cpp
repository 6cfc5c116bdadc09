/*
 * Turns pointer moves, presses and releases into button visual states, mouse slots and event-table
 * handlers, keeping what it learns in game.pointer (hovered, pressed, mouse_down, position).
 * pick_instance finds the target under a point. pointer_moved uses it to move the hover, running
 * Rollout on the old target and Rollover on the new, or, during a drag, only switching the pressed
 * button between down and over. pointer_pressed records the hovered target as pressed.
 * pointer_released clears the press and runs either the button's action or ReleaseAway, then picks
 * again unless a pad focus holds the hover.
 */
#include "game/input/pointer.h"

#include <variant>
#include <vector>

#include "display/hit_test.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/script_pump.h"

namespace velmora {
namespace {

// Returns the slot only when it is occupied and holds a ButtonInstance, else null, so callers can
// tell buttons from sprites and vacant ids in one test.
const Instance* occupied_button(const GameState& game, InstanceId id) {
  const Instance* instance = occupied_slot(game.display_list.slots, id);
  return instance && std::holds_alternative<ButtonInstance>(instance->kind) ? instance : nullptr;
}

// Only buttons have visual states; other targets are left alone.
void set_button_state(GameState& game, InstanceId id, uint16_t state) {
  if (!occupied_button(game, id)) return;
  // current_frame doubles as the button's visual state, one of BUTTON_UP, BUTTON_OVER or
  // BUTTON_DOWN.
  occupied_slot(game.display_list.slots, id)->current_frame = state;
}

// Runs the handlers of the ids the table holds now; one installed meanwhile for another id waits
// for the next press or release.
void run_event_table(GameState& game, EventTable table) {
  std::vector<InstanceId> ids;
  // The ids are copied before any handler runs, so a handler that changes the table cannot disturb
  // the walk over it.
  for (const auto& entry : event_table(game, table)) ids.push_back(entry.first);
  for (const InstanceId id : ids) invoke_event_handler(game, table, id);
}

}  // namespace

std::optional<InstanceId> pick_instance(const GameState& game, InstanceId id, float x, float y) {
  const std::vector<InstanceId> children = child_indices(game.display_list.slots, id);
  // Walks from the last child back, so a child later in child_indices wins over an earlier one it
  // overlaps.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const InstanceId child = *it;
    const Instance* instance = occupied_slot(game.display_list.slots, child);
    // A hidden child or a mask (clip_depth not 0) is skipped with its whole subtree.
    if (!instance || !instance->visible || instance->clip_depth != 0) continue;
    // Being disabled only keeps the instance itself from being picked: a disabled sprite that is
    // not mouse-enabled still has its children searched below.
    const bool disabled = game.clip_runtime.disabled.contains(child);
    if (std::holds_alternative<SpriteInstance>(instance->kind)) {
      if (game.clip_runtime.mouse_enabled.contains(child)) {
        // One target as a whole: what lies inside it is never picked.
        if (!disabled && hit_test(game.display_list, child, x, y)) return child;
        continue;
      }
      // A sprite without a mouse slot is no target itself; the first hit in its subtree is
      // returned.
      if (const std::optional<InstanceId> found = pick_instance(game, child, x, y)) return found;
    } else if (std::holds_alternative<ButtonInstance>(instance->kind)) {
      if (!disabled && hit_test(game.display_list, child, x, y)) return child;
    }
  }
  // Instances that are neither sprites nor buttons are never picked.
  return std::nullopt;
}

void pointer_moved(GameState& game, float x, float y) {
  game.pointer.position = {x, y};
  const std::optional<InstanceId> picked = pick_instance(game, game.display_list.root, x, y);

  if (game.pointer.mouse_down && game.pointer.pressed) {
    // A drag only shows whether the pointer is over the pressed target; no slot runs.
    const InstanceId pressed = *game.pointer.pressed;
    // The pointer was over nothing; coming back onto the pressed button shows it down again.
    if (!game.pointer.hovered) {
      if (picked == pressed) set_button_state(game, pressed, BUTTON_DOWN);
    } else if (!picked) {
      if (*game.pointer.hovered == pressed) set_button_state(game, pressed, BUTTON_OVER);
    } else if ((*picked == pressed) != (*game.pointer.hovered == pressed)) {
      set_button_state(game, pressed, *picked == pressed ? BUTTON_DOWN : BUTTON_OVER);
    }
    // The hover follows the pointer during a drag, but no Rollover or Rollout runs for it.
    game.pointer.hovered = picked;
    run_pending_scripts(game);
    return;
  }

  if (picked && picked == game.pointer.hovered) {
    run_pending_scripts(game);
    return;
  }
  // The old target returns to up and gets its Rollout before the new one gets its Rollover.
  if (game.pointer.hovered) {
    const InstanceId left = *game.pointer.hovered;
    set_button_state(game, left, BUTTON_UP);
    invoke_mouse_slot(game, left, MouseSlot::Rollout);
  }
  if (!picked) {
    game.pointer.hovered.reset();
    run_pending_scripts(game);
    return;
  }
  set_button_state(game, *picked, BUTTON_OVER);
  invoke_mouse_slot(game, *picked, MouseSlot::Rollover);
  game.pointer.hovered = picked;
  run_pending_scripts(game);
}

void pointer_pressed(GameState& game) {
  poll_current_task(game);
  game.pointer.mouse_down = true;
  // MouseDown handlers run whatever lies under the pointer, before the press is recorded.
  run_event_table(game, EventTable::MouseDown);
  // A press over nothing leaves pressed empty, so the release runs neither an action nor
  // ReleaseAway.
  if (game.pointer.hovered) {
    game.pointer.pressed = game.pointer.hovered;
    set_button_state(game, *game.pointer.pressed, BUTTON_DOWN);
  }
  run_pending_scripts(game);
}

void pointer_released(GameState& game, ButtonActionRunner runner) {
  poll_current_task(game);
  game.pointer.mouse_down = false;
  run_event_table(game, EventTable::MouseUp);
  const std::optional<InstanceId> pressed = game.pointer.pressed;
  // Cleared before the action runs, so the action and the pointer_moved below see no press in
  // progress.
  game.pointer.pressed.reset();
  if (pressed) {
    // A mouse-enabled sprite released over itself gets nothing here: set_button_state and
    // occupied_button both ignore non-buttons.
    if (game.pointer.hovered == pressed) {
      set_button_state(game, *pressed, BUTTON_OVER);
      if (const Instance* button = occupied_button(game, *pressed);
          button && button->parent && button->character_id) {
        runner(game, *button->character_id, *button->parent);
      }
    } else {
      // Released elsewhere: the pressed button goes back to up and its ReleaseAway slot runs.
      set_button_state(game, *pressed, BUTTON_UP);
      invoke_mouse_slot(game, *pressed, MouseSlot::ReleaseAway);
    }
  }
  run_pending_scripts(game);
  // A pad focus keeps the hover where the focus put it.
  if (!game.pointer.focused) pointer_moved(game, game.pointer.position.x, game.pointer.position.y);
}

}  // namespace velmora
