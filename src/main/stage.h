#pragma once
// The Stage: everything the running game holds, and the window's event handler for the run.
// The game part comes first and is built by new_stage; start_app appends the shell part.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>

#include "audio/output.h"
#include "game/game_state.h"
#include "game/save/settings.h"
#include "main/display_mode.h"
#include "main/pad_input.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/window_shell.h"
#include "render/gfx.h"
#include "render/renderer.h"
#include "swf/movie.h"

namespace velmora {

struct Stage final : WindowEventHandler {
  GameState game;

  // Shell part. The rendering context outlives the renderer that points into it.
  DisplayWindow* display_window = nullptr;
  std::unique_ptr<GfxBackend> gfx;
  Renderer renderer;
  std::shared_ptr<const Movie> shell_movie;  // the frame rate for the frame clock
  // Frame pacing and clock_ms run on a monotonic clock: setting the system clock moves neither.
  MonotonicClock* clock = &system_monotonic_clock();
  double start_time = 0;  // seconds on `clock` when the game started
  double last_time = 0;   // seconds on `clock` at the previous update
  double time_accumulator = 0;
  GamepadSlots gamepads{};                  // XInput-style user indices 0 to 3
  PadButtons pad_buttons;                   // as the previous update left them
  GamepadReader* gamepad_reader = nullptr;  // no pads without one
  void (*quit_loop)() = &request_quit;      // start and back held together end the window loop

  // Closes a lost audio output, then: the time since the previous update, the pads, clock_ms,
  // the current task and as many game steps as the time holds.
  void update() override;
  void draw() override;
  void on_mouse_move(float x, float y) override;
  void on_mouse_down(int32_t button, float x, float y) override;
  void on_mouse_up(int32_t button, float x, float y) override;
  void on_key_down(Key key, KeyModifiers modifiers, bool repeat) override;
  void on_touch(int32_t phase, uint64_t id, float x, float y) override;
};

// The Stage around a new game part (new_game_state); the shell part keeps its defaults.
Stage new_stage(std::shared_ptr<const Movie> movie, AudioOutput audio, SettingsStore settings);
// The same with a silent audio output.
Stage new_stage(std::shared_ptr<const Movie> movie, SettingsStore settings);
// The same with the given reading of the wall clock (a file time) for the seed.
Stage new_stage(std::shared_ptr<const Movie> movie, AudioOutput audio, SettingsStore settings,
                int64_t clock_file_time);

// What start_app needs of the machine; tests hand in a recording fake.
class AppShell {
 public:
  virtual ~AppShell() = default;
  // Opens the window, calls start_up once it is shown, runs the loop; the exit status.
  virtual int run(const WindowConfig& config, const ShellStartUp& start_up) = 0;
  // The rendering context of the window; asked for once, during start_up.
  virtual std::unique_ptr<GfxBackend> make_rendering_context() = 0;
  virtual DisplayWindow& display_window() = 0;
  // Where the audio output comes from; asked for once, during start_up, before the context.
  virtual AudioHost& audio_host() { return system_audio_host(); }
};

// The SDL window shell with its OpenGL context.
AppShell& system_app_shell();

// Opens the window, builds the Stage, applies the saved display mode and runs until the window
// closes; the Stage is gone when it returns. The process exit status.
int start_app(const WindowConfig& config, SettingsStore settings,
              std::shared_ptr<const Movie> movie, AppShell& shell = system_app_shell());

// The cursor over the pointer's target: the hand over a target, unless it keeps the arrow.
Cursor cursor_over(const std::optional<InstanceId>& hovered,
                   const std::unordered_set<InstanceId>& arrow_cursor);

// The window of the movie: title, stage size, 4x multisampling, the icons.
WindowConfig stage_window_config(const Movie& movie);

}  // namespace velmora
