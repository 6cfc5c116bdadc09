#pragma once
// The one window of the program: an SDL window with an OpenGL context, its polling event loop,
// and the window queries the display modes need. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace velmora {

// The multisampling the program's window asks for; the snapshot tool draws with it as well, so
// its pictures are the frames the window shows. Where the display does not offer it the window
// draws without multisampling; the snapshot tool takes as many samples as its GL offers.
inline constexpr int32_t WINDOW_MSAA_SAMPLES = 4;

// A square window icon, RGBA with 8 bits per channel, top row first.
struct WindowIcon {
  int32_t size = 0;
  std::vector<uint8_t> rgba;  // size * size * 4 bytes
};

struct WindowConfig {
  std::string title;
  int32_t width = 0;  // requested client size in pixels
  int32_t height = 0;
  bool dpi_aware = true;
  bool start_fullscreen = false;
  bool resizable = true;
  int32_t msaa_samples = 4;
  std::vector<WindowIcon> icons;
  int32_t swap_interval = 1;
};

// The keys the program tells apart; every other key arrives as `other`.
enum class Key : int32_t { other = 0, enter, keypad_enter, f11 };

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;
};

// Mouse buttons: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
inline constexpr int32_t MOUSE_LEFT = 0;

// What the shell calls on its handler. The order of the operations is the handler's slot order;
// every operation does nothing unless the handler overrides it. Positions are drawable pixels
// from the top-left corner of the client area.
class WindowEventHandler {
 public:
  virtual ~WindowEventHandler() = default;
  virtual void update() {}
  virtual void draw() {}
  virtual void on_resize(int32_t /*width*/, int32_t /*height*/) {}
  virtual void on_mouse_move(float /*x*/, float /*y*/) {}
  virtual void on_mouse_wheel(float /*dx*/, float /*dy*/) {}
  virtual void on_mouse_down(int32_t /*button*/, float /*x*/, float /*y*/) {}
  virtual void on_mouse_up(int32_t /*button*/, float /*x*/, float /*y*/) {}
  // Two slots this shell never calls; they keep the slot order.
  virtual void reserved_slot_7() {}
  virtual void reserved_slot_8() {}
  virtual void on_char_input(std::string_view /*utf8*/) {}
  virtual void on_key_down(Key /*key*/, KeyModifiers /*modifiers*/, bool /*repeat*/) {}
  virtual void on_key_up(Key /*key*/, KeyModifiers /*modifiers*/) {}
  // Phase 0 started, 1 moved, 2 ended, 3 cancelled. This shell sends no touch events: SDL
  // already turns touches into mouse events.
  virtual void on_touch(int32_t /*phase*/, uint64_t /*id*/, float /*x*/, float /*y*/) {}
  virtual void on_raw_mouse_motion(float /*dx*/, float /*dy*/) {}
  virtual void on_minimized() {}
  virtual void on_restored() {}
  virtual void on_quit_requested() {}
  virtual void on_files_dropped(std::span<const std::string> /*paths*/) {}
};

// Runs once the window is shown and its GL context is current; the handler it returns gets
// every event until the window closes. Returning null closes the window at once.
using ShellStartUp = std::function<std::unique_ptr<WindowEventHandler>()>;

// Creates the window hidden and its context, shows the window once the context is current,
// calls start_up, runs the event loop until the window is closed or request_quit is called,
// drops the handler while the context is still current and destroys the window. Where the
// display refuses the multisampling asked for, the window is made without it, and standard
// error says so once. Returns 0 after a normal close; when the window or its context cannot be
// made even so, writes the reason to standard error and returns 1 (no message box).
int run_window_shell(const WindowConfig& config, const ShellStartUp& start_up);

// Ends the loop at the start of its next pass, without a close request.
void request_quit();

enum class Cursor : uint8_t { Arrow, Hand };

// The pointing hand over buttons, else the arrow. Does nothing without a shell window.
void set_cursor(Cursor cursor);

// Screen rectangles in screen coordinates, right and bottom exclusive.
struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct MonitorInfo {
  ScreenRect monitor;  // the whole display
  ScreenRect work;     // the display less task bars and panels
};

// Whether window is the shell's own window.
bool match_shell_window(SDL_Window* window);
// The shell's window among the windows of this thread (the one whose GL context is current),
// null when there is none.
SDL_Window* find_shell_window();
// The client area grown by the border sizes the window system reports (0 where it reports
// none); nothing when the window has no position or size.
std::optional<ScreenRect> window_outer_rect(SDL_Window* window);
// The display the window lies on (the nearest one) with its usable area.
std::optional<MonitorInfo> monitor_of(SDL_Window* window);
// Borderless: no border, not resizable. Windowed: bordered and resizable. Then the window gets
// the outer rectangle, is shown and raised. Under a window manager that tells frames, the frame
// of the new style is awaited first (a bounded wait), so that the rectangle holds it.
void apply_window_style(SDL_Window* window, bool borderless, ScreenRect outer);

}  // namespace velmora
