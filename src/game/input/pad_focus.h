#pragma once
// Gamepad focus navigation: the d-pad moves a focus between the game's buttons and clickable
// clips, A clicks the focused one, B closes the how-to window or drops the focus, start presses
// the HUD's pause button. The focus shows only through the ordinary hover.
#include <cstdint>
#include <vector>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The least distance along the pressed direction a candidate's centre must lie beyond the
// focused one's.
inline constexpr float FOCUS_MIN_DISTANCE = 1.0f;
// The weight of the sideways offset in the cost, and the half-width factor of the left and
// right cone.
inline constexpr float FOCUS_CROSS_WEIGHT = 0.5f;

// A focus target with its world bounds in stage pixels.
struct FocusCandidate {
  InstanceId instance = 0;
  float xmin = 0;
  float ymin = 0;
  float xmax = 0;
  float ymax = 0;
  bool operator==(const FocusCandidate&) const = default;
};

// The visible, enabled buttons and clips with mouse slots that have bounds, topmost first
// (depth first, each child's subtree before the next lower sibling). A candidate's children are
// not searched; hidden subtrees and masks are skipped.
std::vector<FocusCandidate> focus_candidates(const GameState& game);

// Directions of move_focus; y grows downward.
inline constexpr uint8_t FOCUS_UP = 0;
inline constexpr uint8_t FOCUS_DOWN = 1;
inline constexpr uint8_t FOCUS_LEFT = 2;
inline constexpr uint8_t FOCUS_RIGHT = 3;

// Moves the focus to the nearest candidate in the direction; without a focus to the top-left
// candidate. Nothing happens at all, not even the script pump, when there is nowhere to go.
void move_focus(GameState& game, uint8_t direction);
// A pressed (true) presses the focused target as the mouse would; released (false) releases.
void gamepad_confirm(GameState& game, bool pressed);
// B: closes the title's how-to window when it is open, else drops the focus and the hover.
void gamepad_back(GameState& game);
// Start released: the HUD's pause button, when it is the current member of its pair.
void gamepad_pause(GameState& game);

}  // namespace velmora
