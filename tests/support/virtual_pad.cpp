/*
 * Wraps SDL's controller subsystem and virtual joysticks for tests. The subsystem guard pairs each
 * successful init with a quit. A VirtualPad attaches a virtual controller, opens it so its buttons
 * and axes can be driven, and detaches it by instance id.
 */
#include "support/virtual_pad.h"

#include <gtest/gtest.h>

namespace velmora::test {

// SDL_InitSubSystem returns 0 on success; ok_ records this so the destructor quits only a
// subsystem this object started.
ControllerSubsystem::ControllerSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
  if (!ok_) ADD_FAILURE() << "no controller subsystem: " << SDL_GetError();
}

ControllerSubsystem::~ControllerSubsystem() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

VirtualPad::VirtualPad() {
  plug_in();
}

VirtualPad::~VirtualPad() {
  unplug();
}

void VirtualPad::plug_in() {
  // When the pad is already plugged in, a second attach would overwrite joystick_ and lose the
  // first device.
  if (joystick_ != nullptr) return;
  // Zero hats: only the controller's axes and buttons.
  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  if (device < 0) {
    ADD_FAILURE() << "no virtual pad: " << SDL_GetError();
    return;
  }
  joystick_ = SDL_JoystickOpen(device);
  if (joystick_ == nullptr) {
    ADD_FAILURE() << "cannot open the virtual pad: " << SDL_GetError();
    // Detaching here keeps a failed open from leaving the device attached.
    SDL_JoystickDetachVirtual(device);
    return;
  }
  // Kept so that unplug can find this device among the others.
  instance_id_ = SDL_JoystickInstanceID(joystick_);
}

void VirtualPad::unplug() {
  if (joystick_ == nullptr) return;
  // Device indices shift as other pads go; the instance id stays.
  for (int device = 0; device < SDL_NumJoysticks(); ++device) {
    if (SDL_JoystickGetDeviceInstanceID(device) == instance_id_) {
      SDL_JoystickDetachVirtual(device);
      break;
    }
  }
  // The handle is closed after the detach and the fields are reset, so plug_in can attach a new
  // device.
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  instance_id_ = -1;
}

int VirtualPad::player_index() const {
  return joystick_ != nullptr ? SDL_JoystickGetPlayerIndex(joystick_) : -1;
}

void VirtualPad::set_button(SDL_GameControllerButton button, bool held) {
  if (SDL_JoystickSetVirtualButton(joystick_, button, held ? 1 : 0) != 0) {
    ADD_FAILURE() << "cannot set button " << button << ": " << SDL_GetError();
  }
}

void VirtualPad::set_axis(SDL_GameControllerAxis axis, Sint16 value) {
  if (SDL_JoystickSetVirtualAxis(joystick_, axis, value) != 0) {
    ADD_FAILURE() << "cannot set axis " << axis << ": " << SDL_GetError();
  }
}

const char* name_of(OtherPads pads) {
  return pads == OtherPads::None ? "Alone" : "AfterAnotherPad";
}

}  // namespace velmora::test
