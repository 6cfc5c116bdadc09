#include "platform/window_shell.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "platform/frame_pacer.h"
#include "platform/window_manager_frame.h"

namespace velmora {
namespace {

// Tags the shell's window, so that it can be told from any other window of the thread.
constexpr const char* SHELL_WINDOW_TAG = "velmora.shell";

struct ShellState {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool quit = false;
  SDL_Cursor* arrow_cursor = nullptr;
  SDL_Cursor* hand_cursor = nullptr;
  bool hand_shown = false;
};

// The running shell; only one window exists per process and it lives on the main thread.
ShellState* g_shell = nullptr;

struct ContextVersion {
  int major;
  int minor;
  int profile;
};

constexpr ContextVersion CONTEXT_VERSIONS[] = {
    {3, 3, SDL_GL_CONTEXT_PROFILE_CORE},
    {3, 1, SDL_GL_CONTEXT_PROFILE_CORE},
    {2, 1, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY},
};

void report_failure(const char* what) {
  std::fprintf(stderr, "VELMORA!!: %s: %s\n", what, SDL_GetError());
}

// What the window's framebuffer asks of the display, tried in order until one is given: the
// configured multisampling with 8-bit channels, then with channel sizes of the display's choosing
// (a display of depth 16 offers its samples only at its own 5/6/5 bits, and 8-bit channels show
// nothing more on it), then the same two without multisampling. The stencil is asked for every
// time: the renderer's masks need it.
struct FramebufferRequest {
  int samples;       // 0: no multisampling
  int channel_bits;  // red, green, blue and alpha; 0 leaves them to the display
};

std::vector<FramebufferRequest> framebuffer_requests(const WindowConfig& config) {
  std::vector<FramebufferRequest> requests;
  if (config.msaa_samples > 1) {
    requests.push_back({config.msaa_samples, 8});
    requests.push_back({config.msaa_samples, 0});
  }
  requests.push_back({0, 8});
  requests.push_back({0, 0});
  return requests;
}

void set_framebuffer_attributes(const FramebufferRequest& request) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, request.channel_bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, request.channel_bits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, request.channel_bits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.channel_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, request.samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, request.samples > 1 ? request.samples : 0);
}

// A current context of the first version the driver gives, or null.
SDL_GLContext create_context(SDL_Window* window) {
  for (const ContextVersion& v : CONTEXT_VERSIONS) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, v.profile);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) continue;
    if (SDL_GL_MakeCurrent(window, context) == 0) return context;
    SDL_GL_DeleteContext(context);
  }
  return nullptr;
}

// SDL takes one icon and scales it for every use, so the largest one is handed over.
void set_window_icon(SDL_Window* window, const std::vector<WindowIcon>& icons) {
  const WindowIcon* best = nullptr;
  for (const WindowIcon& icon : icons) {
    const size_t expected = static_cast<size_t>(icon.size) * static_cast<size_t>(icon.size) * 4;
    if (icon.size <= 0 || icon.rgba.size() != expected) continue;
    if (!best || icon.size > best->size) best = &icon;
  }
  if (!best) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(best->rgba.data()), best->size,
                                         best->size, 32, best->size * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

Key key_of(SDL_Keycode code) {
  switch (code) {
    case SDLK_RETURN:
      return Key::enter;
    case SDLK_KP_ENTER:
      return Key::keypad_enter;
    case SDLK_F11:
      return Key::f11;
    default:
      return Key::other;
  }
}

KeyModifiers modifiers_of(Uint16 mod) {
  return KeyModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                      (mod & KMOD_GUI) != 0};
}

int32_t button_of(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    default:
      return 4;
  }
}

// SDL reports mouse positions in window points; the handler works in drawable pixels, which
// differ on hi-DPI displays.
struct PointScale {
  float x = 1;
  float y = 1;
};

PointScale point_scale(SDL_Window* window) {
  int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
  SDL_GetWindowSize(window, &points_w, &points_h);
  SDL_GL_GetDrawableSize(window, &pixels_w, &pixels_h);
  PointScale scale;
  if (points_w > 0) scale.x = static_cast<float>(pixels_w) / static_cast<float>(points_w);
  if (points_h > 0) scale.y = static_cast<float>(pixels_h) / static_cast<float>(points_h);
  return scale;
}

void dispatch(ShellState& shell, WindowEventHandler& handler, const SDL_Event& event) {
  switch (event.type) {
    case SDL_AUDIODEVICEREMOVED:
      // The audio output drops its stream at the next update.
      if (event.adevice.iscapture == 0) audio_output_device_removed(event.adevice.which);
      break;
    case SDL_QUIT:
      handler.on_quit_requested();
      shell.quit = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          handler.on_quit_requested();
          shell.quit = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          handler.on_minimized();
          break;
        case SDL_WINDOWEVENT_RESTORED:
          handler.on_restored();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEMOTION: {
      const PointScale s = point_scale(shell.window);
      handler.on_mouse_move(static_cast<float>(event.motion.x) * s.x,
                            static_cast<float>(event.motion.y) * s.y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const PointScale s = point_scale(shell.window);
      const float x = static_cast<float>(event.button.x) * s.x;
      const float y = static_cast<float>(event.button.y) * s.y;
      const int32_t button = button_of(event.button.button);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        handler.on_mouse_down(button, x, y);
      } else {
        handler.on_mouse_up(button, x, y);
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      handler.on_mouse_wheel(event.wheel.preciseX, event.wheel.preciseY);
      break;
    case SDL_TEXTINPUT:
      handler.on_char_input(event.text.text);
      break;
    case SDL_KEYDOWN:
      handler.on_key_down(key_of(event.key.keysym.sym), modifiers_of(event.key.keysym.mod),
                          event.key.repeat != 0);
      break;
    case SDL_KEYUP:
      handler.on_key_up(key_of(event.key.keysym.sym), modifiers_of(event.key.keysym.mod));
      break;
    case SDL_DROPFILE:
      if (event.drop.file) {
        const std::string path[1] = {event.drop.file};
        SDL_free(event.drop.file);
        handler.on_files_dropped(path);
      }
      break;
    default:
      break;
  }
}

struct DrawablePixels {
  int w = 0;
  int h = 0;
  bool operator==(const DrawablePixels&) const = default;
};

DrawablePixels drawable_pixels(SDL_Window* window) {
  DrawablePixels size;
  SDL_GL_GetDrawableSize(window, &size.w, &size.h);
  return size;
}

// The refresh rate of the display the window is on, 0 when unknown.
int32_t display_refresh_rate(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode{};
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// Events after which the window's display or its mode may be another.
bool may_change_refresh_rate(const SDL_Event& event) {
  if (event.type == SDL_DISPLAYEVENT) return true;
  return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED;
}

// Events that arrive while the loop sleeps wait in SDL's queue for the next pass, so an input is
// acted on within one refresh period.
void run_loop(ShellState& shell, WindowEventHandler& handler) {
  MonotonicClock& clock = system_monotonic_clock();
  FramePacer pacer = start_frame_pacer(display_refresh_rate(shell.window), clock.seconds());
  DrawablePixels last_size = drawable_pixels(shell.window);
  while (!shell.quit) {
    bool reread_rate = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      reread_rate = reread_rate || may_change_refresh_rate(event);
      dispatch(shell, handler, event);
    }
    const DrawablePixels size = drawable_pixels(shell.window);
    if (size != last_size) {
      last_size = size;
      reread_rate = true;  // a display mode toggle resizes the window
      handler.on_resize(size.w, size.h);
    }
    if (reread_rate) set_refresh_rate(pacer, display_refresh_rate(shell.window));
    handler.update();
    handler.draw();
    SDL_GL_SwapWindow(shell.window);
    pace_pass(pacer, clock, system_pass_sleeper());
  }
}

void close_shell(ShellState& shell) {
  if (shell.context) SDL_GL_DeleteContext(shell.context);
  if (shell.window) SDL_DestroyWindow(shell.window);
  if (shell.arrow_cursor) SDL_FreeCursor(shell.arrow_cursor);
  if (shell.hand_cursor) SDL_FreeCursor(shell.hand_cursor);
  g_shell = nullptr;
}

// Makes the window and its current context with the first framebuffer request the display
// gives; null on success, else what failed last. The window stays hidden until then, so that a
// refused request shows nothing. Under X11 a request the display cannot meet fails the window;
// elsewhere it may fail only the context, so either failure moves on to the next request.
const char* open_window(ShellState& shell, const WindowConfig& config) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (config.dpi_aware) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.start_fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const char* failure = nullptr;
  for (const FramebufferRequest& request : framebuffer_requests(config)) {
    set_framebuffer_attributes(request);
    shell.window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(config.width, 1), std::max(config.height, 1), flags);
    if (!shell.window) {
      failure = "cannot create the window";
      continue;
    }
    shell.context = create_context(shell.window);
    if (shell.context) {
      if (config.msaa_samples > 1 && request.samples == 0) {
        std::fprintf(stderr,
                     "VELMORA!!: the display offers no %dx multisampling; the window draws "
                     "without it\n",
                     static_cast<int>(config.msaa_samples));
      }
      return nullptr;
    }
    failure = "cannot create the OpenGL context";
    SDL_DestroyWindow(shell.window);
    shell.window = nullptr;
  }
  return failure;
}

}  // namespace

int run_window_shell(const WindowConfig& config, const ShellStartUp& start_up) {
  if (config.dpi_aware) SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // The video subsystem stays up for the rest of the process: starting it a second time after
  // shutting it down can land on another video driver.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    report_failure("cannot start the video subsystem");
    return 1;
  }
  // Without a display SDL falls back to drivers that draw nowhere; a window nobody can see or
  // close would run forever.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    std::fprintf(stderr, "VELMORA!!: no display to open the window on\n");
    return 1;
  }
  ShellState shell;
  g_shell = &shell;

  if (const char* failure = open_window(shell, config)) {
    report_failure(failure);
    close_shell(shell);
    return 1;
  }
  SDL_SetWindowData(shell.window, SHELL_WINDOW_TAG, &shell);
  set_window_icon(shell.window, config.icons);
  SDL_GL_SetSwapInterval(config.swap_interval);
  shell.arrow_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  shell.hand_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  SDL_ShowWindow(shell.window);
  // The outer size that start-up remembers includes the manager's frame.
  await_first_manager_frame(shell.window);

  if (std::unique_ptr<WindowEventHandler> handler = start_up()) {
    run_loop(shell, *handler);
    // The handler owns GL objects, so it goes while the context still exists.
    handler.reset();
  }
  close_shell(shell);
  return 0;
}

void request_quit() {
  if (g_shell) g_shell->quit = true;
}

void set_cursor(Cursor shape) {
  const bool hand = shape == Cursor::Hand;
  if (!g_shell || hand == g_shell->hand_shown) return;
  SDL_Cursor* cursor = hand ? g_shell->hand_cursor : g_shell->arrow_cursor;
  if (!cursor) return;
  SDL_SetCursor(cursor);
  g_shell->hand_shown = hand;
}

bool match_shell_window(SDL_Window* window) {
  return window && SDL_GetWindowData(window, SHELL_WINDOW_TAG) != nullptr;
}

SDL_Window* find_shell_window() {
  if (!g_shell) return nullptr;
  SDL_Window* current = SDL_GL_GetCurrentWindow();
  return match_shell_window(current) ? current : nullptr;
}

std::optional<ScreenRect> window_outer_rect(SDL_Window* window) {
  if (!window) return std::nullopt;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return std::nullopt;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  return ScreenRect{x - left, y - top, x + w + right, y + h + bottom};
}

std::optional<MonitorInfo> monitor_of(SDL_Window* window) {
  if (!window) return std::nullopt;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0) return std::nullopt;
  SDL_Rect bounds, usable;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return std::nullopt;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = bounds;
  auto rect = [](const SDL_Rect& r) { return ScreenRect{r.x, r.y, r.x + r.w, r.y + r.h}; };
  return MonitorInfo{rect(bounds), rect(usable)};
}

void apply_window_style(SDL_Window* window, bool borderless, ScreenRect outer) {
  if (!window) return;
  // A window manager tells the new style's frame only after the change, and may tell one for
  // each step of it (openbox gives a decorated window a handle only while it is resizable). The
  // decoration changes where the other step no longer changes the frame, so the first frame it
  // tells that differs from the old one is the new style's.
  const ManagerFrame before = manager_frame(window);
  if (borderless) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowResizable(window, SDL_FALSE);
  } else {
    SDL_SetWindowResizable(window, SDL_TRUE);
    SDL_SetWindowBordered(window, SDL_TRUE);
  }
  await_new_manager_frame(window, before);
  // SDL places and sizes the client area, so the borders of the new style come off first.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (borderless || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  const int w = std::max(outer.right - outer.left - left - right, 1);
  const int h = std::max(outer.bottom - outer.top - top - bottom, 1);
  SDL_SetWindowSize(window, w, h);
  SDL_SetWindowPosition(window, outer.left + left, outer.top + top);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

}  // namespace velmora
