/*
 * Switches the shell's one window between a borderless mode and a centred windowed mode, and
 * stores the choice in the settings. ShellDisplayWindow looks up the shell window again on every
 * call and passes it to the platform helpers, so set_display_mode can also run against a fake
 * DisplayWindow.
 */
#include "main/display_mode.h"

#include "main/stage.h"

namespace velmora {
namespace {

class ShellDisplayWindow final : public DisplayWindow {
 public:
  std::optional<ScreenRect> outer_rect() override { return window_outer_rect(find_shell_window()); }
  std::optional<MonitorInfo> monitor() override { return monitor_of(find_shell_window()); }
  void apply_style(bool borderless, ScreenRect outer) override {
    apply_window_style(find_shell_window(), borderless, outer);
  }
};

}  // namespace

WindowSizeCell& remembered_window_size() {
  static WindowSizeCell cell;
  return cell;
}

DisplayWindow& shell_display_window() {
  static ShellDisplayWindow window;
  return window;
}

void set_display_mode(DisplayWindow& window, WindowSizeCell& remembered, SettingsStore& settings,
                      bool& borderless, DisplayMode mode) {
  const bool flag = mode == DisplayMode::Borderless;
  borderless = flag;
  // A size is offered here in case none was remembered at start. Once a size is held this offer is
  // ignored, so going borderless and back restores the first size, not the full-monitor one.
  if (const std::optional<ScreenRect> rect = window.outer_rect()) {
    remembered.offer({rect->right - rect->left, rect->bottom - rect->top});
  }
  if (const std::optional<MonitorInfo> monitor = window.monitor()) {
    ScreenRect outer;
    if (flag) {
      // One pixel taller than the monitor, so the window is not taken for an exclusive
      // full-screen one.
      outer = monitor->monitor;
      outer.bottom += 1;
    } else {
      const WindowSize size = remembered.size.value_or(DEFAULT_WINDOWED_SIZE);
      const ScreenRect& work = monitor->work;
      // The window is centred in the work area with integer halves. For example, a work area 1920
      // wide and a width of 716 give left = (1920 - 716) / 2 = 602 and right = 1318. A window
      // larger than the work area gets a negative offset and hangs over both edges.
      outer.left = work.left + (work.right - work.left - size.width) / 2;
      outer.top = work.top + (work.bottom - work.top - size.height) / 2;
      outer.right = outer.left + size.width;
      outer.bottom = outer.top + size.height;
    }
    window.apply_style(flag, outer);
  }
  // This is written even when no window or monitor was found, so the flag and the file always
  // follow the requested mode.
  set_setting(settings, "settings", "displaysetting", std::string(flag ? "borderless" : "window"));
  save_settings(settings);
}

void set_display_mode(Stage& stage, DisplayMode mode) {
  set_display_mode(*stage.display_window, remembered_window_size(), stage.game.settings,
                   stage.game.borderless, mode);
}

bool toggles_display_mode(Key key, KeyModifiers modifiers, bool repeat) {
  if (repeat) return false;
  if (key == Key::f11) return true;
  return modifiers.alt && (key == Key::enter || key == Key::keypad_enter);
}

}  // namespace velmora
