// The Stage's update with a scripted monotonic clock and scripted pads: the order of its steps,
// the game steps a given time holds, quitting and releasing a through the pads, a clock that
// stands still or runs backwards, and an audio device that goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/mixer.h"
#include "game/as2/closures.h"
#include "main/stage.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

constexpr double START = 1000.0;  // seconds on the scripted clock when the game starts

struct ScriptedClock final : MonotonicClock {
  double now = START;
  double seconds() override { return now; }
};

// One thing the update did, with the game's clock_ms at that moment.
struct Step {
  std::string what;
  double clock_ms = 0;
};

// Pad 0 holds `buttons`; the other pads are not connected. Every refresh is logged.
struct ScriptedPad final : GamepadReader {
  uint16_t buttons = 0;
  std::vector<Step>* log = nullptr;
  const GameState* game = nullptr;
  void refresh() override { log->push_back({"pads", game->clock_ms}); }
  std::optional<GamepadState> read(uint32_t index) override {
    if (index != 0) return std::nullopt;
    return GamepadState{buttons, 0, 0};
  }
};

int g_quits = 0;

// A Stage at 30 frames a second whose update runs on the scripted clock and pad, and whose
// task, game steps and release handlers write to the log.
class StageUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_quits = 0;
    std::shared_ptr<const Movie> movie = test::share(test::game_movie());
    stage = new_stage(movie, test::playing_audio_output(), SettingsStore{});
    stage.shell_movie = movie;
    stage.clock = &clock;
    stage.start_time = START;
    stage.last_time = START;
    pad.log = &log;
    pad.game = &stage.game;
    stage.gamepad_reader = &pad;
    stage.quit_loop = [] { ++g_quits; };
    ClipRuntime& runtime = stage.game.clip_runtime;
    const InstanceId root = stage.game.display_list.root;
    runtime.current_task = CurrentTask{root, [this](GameState& game, InstanceId) {
                                         log.push_back({"task", game.clock_ms});
                                         return false;
                                       }};
    runtime.enter_frame_handlers[root] = [this](GameState& game, InstanceId) {
      log.push_back({"tick", game.clock_ms});
      return false;
    };
    runtime.mouse_up_handlers[root] = [this](GameState& game, InstanceId) {
      log.push_back({"release", game.clock_ms});
      return false;
    };
  }

  // The update at `seconds` after the start; what it did, by name.
  std::vector<std::string> update_at(double seconds) {
    log.clear();
    clock.now = START + seconds;
    stage.update();
    std::vector<std::string> names;
    for (const Step& step : log) names.push_back(step.what);
    return names;
  }
  size_t ticks_at(double seconds) {
    const std::vector<std::string> names = update_at(seconds);
    return static_cast<size_t>(std::count(names.begin(), names.end(), "tick"));
  }

  ScriptedClock clock;
  ScriptedPad pad;
  std::vector<Step> log;
  Stage stage;
};

TEST_F(StageUpdateTest, PadsThenTheClockThenTheTaskThenTheSteps) {
  EXPECT_EQ(update_at(0.11), (std::vector<std::string>{"pads", "task", "tick", "tick", "tick"}));
  EXPECT_EQ(log[0].clock_ms, 0.0);  // the pads see the previous update's clock
  for (size_t i = 1; i < log.size(); ++i) EXPECT_NEAR(log[i].clock_ms, 110.0, 1e-6) << i;
  EXPECT_NEAR(stage.game.clock_ms, 110.0, 1e-6);
}

TEST_F(StageUpdateTest, PressingAndReleasingAGoThroughThePointerWithThePadStep) {
  const InstanceId root = stage.game.display_list.root;
  stage.game.clip_runtime.mouse_down_handlers[root] = [this](GameState& game, InstanceId) {
    log.push_back({"press", game.clock_ms});
    return false;
  };
  pad.buttons = PAD_A;
  // The press polls the task first too, as every pointer press does, at the old clock.
  EXPECT_EQ(update_at(0.01), (std::vector<std::string>{"pads", "task", "press", "task"}));
  EXPECT_NEAR(log[1].clock_ms, 0.0, 1e-6);
  EXPECT_NEAR(log[3].clock_ms, 10.0, 1e-6);
  pad.buttons = 0;
  // The release polls the task first, as every pointer release does, still at the old clock.
  EXPECT_EQ(update_at(0.05), (std::vector<std::string>{"pads", "task", "release", "task", "tick"}));
  EXPECT_NEAR(log[2].clock_ms, 10.0, 1e-6);
  EXPECT_NEAR(log[3].clock_ms, 50.0, 1e-6);
  EXPECT_EQ(update_at(0.06), (std::vector<std::string>{"pads", "task"}));  // no second release
}

TEST_F(StageUpdateTest, GameStepsForTheTimeSinceThePreviousUpdate) {
  struct Case {
    double elapsed;  // since the start, on a fresh Stage
    size_t ticks;
    double carried;  // the accumulator afterwards
  };
  const Case cases[] = {
      {0.0, 0, 0.0},
      {0.03, 0, 0.03},
      {0.04, 1, 0.04 - 1.0 / 30},
      {0.11, 3, 0.11 - 3.0 / 30},
      {0.2, 6, 0.2 - 6.0 / 30},
      // A stall counts as 0.25 s at most: 7 steps, and 0.25 - 7/30 carries over.
      {1.0, 7, 0.25 - 7.0 / 30},
      {3600.0, 7, 0.25 - 7.0 / 30},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(ticks_at(c.elapsed), c.ticks) << c.elapsed;
    EXPECT_NEAR(stage.time_accumulator, c.carried, 1e-9) << c.elapsed;
    EXPECT_EQ(stage.last_time, START + c.elapsed);
  }
  // The remainder counts towards the next update's steps.
  SetUp();
  EXPECT_EQ(ticks_at(0.05), 1u);
  EXPECT_EQ(ticks_at(0.07), 1u);
  EXPECT_EQ(ticks_at(0.08), 0u);
}

TEST_F(StageUpdateTest, StartAndBackTogetherQuitOnceAndNothingElseOfThatPollActs) {
  pad.buttons = PAD_A;
  update_at(0.0);
  pad.buttons = PAD_START | PAD_BACK;  // a released in the same poll
  EXPECT_EQ(update_at(0.05), (std::vector<std::string>{"pads", "task", "tick"}));
  EXPECT_EQ(g_quits, 1);
  update_at(0.06);  // still held: no second quit
  EXPECT_EQ(g_quits, 1);
  pad.buttons = 0;
  const std::vector<std::string> letting_go = update_at(0.07);
  EXPECT_EQ(std::count(letting_go.begin(), letting_go.end(), "release"), 0);
  EXPECT_EQ(g_quits, 1);
}

TEST_F(StageUpdateTest, AClockThatStandsStillOrRunsBackwardsRunsNoSteps) {
  EXPECT_EQ(ticks_at(0.05), 1u);
  EXPECT_NEAR(stage.game.clock_ms, 50.0, 1e-6);
  EXPECT_EQ(ticks_at(0.05), 0u);  // standing still
  EXPECT_NEAR(stage.game.clock_ms, 50.0, 1e-6);
  EXPECT_EQ(ticks_at(-0.05), 0u);  // 0.1 s backwards: the accumulator goes below zero
  EXPECT_LT(stage.time_accumulator, 0.0);
  EXPECT_NEAR(stage.game.clock_ms, -50.0, 1e-6);
  EXPECT_EQ(ticks_at(0.05), 0u);  // caught up to where it was: the old remainder is back
  EXPECT_NEAR(stage.time_accumulator, 0.05 - 1.0 / 30, 1e-9);
  EXPECT_EQ(ticks_at(0.07), 1u);
}

TEST_F(StageUpdateTest, ALostAudioDeviceIsClosedAndTheGameGoesOn) {
  EXPECT_EQ(ticks_at(0.04), 1u);  // the root's first frame has run
  Voice voice;
  voice.sound = std::make_shared<const DecodedSound>(DecodedSound{{0.5f, 0.5f}, 44100, false});
  voice.end = 2;
  stage.game.audio.mixer->voices.push_back(voice);
  stage.game.audio.mixer->finished.push_back(99);
  EXPECT_EQ(ticks_at(0.05), 0u);
  EXPECT_TRUE(stage.game.audio.stream);  // nothing lost yet
  EXPECT_EQ(stage.game.audio.mixer->voices.size(), 1u);

  test::stub_stream_of(stage.game.audio).is_lost = true;
  EXPECT_EQ(ticks_at(0.09), 1u);
  EXPECT_FALSE(stage.game.audio.stream);
  EXPECT_TRUE(stage.game.audio.mixer->voices.empty());
  EXPECT_TRUE(stage.game.audio.mixer->finished.empty());
  EXPECT_EQ(ticks_at(0.13), 1u);
}

}  // namespace
}  // namespace velmora
