#pragma once
// The program's own window shell with a probe around the Stage, for benchmarks that watch the
// running program from inside its process.
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "main/stage.h"

namespace velmora::bench {

// Passes every operation to the Stage it wraps; a probe overrides what it watches and calls
// the Stage itself there.
class StageProbe : public WindowEventHandler {
 public:
  explicit StageProbe(std::unique_ptr<WindowEventHandler> stage) : stage_(std::move(stage)) {}

  void update() override { stage_->update(); }
  void draw() override { stage_->draw(); }
  void on_resize(int32_t width, int32_t height) override { stage_->on_resize(width, height); }
  void on_mouse_move(float x, float y) override { stage_->on_mouse_move(x, y); }
  void on_mouse_wheel(float dx, float dy) override { stage_->on_mouse_wheel(dx, dy); }
  void on_mouse_down(int32_t button, float x, float y) override {
    stage_->on_mouse_down(button, x, y);
  }
  void on_mouse_up(int32_t button, float x, float y) override { stage_->on_mouse_up(button, x, y); }
  void on_char_input(std::string_view utf8) override { stage_->on_char_input(utf8); }
  void on_key_down(Key key, KeyModifiers modifiers, bool repeat) override {
    stage_->on_key_down(key, modifiers, repeat);
  }
  void on_key_up(Key key, KeyModifiers modifiers) override { stage_->on_key_up(key, modifiers); }
  void on_touch(int32_t phase, uint64_t id, float x, float y) override {
    stage_->on_touch(phase, id, x, y);
  }
  void on_minimized() override { stage_->on_minimized(); }
  void on_restored() override { stage_->on_restored(); }
  void on_quit_requested() override { stage_->on_quit_requested(); }

 protected:
  std::unique_ptr<WindowEventHandler> stage_;
};

// Turns the Stage that start-up hands over into its probe; called once, with null when
// start-up failed.
using WrapStage =
    std::function<std::unique_ptr<WindowEventHandler>(std::unique_ptr<WindowEventHandler>)>;

// The system window shell, handing the loop the probe instead of the Stage.
class ProbedShell final : public AppShell {
 public:
  explicit ProbedShell(WrapStage wrap) : wrap_(std::move(wrap)) {}

  int run(const WindowConfig& config, const ShellStartUp& start_up) override {
    return shell_.run(config, [&] { return wrap_(start_up()); });
  }
  std::unique_ptr<GfxBackend> make_rendering_context() override {
    return shell_.make_rendering_context();
  }
  DisplayWindow& display_window() override { return shell_.display_window(); }
  AudioHost& audio_host() override { return shell_.audio_host(); }

 private:
  AppShell& shell_ = system_app_shell();
  WrapStage wrap_;
};

}  // namespace velmora::bench
