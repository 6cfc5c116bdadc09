#pragma once
// Events pushed into SDL's queue, as the system would send them, for the window shell's pump.
#include <SDL.h>

namespace velmora::test {

// SDL sends removals of devices that were never opened with which 0.
void push_audio_device_removed(SDL_AudioDeviceID which, bool capture);

// The quit SDL sends on SIGTERM, Ctrl+C in a terminal or the end of the session: no window close
// comes with it.
void push_quit();

// The mouse id that marks the motions a test pushes; SDL numbers the system's mice from 0 and
// gives touch its own id.
inline constexpr Uint32 PUSHED_MOUSE = 0x7E57;

// A motion of the mouse to (x, y) in the points of the window.
void push_mouse_motion(Uint32 window_id, int x, int y);

// While it lives, SDL's queue takes the mouse motions that push_mouse_motion pushes and no others:
// the display's own pointer, which windows of other tests move across a test's window, would move
// the program's pointer at times the test cannot tell. Other events pass. SDL drops the events
// pending when it is put in force.
struct PushedMotionOnly {
  PushedMotionOnly();
  ~PushedMotionOnly();
  PushedMotionOnly(const PushedMotionOnly&) = delete;
  PushedMotionOnly& operator=(const PushedMotionOnly&) = delete;
  SDL_EventFilter previous_filter = nullptr;
  void* previous_userdata = nullptr;
};

}  // namespace velmora::test
