#pragma once
// The two display modes of the one window: borderless over the whole monitor, or a centred
// window. F11 or Alt+Enter toggles them; the choice is kept in the settings file.
#include <cstdint>
#include <optional>

#include "game/save/settings.h"
#include "platform/window_shell.h"

namespace velmora {

struct Stage;

struct WindowSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const WindowSize&) const = default;
};

// Outer size of the windowed mode when none was remembered.
inline constexpr WindowSize DEFAULT_WINDOWED_SIZE{716, 439};

// Holds the first size offered and ignores every later offer.
struct WindowSizeCell {
  std::optional<WindowSize> size;
  void offer(WindowSize offered) {
    if (!size) size = offered;
  }
};

// The process-wide cell: the window's outer size when the program started (main thread only).
WindowSizeCell& remembered_window_size();

// The shell's window as the display modes see it; tests hand in a fake.
class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;
  // Outer rectangle of the shell's window; nothing when no window is found.
  virtual std::optional<ScreenRect> outer_rect() = 0;
  // The monitor nearest to the shell's window; nothing when no window is found.
  virtual std::optional<MonitorInfo> monitor() = 0;
  virtual void apply_style(bool borderless, ScreenRect outer) = 0;
};

// The real window of the running shell.
DisplayWindow& shell_display_window();

enum class DisplayMode : uint8_t { Windowed, Borderless };

// Switches the window (when it and its monitor are found), sets the flag and writes
// "settings" > "displaysetting" to the settings file in every case.
void set_display_mode(DisplayWindow& window, WindowSizeCell& remembered, SettingsStore& settings,
                      bool& borderless, DisplayMode mode);
// The same on the Stage's window, flag and settings, with the process-wide remembered size.
void set_display_mode(Stage& stage, DisplayMode mode);

// F11, or Enter (either one) with Alt held, first press only.
bool toggles_display_mode(Key key, KeyModifiers modifiers, bool repeat);

}  // namespace velmora
