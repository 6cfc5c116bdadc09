#include "game/input/pad_focus.h"

#include <cmath>
#include <optional>
#include <variant>

#include "base/geometry.h"
#include "display/bounds.h"
#include "display/display_list.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/flow/button_actions.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"

namespace velmora {
namespace {

bool is_button(const GameState& game, InstanceId id) {
  const Instance* instance = occupied_slot(game.display_list.slots, id);
  return instance && std::holds_alternative<ButtonInstance>(instance->kind);
}

void set_button_state(GameState& game, InstanceId id, uint16_t state) {
  if (is_button(game, id)) occupied_slot(game.display_list.slots, id)->current_frame = state;
}

// The hovered target, if any, shows up and gets its rollout; `hovered` itself is left to the
// caller, so the slot sees the hover as it was.
void leave_hovered(GameState& game) {
  if (!game.pointer.hovered) return;
  const InstanceId left = *game.pointer.hovered;
  set_button_state(game, left, BUTTON_UP);
  invoke_mouse_slot(game, left, MouseSlot::Rollout);
}

void unhover(GameState& game) {
  leave_hovered(game);
  game.pointer.hovered.reset();
}

// Moves the hover onto target as the mouse arriving on it would.
void hover(GameState& game, InstanceId target) {
  leave_hovered(game);
  set_button_state(game, target, BUTTON_OVER);
  invoke_mouse_slot(game, target, MouseSlot::Rollover);
  game.pointer.hovered = target;
}

float centre_x(const FocusCandidate& c) {
  return (c.xmin + c.xmax) * 0.5f;
}
float centre_y(const FocusCandidate& c) {
  return (c.ymin + c.ymax) * 0.5f;
}

std::optional<FocusCandidate> find_candidate(const std::vector<FocusCandidate>& candidates,
                                             InstanceId id) {
  for (const FocusCandidate& c : candidates) {
    if (c.instance == id) return c;
  }
  return std::nullopt;
}

// The focus when it is still a candidate; a stale one is cleared.
std::optional<FocusCandidate> current_focus(GameState& game) {
  if (!game.pointer.focused) return std::nullopt;
  std::optional<FocusCandidate> found =
      find_candidate(focus_candidates(game), *game.pointer.focused);
  if (!found) game.pointer.focused.reset();
  return found;
}

// The candidate nearest to the focus in the direction, earlier ones winning ties.
std::optional<InstanceId> nearest_in_direction(const std::vector<FocusCandidate>& candidates,
                                               const FocusCandidate& focus, uint8_t direction) {
  const float fx = centre_x(focus);
  const float fy = centre_y(focus);
  std::optional<InstanceId> best;
  float best_cost = 0;
  for (const FocusCandidate& c : candidates) {
    if (c.instance == focus.instance) continue;
    const float dx = centre_x(c) - fx;
    const float dy = centre_y(c) - fy;
    const bool vertical = direction == FOCUS_UP || direction == FOCUS_DOWN;
    const float along = direction == FOCUS_UP     ? -dy
                        : direction == FOCUS_DOWN ? dy
                        : direction == FOCUS_LEFT ? -dx
                                                  : dx;
    const float perp = vertical ? std::fabs(dx) : std::fabs(dy);
    if (!(along > FOCUS_MIN_DISTANCE)) continue;
    // Up and down reach any distance to the side; left and right keep to a cone.
    if (!vertical && !(along * FOCUS_CROSS_WEIGHT >= perp)) continue;
    const float cost = perp * FOCUS_CROSS_WEIGHT + along;
    if (!best || cost < best_cost) {
      best = c.instance;
      best_cost = cost;
    }
  }
  return best;
}

std::optional<InstanceId> top_left(const std::vector<FocusCandidate>& candidates) {
  std::optional<InstanceId> best;
  float best_sum = 0;
  for (const FocusCandidate& c : candidates) {
    const float sum = centre_x(c) + centre_y(c);
    if (!best || sum < best_sum) {
      best = c.instance;
      best_sum = sum;
    }
  }
  return best;
}

}  // namespace

std::vector<FocusCandidate> focus_candidates(const GameState& game) {
  const std::vector<InstanceSlot>& slots = game.display_list.slots;
  std::vector<FocusCandidate> candidates;
  std::vector<InstanceId> stack{game.display_list.root};
  while (!stack.empty()) {
    const InstanceId id = stack.back();
    stack.pop_back();
    const Instance* instance = occupied_slot(slots, id);
    if (!instance || !instance->visible || instance->clip_depth != 0) continue;
    if (std::holds_alternative<ButtonInstance>(instance->kind) ||
        game.clip_runtime.mouse_slots.contains(id)) {
      if (game.clip_runtime.disabled.contains(id)) continue;
      const Rect bounds = instance_bounds(game.display_list, id, world_matrix(slots, id));
      if (is_empty_rect(bounds)) continue;
      candidates.push_back({id, bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax});
    } else if (std::holds_alternative<SpriteInstance>(instance->kind)) {
      // Pushed in ascending depth, so the topmost child is visited first.
      for (const InstanceId child : child_indices(slots, id)) stack.push_back(child);
    }
  }
  return candidates;
}

void move_focus(GameState& game, uint8_t direction) {
  const std::vector<FocusCandidate> candidates = focus_candidates(game);
  // Without a focus (or with one that is no longer a target) the direction does not matter.
  const std::optional<FocusCandidate> focus = current_focus(game);
  const std::optional<InstanceId> target =
      focus ? nearest_in_direction(candidates, *focus, direction) : top_left(candidates);
  // Nowhere to go: the focus stays, no slot runs and neither does the pump.
  if (!target) return;
  game.pointer.focused = target;
  if (game.pointer.hovered != target) hover(game, *target);
  run_pending_scripts(game);
}

void gamepad_confirm(GameState& game, bool pressed) {
  if (!pressed) {
    pointer_released(game);
    return;
  }
  if (const std::optional<FocusCandidate> focus = current_focus(game)) {
    if (game.pointer.hovered != focus->instance) hover(game, focus->instance);
  } else {
    // The pad presses no target the mouse happens to rest on: only the mouse-down handlers run.
    unhover(game);
  }
  pointer_pressed(game);
}

void gamepad_back(GameState& game) {
  const std::vector<InstanceSlot>& slots = game.display_list.slots;
  std::optional<InstanceId> panel;
  if (const std::optional<InstanceId> title =
          find_child(slots, game.display_list.root, "title_mc")) {
    if (const std::optional<InstanceId> howto = find_child(slots, *title, "howto_mc")) {
      if (occupied_slot(slots, *howto)->visible) panel = find_child(slots, *howto, "panel_mc");
    }
  }
  if (panel) {
    // The how-to window's close button, whose holder is the panel.
    run_button_action(game, HOWTO_CLOSE_BUTTON_ID, *panel);
  } else {
    game.pointer.focused.reset();
    unhover(game);
  }
  run_pending_scripts(game);
}

void gamepad_pause(GameState& game) {
  const std::optional<InstanceId> menu = game.menu_clip;
  if (!menu || !game.pause_slot || !occupied_slot(game.display_list.slots, *menu)) return;
  // Only while the pause button, not its inactive alternate, is the current member of the pair.
  if (find_child(game.display_list.slots, *menu, "pause_btn") != game.pause_slot) return;
  run_button_action(game, PAUSE_BUTTON_ID, *menu);
  run_pending_scripts(game);
}

}  // namespace velmora
