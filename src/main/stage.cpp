/*
 * Runs the game inside the window shell. start_app builds the Stage inside the shell's start-up
 * callback, and the shell then drives the Stage's update, draw and input handlers. update paces
 * game steps on a monotonic clock and polls the pads. Mouse and touch positions are mapped from
 * window to stage coordinates before they reach the pointer logic, and F11 or Alt+Enter switches
 * the display mode.
 */
#include "main/stage.h"

#include <utility>
#include <variant>

#include "base/letterbox.h"
#include "base/saturate.h"
#include "draw/frame.h"
#include "game/as2/clip_services.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "main/frame_clock.h"
#include "main/window_icons.h"
#include "platform/files.h"

namespace velmora {
namespace {

class SdlAppShell final : public AppShell {
 public:
  int run(const WindowConfig& config, const ShellStartUp& start_up) override {
    return run_window_shell(config, start_up);
  }
  std::unique_ptr<GfxBackend> make_rendering_context() override {
    return std::make_unique<GlBackend>();
  }
  DisplayWindow& display_window() override { return shell_display_window(); }
};

// Anything other than the string "borderless" means windowed: a missing key, a value of another
// type, or other text.
bool saved_mode_is_borderless(const SettingsStore& settings) {
  const std::optional<SettingValue> value = get_setting(settings, "settings", "displaysetting");
  const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text && *text == "borderless";
}

}  // namespace

void Stage::update() {
  close_lost_output(game.audio);  // the game goes on, silent
  const double now = clock->seconds();
  // The elapsed time is capped, so after a long stall only a bounded number of steps run. At 30
  // frames per second the 0.25 s cap gives 7 steps (0.25 / 0.0333), and about 0.0167 s carries
  // over to the next update.
  const FrameClockAdvance advance =
      advance_frame_clock({last_time, time_accumulator}, now, shell_movie->frame_rate);
  last_time = advance.clock.last_time;
  time_accumulator = advance.clock.time_accumulator;
  poll_and_act_on_gamepads(*this);
  // clock_ms is set before the steps run, so every step of one update sees the same time.
  game.clock_ms = (now - start_time) * 1000;
  poll_current_task(game);
  // Steps run after the pads and the current task have been handled, so the first step already
  // sees this update's input.
  for (uint32_t step = 0; step < advance.steps; ++step) tick_frame(game);
}

void Stage::draw() {
  velmora::draw(renderer, game.display_list, *game.movie, game.quality, gfx->drawable_size());
}

void Stage::on_mouse_move(float x, float y) {
  game.pointer.focused.reset();  // the mouse takes over from the pad focus
  const DrawableSize window = gfx->drawable_size();
  // A minimised window has no stage to point at: the mapping would divide by zero.
  if (window.width <= 0 || window.height <= 0) return;
  const Point point = window_to_stage({x, y}, window.width, window.height, game.movie->stage_width,
                                      game.movie->stage_height);
  pointer_moved(game, point.x, point.y);
  // The cursor is chosen again after every move, because the hovered target may have changed.
  set_cursor(cursor_over(game.pointer.hovered, game.clip_runtime.arrow_cursor));
}

void Stage::on_mouse_down(int32_t button, float x, float y) {
  if (button != MOUSE_LEFT) return;
  // Moving first makes the press land on whatever is under the click, even if no move event came
  // before it.
  on_mouse_move(x, y);
  pointer_pressed(game);
}

void Stage::on_mouse_up(int32_t button, float x, float y) {
  if (button != MOUSE_LEFT) return;
  on_mouse_move(x, y);
  pointer_released(game);
}

void Stage::on_touch(int32_t phase, uint64_t /*id*/, float x, float y) {
  switch (phase) {
    // Phase 0 is a press, 1 a move and 2 a release. The id is ignored, so every finger drives the
    // same single pointer, just as the left mouse button does.
    case 0:
      on_mouse_move(x, y);
      pointer_pressed(game);
      break;
    case 1:
      on_mouse_move(x, y);
      break;
    case 2:
      on_mouse_move(x, y);
      pointer_released(game);
      break;
    default:
      break;  // cancelled
  }
}

void Stage::on_key_down(Key key, KeyModifiers modifiers, bool repeat) {
  if (toggles_display_mode(key, modifiers, repeat)) {
    // game.borderless holds the current mode, so each accepted key flips it.
    set_display_mode(*this, game.borderless ? DisplayMode::Windowed : DisplayMode::Borderless);
  }
}

Stage new_stage(std::shared_ptr<const Movie> movie, AudioOutput audio, SettingsStore settings) {
  return new_stage(std::move(movie), std::move(audio), std::move(settings), system_time());
}

Stage new_stage(std::shared_ptr<const Movie> movie, AudioOutput audio, SettingsStore settings,
                int64_t clock_file_time) {
  Stage stage;
  stage.game =
      new_game_state(std::move(movie), std::move(audio), std::move(settings), clock_file_time);
  return stage;
}

Stage new_stage(std::shared_ptr<const Movie> movie, SettingsStore settings) {
  return new_stage(std::move(movie), AudioOutput{}, std::move(settings));
}

AppShell& system_app_shell() {
  static SdlAppShell shell;
  return shell;
}

int start_app(const WindowConfig& config, SettingsStore settings,
              std::shared_ptr<const Movie> movie, AppShell& shell) {
  // settings is moved into the Stage inside this callback, so the callback must run at most once.
  return shell.run(config, [&]() -> std::unique_ptr<WindowEventHandler> {
    AudioOutput audio = open_audio_output(shell.audio_host());
    // start is read before the rendering context and renderer are made. The first update therefore
    // counts that set-up time toward its steps, within the MAX_FRAME_TIME cap.
    const double start = system_monotonic_clock().seconds();
    std::unique_ptr<GfxBackend> gfx = shell.make_rendering_context();
    Renderer renderer = create_renderer(*gfx);

    auto stage = std::make_unique<Stage>(new_stage(movie, std::move(audio), std::move(settings)));
    stage->display_window = &shell.display_window();
    stage->gfx = std::move(gfx);
    stage->renderer = std::move(renderer);
    stage->shell_movie = movie;
    stage->clock = &system_monotonic_clock();
    stage->start_time = start;
    stage->last_time = start;
    stage->time_accumulator = 0;
    stage->gamepads = {};
    stage->pad_buttons = {};
    stage->gamepad_reader = &system_gamepad_reader();
    run_pending_scripts(stage->game);

    // The windowed mode later restores the size the window had at start.
    if (const std::optional<ScreenRect> rect = stage->display_window->outer_rect()) {
      remembered_window_size().offer({rect->right - rect->left, rect->bottom - rect->top});
    }
    // Borderless is applied only after the start size has been offered. The size restored later is
    // then the windowed one, not the full-monitor one.
    if (saved_mode_is_borderless(stage->game.settings)) {
      set_display_mode(*stage, DisplayMode::Borderless);
    }
    return stage;
  });
}

Cursor cursor_over(const std::optional<InstanceId>& hovered,
                   const std::unordered_set<InstanceId>& arrow_cursor) {
  // Without a target the cursor is the arrow. A target listed in arrow_cursor also keeps the
  // arrow.
  return hovered && !arrow_cursor.contains(*hovered) ? Cursor::Hand : Cursor::Arrow;
}

WindowConfig stage_window_config(const Movie& movie) {
  WindowConfig config;
  config.title = "VELMORA!!";
  // The float stage size is clamped into the int32_t range instead of overflowing.
  config.width = saturate_cast<int32_t>(movie.stage_width);
  config.height = saturate_cast<int32_t>(movie.stage_height);
  config.dpi_aware = true;
  config.start_fullscreen = false;
  config.resizable = true;
  config.msaa_samples = WINDOW_MSAA_SAMPLES;
  config.icons = window_icons();
  return config;
}

}  // namespace velmora
