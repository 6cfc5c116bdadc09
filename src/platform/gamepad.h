#pragma once
// Gamepads in the XInput style: four player slots, a button word with XInput's bit values and
// left-stick axes whose Y points up. Realised with SDL game controllers by player index.
#include <cstdint>
#include <optional>

namespace velmora {

inline constexpr uint32_t GAMEPAD_SLOTS = 4;

inline constexpr uint16_t PAD_DPAD_UP = 0x0001;
inline constexpr uint16_t PAD_DPAD_DOWN = 0x0002;
inline constexpr uint16_t PAD_DPAD_LEFT = 0x0004;
inline constexpr uint16_t PAD_DPAD_RIGHT = 0x0008;
inline constexpr uint16_t PAD_START = 0x0010;
inline constexpr uint16_t PAD_BACK = 0x0020;
inline constexpr uint16_t PAD_A = 0x1000;
inline constexpr uint16_t PAD_B = 0x2000;

struct GamepadState {
  uint16_t buttons = 0;  // PAD_* bits
  int16_t left_x = 0;    // right is positive
  int16_t left_y = 0;    // up is positive
};

// Where the pad polling reads from; tests hand in scripted states.
class GamepadReader {
 public:
  virtual ~GamepadReader() = default;
  // Brings the state of every pad up to date; once per poll, before its reads.
  virtual void refresh() = 0;
  // The pad of player index 0..3, or nothing when none is connected there.
  virtual std::optional<GamepadState> read(uint32_t index) = 0;
};

// The connected SDL game controllers. Initialises SDL's controller subsystem on first use.
GamepadReader& system_gamepad_reader();

}  // namespace velmora
