// The Stage as start_app runs it in the real window shell, with SDL events pushed into the
// shell's own pump: audio device removals that are not the program's output leave the sound
// playing, a quit without a window close ends the run, and on a hi-DPI drawable a click or a
// motion in window points lands on the button drawn there.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "audio/output.h"
#include "draw/quality.h"
#include "game/input/pointer.h"
#include "game/sprite_ids.h"
#include "main/stage.h"
#include "support/disk_audio.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/sdl_events.h"
#include "support/sdl_stand_in.h"
#include "support/sound_fixture.h"
#include "support/still_clock.h"

// This binary defines the SDL calls below, so the program's calls bind to them. Each passes on
// to SDL; the first also remembers the id of the device opened last, the second claims a
// drawable larger than the window, by its own ratio on each axis, while a test puts one in
// force, and the last two remember the hand cursor made last and the cursor shown last.
namespace {

struct Machine {
  SDL_AudioDeviceID last_opened_audio = 0;
  float drawable_ratio_x = 0;  // 0: the drawable SDL reports
  float drawable_ratio_y = 0;
  SDL_Cursor* hand_cursor = nullptr;
  SDL_Cursor* shown_cursor = nullptr;
};

Machine g_machine;

using velmora::test::next_definition;

}  // namespace

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowed_changes) {
  static const auto real = next_definition(&SDL_OpenAudioDevice, "SDL_OpenAudioDevice");
  const SDL_AudioDeviceID id = real(device, iscapture, desired, obtained, allowed_changes);
  if (id != 0) g_machine.last_opened_audio = id;
  return id;
}

void SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
  static const auto real = next_definition(&SDL_GL_GetDrawableSize, "SDL_GL_GetDrawableSize");
  if (g_machine.drawable_ratio_x == 0) {
    real(window, w, h);
    return;
  }
  int points_w = 0, points_h = 0;
  SDL_GetWindowSize(window, &points_w, &points_h);
  if (w) *w = static_cast<int>(static_cast<float>(points_w) * g_machine.drawable_ratio_x);
  if (h) *h = static_cast<int>(static_cast<float>(points_h) * g_machine.drawable_ratio_y);
}

SDL_Cursor* SDL_CreateSystemCursor(SDL_SystemCursor id) {
  static const auto real = next_definition(&SDL_CreateSystemCursor, "SDL_CreateSystemCursor");
  SDL_Cursor* cursor = real(id);
  if (id == SDL_SYSTEM_CURSOR_HAND) g_machine.hand_cursor = cursor;
  return cursor;
}

void SDL_SetCursor(SDL_Cursor* cursor) {
  static const auto real = next_definition(&SDL_SetCursor, "SDL_SetCursor");
  g_machine.shown_cursor = cursor;
  real(cursor);
}

namespace velmora {
namespace {

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t SOUND = 701;

using test::DiskAudio;
using test::StillClock;

// The updates run no game step, so the game's own scripts (the root's first frame stops every
// sound, for one) leave what a test set up alone.
void hold_still(Stage& stage, StillClock& still) {
  stage.clock = &still;
  stage.last_time = still.seconds();
}

// The Stage that start_app builds, behind a handler that forwards the events it acts on and, after
// each of its updates, hands it with the pass number to the test.
struct PumpedStage final : WindowEventHandler {
  std::unique_ptr<WindowEventHandler> handler;
  Stage* stage = nullptr;
  std::function<void(Stage&, int)> after_update;
  int passes = 0;

  void update() override {
    stage->update();
    after_update(*stage, passes++);
  }
  void draw() override { stage->draw(); }
  void on_resize(int32_t w, int32_t h) override { stage->on_resize(w, h); }
  void on_mouse_move(float x, float y) override { stage->on_mouse_move(x, y); }
  void on_mouse_down(int32_t button, float x, float y) override {
    stage->on_mouse_down(button, x, y);
  }
  void on_mouse_up(int32_t button, float x, float y) override { stage->on_mouse_up(button, x, y); }
  void on_key_down(Key key, KeyModifiers modifiers, bool repeat) override {
    stage->on_key_down(key, modifiers, repeat);
  }
};

// The program's own shell, window and audio; the test sets the Stage up once it is built and
// looks at it after every update.
struct PumpingShell final : AppShell {
  std::function<void(Stage&)> set_up;
  std::function<void(Stage&, int)> after_update;

  int run(const WindowConfig& config, const ShellStartUp& start_up) override {
    return system_app_shell().run(config, [&]() -> std::unique_ptr<WindowEventHandler> {
      auto pumped = std::make_unique<PumpedStage>();
      pumped->handler = start_up();
      if (!pumped->handler) return nullptr;
      pumped->stage = static_cast<Stage*>(pumped->handler.get());
      pumped->after_update = after_update;
      set_up(*pumped->stage);
      return pumped;
    });
  }
  std::unique_ptr<GfxBackend> make_rendering_context() override {
    return system_app_shell().make_rendering_context();
  }
  DisplayWindow& display_window() override { return system_app_shell().display_window(); }
};

int run_stage(std::shared_ptr<const Movie> movie, PumpingShell& shell) {
  return start_app(stage_window_config(*movie), SettingsStore{}, movie, shell);
}

// What became of the game's sound after an update.
struct OutputSeen {
  bool stream = false;
  bool lost = false;
  bool device_playing = false;  // as SDL has the output device
  size_t voices = 0;
};

OutputSeen output_of(const Stage& stage, SDL_AudioDeviceID device) {
  const AudioOutput& audio = stage.game.audio;
  const std::lock_guard lock(audio.mixer->mutex);
  return {audio.stream != nullptr, audio.stream && audio.stream->lost(),
          SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING, audio.mixer->voices.size()};
}

// A second output on the same driver, opened beside the game's; 0 when the driver refuses.
SDL_AudioDeviceID open_other_output() {
  SDL_AudioSpec spec{};
  spec.freq = 48000;
  spec.format = AUDIO_F32SYS;
  spec.channels = 2;
  spec.samples = 1024;
  return SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
}

TEST(StageWindowEvents, OnlyTheRemovalOfItsOwnOutputDeviceEndsTheGamesSound) {
  const SDL_AudioDeviceID never_opened = 0;  // SDL's id for a removed device nobody opened
  SDL_AudioDeviceID own = 0, other = 0;      // known once the Stage is built
  const struct {
    const char* name;
    const SDL_AudioDeviceID* which;
    bool capture;
  } foreign[] = {
      {"an output device never opened", &never_opened, false},
      {"a capture device never opened (a headset's microphone)", &never_opened, true},
      {"a capture device under the output's number", &own, true},
      {"another open output device", &other, false},
  };
  constexpr int FOREIGN = static_cast<int>(std::size(foreign));
  const DiskAudio disk;
  Movie movie = test::game_movie();
  add_character(movie, SOUND, test::pcm8_sound(44100, 4410));
  g_machine.last_opened_audio = 0;
  std::vector<OutputSeen> seen;  // after each foreign removal, then after the own one

  StillClock still;
  PumpingShell shell;
  shell.set_up = [&](Stage& stage) {
    own = g_machine.last_opened_audio;
    other = open_other_output();
    hold_still(stage, still);
    // Loops for far longer than the test runs.
    start_sound(stage.game.audio, *stage.game.movie, SOUND, 0, 0, 65535, nullptr, 1.0f);
  };
  shell.after_update = [&](Stage& stage, int pass) {
    if (pass > 0) seen.push_back(output_of(stage, own));
    if (pass < FOREIGN) {
      test::push_audio_device_removed(*foreign[pass].which, foreign[pass].capture);
    } else if (pass == FOREIGN) {
      test::push_audio_device_removed(own, false);
    } else {
      SDL_CloseAudioDevice(other);
      request_quit();
    }
  };
  EXPECT_EQ(run_stage(test::share(std::move(movie)), shell), 0);

  ASSERT_NE(own, 0u) << "the disk driver gave no output";
  ASSERT_NE(other, 0u) << SDL_GetError();
  ASSERT_NE(other, own);
  ASSERT_EQ(seen.size(), static_cast<size_t>(FOREIGN + 1));
  for (int i = 0; i < FOREIGN; ++i) {
    SCOPED_TRACE(foreign[i].name);
    EXPECT_TRUE(seen[i].stream);
    EXPECT_FALSE(seen[i].lost);
    EXPECT_TRUE(seen[i].device_playing);
    EXPECT_EQ(seen[i].voices, 1u);
  }
  // The update that follows the removal of its own device closes it and drops its voices.
  EXPECT_FALSE(seen[FOREIGN].stream);
  EXPECT_FALSE(seen[FOREIGN].device_playing);
  EXPECT_EQ(seen[FOREIGN].voices, 0u);
}

// Sees every event that enters SDL's queue while it lives, and tells whether a window close was
// among them. SDL may call it on any thread that pushes an event.
struct CloseWatch {
  std::atomic<bool> seen{false};
  CloseWatch() { SDL_AddEventWatch(watch, this); }
  ~CloseWatch() { SDL_DelEventWatch(watch, this); }
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;
  static int watch(void* self, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE) {
      static_cast<CloseWatch*>(self)->seen = true;
    }
    return 0;
  }
};

TEST(StageWindowEvents, AQuitWithoutAWindowCloseEndsTheRunAfterItsPass) {
  // Far more passes than the quit needs; past them the test ends the run itself and fails.
  constexpr int PASS_BUDGET = 30;
  const DiskAudio disk;
  const CloseWatch closes;
  int passes = 0;
  bool ended_by_test = false;

  StillClock still;
  PumpingShell shell;
  shell.set_up = [&](Stage& stage) { hold_still(stage, still); };
  shell.after_update = [&](Stage&, int pass) {
    passes = pass + 1;
    if (pass == 0) {
      test::push_quit();
    } else if (pass >= PASS_BUDGET) {
      ended_by_test = true;
      request_quit();
    }
  };
  std::shared_ptr<const Movie> movie = test::share(test::game_movie());
  const std::weak_ptr<const Movie> movie_held = movie;
  EXPECT_EQ(run_stage(std::move(movie), shell), 0);

  EXPECT_TRUE(movie_held.expired()) << "the Stage outlived the run";
  EXPECT_FALSE(ended_by_test) << "the loop ran on after the quit";
  EXPECT_FALSE(closes.seen) << "a window close reached the queue";
  // The pass that takes the quit out of the queue still updates; no pass follows it.
  EXPECT_EQ(passes, 2);
}

// Claims a drawable of the given ratios to the window for as long as it lives.
struct HiDpiDrawable {
  HiDpiDrawable(float x, float y) {
    g_machine.drawable_ratio_x = x;
    g_machine.drawable_ratio_y = y;
  }
  ~HiDpiDrawable() {
    g_machine.drawable_ratio_x = 0;
    g_machine.drawable_ratio_y = 0;
  }
};

void push_button(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.windowID = SDL_GetWindowID(find_shell_window());
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

// The game's movie with the title's quality button, a 10 x 10 square in all its states.
Movie quality_button_movie() {
  Movie movie = test::game_movie();
  add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  add_character(movie, TITLE_QUALITY_BUTTON_ID,
                test::button({test::button_record(SQUARE, 1, 0xF)}));
  return movie;
}

// The quality button over stage pixels 60 to 70 on both axes.
InstanceId place_quality_button(Stage& stage) {
  const InstanceId button = test::place(stage.game, 0, 1, TITLE_QUALITY_BUTTON_ID);
  stage.game.display_list.slots[button]->matrix = Matrix{1, 0, 0, 1, 60, 60};
  return button;
}

// The 100 x 100 stage in a window of 100 x 100 points; the quality button covers stage pixels
// 60 to 70 on both axes.
TEST(StageWindowEvents, AClickInWindowPointsLandsOnTheButtonOfAHiDpiDrawable) {
  const struct {
    float ratio_x, ratio_y;
    int click_x, click_y;  // window points over the button's middle
  } cases[] = {
      // 200 x 150 pixels: the stage is drawn 1.5 times over, between 25-pixel bars on the left
      // and right. Point (61, 65) is pixel (122, 97.5), stage (64.7, 65).
      {2, 1.5f, 61, 65},
      // 150 x 200 pixels: the bars are above and below. Point (65, 61) is pixel (97.5, 122),
      // stage (65, 64.7).
      {1.5f, 2, 65, 61},
  };
  const DiskAudio disk;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratios " << c.ratio_x << " x " << c.ratio_y);
    const HiDpiDrawable hi_dpi(c.ratio_x, c.ratio_y);
    Movie movie = quality_button_movie();
    InstanceId button = 0;
    int window_w = 0, window_h = 0;
    std::optional<uint16_t> state_while_held;
    std::string quality_while_held, quality_after;

    StillClock still;
    PumpingShell shell;
    shell.set_up = [&](Stage& stage) {
      hold_still(stage, still);
      // The display's own pointer lies wherever it lies, and windows of other tests mapped over
      // this one move it across it: only the clicks pushed here may move the Stage's pointer.
      SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
      SDL_GetWindowSize(find_shell_window(), &window_w, &window_h);
      button = place_quality_button(stage);
    };
    shell.after_update = [&](Stage& stage, int pass) {
      if (pass == 0) {
        push_button(SDL_MOUSEBUTTONDOWN, c.click_x, c.click_y);
      } else if (pass == 1) {
        state_while_held = stage.game.display_list.slots[button]->current_frame;
        quality_while_held = quality_text(stage.game.quality);
        push_button(SDL_MOUSEBUTTONUP, c.click_x, c.click_y);
      } else {
        quality_after = quality_text(stage.game.quality);
        request_quit();
      }
    };
    EXPECT_EQ(run_stage(test::share(std::move(movie)), shell), 0);
    SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);

    ASSERT_EQ(window_w, 100);
    ASSERT_EQ(window_h, 100);
    EXPECT_EQ(state_while_held, BUTTON_DOWN);
    EXPECT_EQ(quality_while_held, "MEDIUM");  // the click completes on the release
    EXPECT_EQ(quality_after, "LOW");
  }
}

enum class ShownCursor { none, hand, other };

void PrintTo(ShownCursor cursor, std::ostream* out) {
  constexpr const char* NAMES[] = {"no cursor shown", "the hand", "another cursor"};
  *out << NAMES[static_cast<int>(cursor)];
}

ShownCursor shown_cursor() {
  if (!g_machine.shown_cursor) return ShownCursor::none;
  return g_machine.shown_cursor == g_machine.hand_cursor ? ShownCursor::hand : ShownCursor::other;
}

// What a pushed motion left of the button and the cursor, once the next update has run.
struct HoverSeen {
  std::optional<InstanceId> hovered;
  uint16_t button_frame = 0;
  ShownCursor cursor = ShownCursor::none;
};

HoverSeen hover_of(const Stage& stage, InstanceId button) {
  return {stage.game.pointer.hovered, stage.game.display_list.slots[button]->current_frame,
          shown_cursor()};
}

// The stage, window and button of the click test above. The point off the button lies where the
// ratios taken the other way round would put the button, so a mapping that swaps them keeps it
// hovered.
TEST(StageWindowEvents, AMotionInWindowPointsHoversTheButtonOfAHiDpiDrawableAndLeavesIt) {
  const struct {
    float ratio_x, ratio_y;
    int over_x, over_y;  // window points over the button's middle
    int off_x, off_y;    // window points beside it
  } cases[] = {
      // 200 x 150 pixels, bars on the left and right: point (61, 65) is stage (64.7, 65), point
      // (80, 50) stage (90, 50); with the ratios swapped (80, 50) would be stage (63.3, 66.7).
      {2, 1.5f, 61, 65, 80, 50},
      // 150 x 200 pixels, bars above and below: the same points with the axes exchanged.
      {1.5f, 2, 65, 61, 50, 80},
  };
  const DiskAudio disk;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratios " << c.ratio_x << " x " << c.ratio_y);
    const HiDpiDrawable hi_dpi(c.ratio_x, c.ratio_y);
    const test::PushedMotionOnly pushed_motion_only;
    Movie movie = quality_button_movie();
    InstanceId button = 0;
    int window_w = 0, window_h = 0;
    std::optional<HoverSeen> over, off;

    StillClock still;
    PumpingShell shell;
    shell.set_up = [&](Stage& stage) {
      hold_still(stage, still);
      SDL_GetWindowSize(find_shell_window(), &window_w, &window_h);
      button = place_quality_button(stage);
      g_machine.shown_cursor = nullptr;  // the shell shows none of its own until a move
    };
    shell.after_update = [&](Stage& stage, int pass) {
      const Uint32 window = SDL_GetWindowID(find_shell_window());
      if (pass == 0) {
        test::push_mouse_motion(window, c.over_x, c.over_y);
      } else if (pass == 1) {
        over = hover_of(stage, button);
        test::push_mouse_motion(window, c.off_x, c.off_y);
      } else {
        off = hover_of(stage, button);
        request_quit();
      }
    };
    EXPECT_EQ(run_stage(test::share(std::move(movie)), shell), 0);

    ASSERT_EQ(window_w, 100);
    ASSERT_EQ(window_h, 100);
    ASSERT_NE(g_machine.hand_cursor, nullptr) << "the shell made no hand cursor";
    ASSERT_TRUE(over);
    EXPECT_EQ(over->hovered, button);
    EXPECT_EQ(over->button_frame, BUTTON_OVER);
    EXPECT_EQ(over->cursor, ShownCursor::hand);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->hovered, std::nullopt);
    EXPECT_EQ(off->button_frame, BUTTON_UP);
    EXPECT_EQ(off->cursor, ShownCursor::other);  // the arrow is back
  }
}

}  // namespace
}  // namespace velmora
