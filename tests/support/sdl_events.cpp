#include "support/sdl_events.h"

namespace velmora::test {

void push_audio_device_removed(SDL_AudioDeviceID which, bool capture) {
  SDL_Event event{};
  event.type = SDL_AUDIODEVICEREMOVED;
  event.adevice.which = which;
  event.adevice.iscapture = capture ? 1 : 0;
  SDL_PushEvent(&event);
}

}  // namespace velmora::test
