#pragma once
// SDL's virtual game controllers: pads that need no device and no display, plugged in and out
// and held by the test, read by the program as any connected pad.
#include <SDL.h>

#include <cstdint>
#include <ostream>

namespace velmora::test {

// SDL's controller subsystem for one test, as the gamepad reader starts it; state is
// process-wide, so each test takes its own share and gives it back.
class ControllerSubsystem {
 public:
  ControllerSubsystem();
  ~ControllerSubsystem();
  ControllerSubsystem(const ControllerSubsystem&) = delete;
  ControllerSubsystem& operator=(const ControllerSubsystem&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// One virtual controller with every button and axis of a game controller, in SDL's controller
// order; plugged in when made, unplugged when it goes. What the test sets reads once SDL updates
// its controllers.
class VirtualPad {
 public:
  VirtualPad();
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Plugs it in again as a new device, every button let go and every axis at rest.
  void plug_in();
  void unplug();
  void set_button(SDL_GameControllerButton button, bool held);
  void set_axis(SDL_GameControllerAxis axis, Sint16 value);
  // The device's SDL instance id while it is plugged in.
  SDL_JoystickID instance_id() const { return instance_id_; }
  // The player index SDL gave it when it was plugged in (the lowest one free then), or -1 while
  // it is unplugged. Pads already plugged in, a real one on the machine included, hold theirs.
  int player_index() const;

 private:
  SDL_Joystick* joystick_ = nullptr;  // our own handle, for setting its state
  SDL_JoystickID instance_id_ = -1;
};

// The pads plugged in before a test's own, for a test run both ways: none, or one idle virtual
// pad standing in for a real pad on the machine, which takes the lowest player index free.
enum class OtherPads : uint8_t { None, OneIdle };
const char* name_of(OtherPads pads);
inline void PrintTo(OtherPads pads, std::ostream* out) {
  *out << name_of(pads);
}

}  // namespace velmora::test
