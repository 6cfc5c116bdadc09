#include "platform/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

// SDL reports axes from -32768 to 32767 with Y pointing down; XInput's Y points up.
int16_t flipped_axis(Sint16 value) {
  return static_cast<int16_t>(std::clamp(-static_cast<int32_t>(value), -32768, 32767));
}

class SdlGamepadReader final : public GamepadReader {
 public:
  void refresh() override {
    if (!ready()) return;
    SDL_GameControllerUpdate();
    close_gone_controllers();
  }

  std::optional<GamepadState> read(uint32_t index) override {
    if (!ready()) return std::nullopt;
    SDL_GameController* pad = SDL_GameControllerFromPlayerIndex(static_cast<int>(index));
    if (pad == nullptr) {
      open_new_controllers();
      pad = SDL_GameControllerFromPlayerIndex(static_cast<int>(index));
    }
    if (pad == nullptr) return std::nullopt;
    GamepadState state;
    const auto held = [pad](SDL_GameControllerButton button) {
      return SDL_GameControllerGetButton(pad, button) != 0;
    };
    if (held(SDL_CONTROLLER_BUTTON_DPAD_UP)) state.buttons |= PAD_DPAD_UP;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) state.buttons |= PAD_DPAD_DOWN;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) state.buttons |= PAD_DPAD_LEFT;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) state.buttons |= PAD_DPAD_RIGHT;
    if (held(SDL_CONTROLLER_BUTTON_START)) state.buttons |= PAD_START;
    if (held(SDL_CONTROLLER_BUTTON_BACK)) state.buttons |= PAD_BACK;
    if (held(SDL_CONTROLLER_BUTTON_A)) state.buttons |= PAD_A;
    if (held(SDL_CONTROLLER_BUTTON_B)) state.buttons |= PAD_B;
    state.left_x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.left_y = flipped_axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    return state;
  }

 private:
  bool ready() {
    if (!tried_init_) {
      tried_init_ = true;
      initialised_ = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 ||
                     SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    return initialised_;
  }

  // A pad that is gone loses its player index at once but stays open until it is closed.
  // Kept by instance id: a pointer would dangle if the subsystem were shut down meanwhile.
  void close_gone_controllers() {
    std::erase_if(opened_, [](SDL_JoystickID id) {
      SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
      if (pad != nullptr && SDL_GameControllerGetAttached(pad)) return false;
      if (pad != nullptr) SDL_GameControllerClose(pad);
      return true;
    });
  }

  // Controllers are only found by player index once they are open.
  void open_new_controllers() {
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
      if (!SDL_IsGameController(device)) continue;
      if (SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(device)) != nullptr) {
        continue;
      }
      if (SDL_GameControllerOpen(device) != nullptr) {
        opened_.push_back(SDL_JoystickGetDeviceInstanceID(device));
      }
    }
  }

  bool tried_init_ = false;
  bool initialised_ = false;
  std::vector<SDL_JoystickID> opened_;
};

}  // namespace

GamepadReader& system_gamepad_reader() {
  static SdlGamepadReader reader;
  return reader;
}

}  // namespace velmora
