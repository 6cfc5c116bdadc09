#pragma once
// Pointer input as the game's buttons and clips expect it from a SWF player: the pick of the
// topmost interactive object, the button states (up, over, down), the roll-over, roll-out and
// release-outside slots, and the onMouseDown and onMouseUp handlers. Each input function ends
// with the script pump, so what the input caused runs at once, between ticks.
#include <cstdint>
#include <optional>

#include "display/display_list.h"
#include "game/flow/button_actions.h"

namespace velmora {

struct GameState;

// The visual states of a button instance, kept in its current_frame.
inline constexpr uint16_t BUTTON_UP = 0;
inline constexpr uint16_t BUTTON_OVER = 1;
inline constexpr uint16_t BUTTON_DOWN = 2;

// What a release over the button the press began on runs: the button's character id and the
// instance holding the button.
using ButtonActionRunner = void (*)(GameState& game, uint16_t button_character_id,
                                    InstanceId parent);

// The topmost pick target among the descendants of id under the stage point: a visible button,
// or a visible mouse-enabled sprite as a whole, neither of them disabled. Masks and their
// contents are never picked.
std::optional<InstanceId> pick_instance(const GameState& game, InstanceId id, float x, float y);

// The pointer is at the stage point (stage pixels).
void pointer_moved(GameState& game, float x, float y);
// The button went down at the last pointer position.
void pointer_pressed(GameState& game);
// The button went up; a release over the target the press began on runs its button action.
void pointer_released(GameState& game, ButtonActionRunner runner = run_button_action);

}  // namespace velmora
