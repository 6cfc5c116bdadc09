#pragma once
// Events pushed into SDL's queue, as the system would send them, for the window shell's pump.
#include <SDL.h>

namespace velmora::test {

// SDL sends removals of devices that were never opened with which 0.
void push_audio_device_removed(SDL_AudioDeviceID which, bool capture);

}  // namespace velmora::test
