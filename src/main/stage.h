#pragma once
// The Stage: everything the running game holds, and the window's event handler for the run.
// The game part comes first and is built by new_stage; start_app appends the shell part.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audio/output.h"
#include "display/display_list.h"
#include "game/as2/clip_state.h"
#include "game/chara/clip_state.h"
#include "game/random.h"
#include "game/save/settings.h"
#include "game/sound_tables.h"
#include "main/display_mode.h"
#include "main/pad_input.h"
#include "platform/audio_stream.h"
#include "platform/gamepad.h"
#include "platform/window_shell.h"
#include "render/gfx.h"
#include "render/renderer.h"
#include "swf/movie.h"
#include "swf/records.h"

namespace velmora {

struct Stage final : WindowEventHandler {
  // Game part.
  // Pointer and focus.
  std::optional<InstanceId> hovered;  // the pick target under the pointer, or the pad focus
  std::optional<InstanceId> pressed;  // where the current press began; none between presses
  Point pointer_position;             // stage pixels, as the last move left it
  bool mouse_down = false;
  std::optional<InstanceId> focused;  // the pad focus

  std::unordered_map<InstanceId, InstanceClosure> instance_closures;  // run by the flight update
  std::unordered_map<InstanceId, ClipState> clip_states;              // field characters
  // Each marker's place when it was created: its parent's x and 370 - y.
  std::unordered_map<InstanceId, std::pair<double, double>> marker_positions;
  AudioOutput audio;  // dropping it stops the output stream and joins the audio thread
  DisplayList display_list;
  std::vector<InstanceId> pausable;  // the sprites the global pause acts on, newest first
  std::unordered_map<InstanceId, PauseState> pause_states;
  bool paused = false;  // the global pause
  SettingsStore settings;
  std::shared_ptr<const Movie> movie;
  std::string quality = "MEDIUM";
  std::unordered_map<InstanceId, MouseSlots> mouse_slots;
  std::unordered_set<InstanceId> mouse_enabled;  // non-buttons the pick treats as one target
  std::unordered_set<InstanceId> disabled;       // skipped by the pick and the focus
  std::unordered_set<InstanceId> arrow_cursor;   // targets that keep the arrow cursor
  VolumeTable volumes;
  std::unordered_map<InstanceId, SoundObject> sound_objects;
  std::unordered_map<VoiceId, InstanceId> voice_owners;  // voices started through sound objects
  std::unordered_set<InstanceId>
      sound_clips;  // the sound-effect clips; their voices stop with them
  std::unordered_map<VariableKey, std::string, VariableKeyHash> variables;
  GameRandom game_random;
  double clock_ms = 0;  // milliseconds since start

  std::map<InstanceId, InstanceClosure> enter_frame_handlers;  // ascending id
  std::map<InstanceId, InstanceClosure> mouse_down_handlers;
  std::map<InstanceId, InstanceClosure> mouse_up_handlers;
  std::optional<CurrentTask> current_task;
  bool borderless = false;

  // Shell part. The rendering context outlives the renderer that points into it.
  DisplayWindow* display_window = nullptr;
  std::unique_ptr<GfxBackend> gfx;
  Renderer renderer;
  std::shared_ptr<const Movie> shell_movie;  // the frame rate for the frame clock
  double start_time = 0;                     // seconds since 1970
  double last_time = 0;
  double time_accumulator = 0;
  GamepadSlots gamepads{};                  // XInput-style user indices 0 to 3
  PadButtons pad_buttons;                   // as the previous update left them
  GamepadReader* gamepad_reader = nullptr;  // no pads without one

  void update() override;
  void draw() override;
  void on_mouse_move(float x, float y) override;
  void on_mouse_down(int32_t button, float x, float y) override;
  void on_mouse_up(int32_t button, float x, float y) override;
  void on_key_down(Key key, KeyModifiers modifiers, bool repeat) override;
  void on_touch(int32_t phase, uint64_t id, float x, float y) override;
};

// The game part of the Stage; the shell part keeps its defaults.
Stage new_stage(std::shared_ptr<const Movie> movie, AudioOutput audio, SettingsStore settings);
// The same with a silent audio output.
Stage new_stage(std::shared_ptr<const Movie> movie, SettingsStore settings);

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

// The window of the movie: title, stage size, 4x multisampling, the icons.
WindowConfig stage_window_config(const Movie& movie);

// A file time as seconds since 1970, with the sub-second part.
double unix_seconds_from_file_time(int64_t file_time);

}  // namespace velmora
