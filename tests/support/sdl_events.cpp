/*
 * Builds zeroed SDL events and pushes them onto SDL's queue. Also installs an event filter that
 * drops mouse motions not marked PUSHED_MOUSE, and restores the earlier filter on destruction.
 */
#include "support/sdl_events.h"

namespace velmora::test {
namespace {

// SDL may call it on any thread that pushes an event; it reads only the event.
int pass_pushed_motion(void* /*userdata*/, SDL_Event* event) {
  // Non-zero keeps the event: every non-motion event, and motions carrying the test's mouse id.
  return event->type != SDL_MOUSEMOTION || event->motion.which == PUSHED_MOUSE;
}

}  // namespace

void push_audio_device_removed(SDL_AudioDeviceID which, bool capture) {
  SDL_Event event{};
  event.type = SDL_AUDIODEVICEREMOVED;
  event.adevice.which = which;
  event.adevice.iscapture = capture ? 1 : 0;
  SDL_PushEvent(&event);
}

void push_quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

void push_mouse_motion(Uint32 window_id, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = window_id;
  event.motion.which = PUSHED_MOUSE;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

PushedMotionOnly::PushedMotionOnly() {
  // With no filter set before, the saved pair is cleared, so the destructor restores no filter.
  if (!SDL_GetEventFilter(&previous_filter, &previous_userdata)) {
    previous_filter = nullptr;
    previous_userdata = nullptr;
  }
  SDL_SetEventFilter(pass_pushed_motion, nullptr);
}

PushedMotionOnly::~PushedMotionOnly() {
  SDL_SetEventFilter(previous_filter, previous_userdata);
}

}  // namespace velmora::test
