#pragma once
// Gamepad polling: up to four pads read as one, an absent pad skipped for a while before it is
// asked again, and the changes between two polls turned into the game's pad actions.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gamepad.h"

namespace velmora {

struct Stage;

// Updates an absent pad is skipped before it is polled again.
inline constexpr uint32_t PAD_RETRY_UPDATES = 120;
// A left-stick axis counts as a held direction only strictly beyond this.
inline constexpr int32_t STICK_THRESHOLD = 15698;

struct GamepadSlot {
  uint32_t absent = 0;  // 1 after a failed poll, 0 after a successful one
  uint32_t retry_countdown = 0;
  bool operator==(const GamepadSlot&) const = default;
};

struct PadButtons {
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool a = false;
  bool b = false;
  bool start = false;
  bool back = false;
  bool operator==(const PadButtons&) const = default;
};

using GamepadSlots = std::array<GamepadSlot, GAMEPAD_SLOTS>;

// Refreshes the reader once, then reads every pad that is due, in index order, and ORs their
// buttons together.
PadButtons poll_gamepads(GamepadSlots& slots, GamepadReader& reader);

enum class PadAction : uint8_t {
  Quit,
  FocusUp,
  FocusDown,
  FocusLeft,
  FocusRight,
  Confirm,         // a pressed
  ConfirmRelease,  // a released: the pointer release
  Back,            // b pressed
  Pause,           // start released while back was not held
};

// What changed from old to now, in the order it is acted on. Start and back held together quit
// once, and then nothing else of this poll counts.
std::vector<PadAction> pad_actions(const PadButtons& old, const PadButtons& now);

// Polls the Stage's pads through its reader, keeps the new buttons and acts on the changes.
void poll_and_act_on_gamepads(Stage& stage);

}  // namespace velmora
