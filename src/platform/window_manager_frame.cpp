#include "platform/window_manager_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> x11_window(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  if (!info.info.x11.display || !info.info.x11.window) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

// The manager's check window may be gone with a manager that died; Xlib's own handler would end
// the process on the error its read gives.
struct XErrorsIgnored {
  Display* display;
  XErrorHandler previous;
  explicit XErrorsIgnored(Display* d) : display(d) {
    XSync(display, False);
    previous = XSetErrorHandler(ignore_error);
  }
  ~XErrorsIgnored() {
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  XErrorsIgnored(const XErrorsIgnored&) = delete;
  XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;
};

// A property of 32-bit items of the given type; empty when it is absent or of another kind.
std::vector<long> long_property(Display* display, Window window, Atom property, Atom type) {
  std::vector<long> values;
  if (property == None) return values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data && actual == type && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// A manager runs when the root names a check window that names itself, and it tells frames when
// it lists _NET_FRAME_EXTENTS among what it supports.
bool manager_tells_frames(const X11Window& x, Atom frame_extents) {
  Display* d = x.display;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None || frame_extents == None) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, x.window, &attributes)) return false;
  const Window root = attributes.root;
  const std::vector<long> named = long_property(d, root, check, XA_WINDOW);
  if (named.size() != 1) return false;
  std::vector<long> itself;
  {
    XErrorsIgnored ignored(d);
    itself = long_property(d, static_cast<Window>(named[0]), check, XA_WINDOW);
  }
  if (itself != named) return false;
  const std::vector<long> supported =
      long_property(d, root, XInternAtom(d, "_NET_SUPPORTED", True), XA_ATOM);
  return std::find(supported.begin(), supported.end(), static_cast<long>(frame_extents)) !=
         supported.end();
}

std::optional<std::array<long, 4>> frame_extents(const X11Window& x, Atom frame_extents) {
  const std::vector<long> v = long_property(x.display, x.window, frame_extents, XA_CARDINAL);
  if (v.size() != 4) return std::nullopt;
  return std::array<long, 4>{v[0], v[1], v[2], v[3]};
}

Atom frame_extents_atom(Display* display) {
  return XInternAtom(display, "_NET_FRAME_EXTENTS", True);
}

// Polls the window's frame until `answered` holds or the wait runs out, then pumps SDL's events:
// the manager's property change is in SDL's queue by the time the new value can be read, and
// SDL takes its border sizes from it.
template <typename Answered>
void await_manager(SDL_Window* window, const Answered& answered) {
  const std::optional<X11Window> x = x11_window(window);
  if (!x) return;
  const Atom atom = frame_extents_atom(x->display);
  const Uint64 deadline = SDL_GetTicks64() + MANAGER_FRAME_WAIT_MS;
  while (!answered(frame_extents(*x, atom)) && SDL_GetTicks64() < deadline) SDL_Delay(2);
  SDL_PumpEvents();
}

}  // namespace

ManagerFrame manager_frame(SDL_Window* window) {
  const std::optional<X11Window> x = x11_window(window);
  if (!x) return {};
  const Atom atom = frame_extents_atom(x->display);
  if (!manager_tells_frames(*x, atom)) return {};
  return ManagerFrame{true, frame_extents(*x, atom)};
}

void await_first_manager_frame(SDL_Window* window) {
  if (!manager_frame(window).managed) return;
  await_manager(window,
                [](const std::optional<std::array<long, 4>>& now) { return now.has_value(); });
}

void await_new_manager_frame(SDL_Window* window, const ManagerFrame& before) {
  if (!before.managed) return;
  await_manager(
      window, [&](const std::optional<std::array<long, 4>>& now) { return now != before.extents; });
}

}  // namespace velmora
