/*
 * Tests the special prompt clip. Frame 1 hides it and answers 0. start_special_prompt opens it:
 * the answer becomes -1, the start time is recorded, the clip goes to frame 2, and enter-frame and
 * mouse-down handlers are installed. A press within 700 ms of opening moves to "ok" and ends by
 * answering 1. A tick after more than 700 ms moves to "ng", which answers 0 at once. PromptFixture
 * places special_mc, runs frame 1, registers it as special_clip, sets the clock and then starts
 * the prompt, in that order.
 */
#include "game/hud/special_prompt.h"

#include <gtest/gtest.h>

#include <utility>

#include "display/display_list.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"

namespace velmora {
namespace {

// Clock reading at the moment the prompt opens; tests move the clock relative to it, so OPEN_MS +
// 700 is 700 ms after opening.
constexpr double OPEN_MS = 2000;

// special_mc under the root, its frame 1 run, the prompt opened at OPEN_MS.
struct PromptFixture {
  GameState game = test::game_state(std::move(test::section_game_movie().movie));
  InstanceId prompt = 0;

  PromptFixture() {
    // Frame 1 runs before the clip is registered and started, as in the game.
    prompt = test::place_named(game.display_list, game.display_list.root, 1, 479, "special_mc");
    run_pending_scripts(game);
    game.special_clip = prompt;
    game.clock_ms = OPEN_MS;
    start_special_prompt(game);
    // Runs the script of frame 2, where the started clip now stands.
    run_pending_scripts(game);
  }
  const Instance& slot() const { return test::slot(game, prompt); }
  double answer() const { return game.hud.prompt_answer; }
  // Ticks until the clip stops; false when it never does.
  bool tick_until_stopped() {
    for (int tick = 0; tick < 100; ++tick) {
      if (!slot().playing) return true;
      tick_frame(game);
    }
    return false;
  }
};

TEST(SpecialPrompt, FrameOneHidesTheClipAndAnswersNo) {
  GameState game = test::game_state(std::move(test::section_game_movie().movie));
  // The answer is preset to 1 to show that frame 1 overwrites it with 0.
  game.hud.prompt_answer = 1;
  const InstanceId prompt =
      test::place_named(game.display_list, game.display_list.root, 1, 479, "special_mc");
  run_pending_scripts(game);
  EXPECT_FALSE(test::slot(game, prompt).visible);
  EXPECT_FALSE(test::slot(game, prompt).playing);
  EXPECT_EQ(game.hud.prompt_answer, 0);
}

TEST(SpecialPrompt, OpeningWaitsForTheAnswer) {
  PromptFixture f;
  EXPECT_EQ(f.answer(), -1);
  EXPECT_TRUE(f.slot().visible);
  EXPECT_TRUE(f.slot().playing);
  EXPECT_EQ(f.slot().current_frame, 2);
  EXPECT_EQ(f.game.hud.prompt_started_ms, OPEN_MS);
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.prompt));
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.prompt));
  // The "wait" run stops at frame 31 with the answer still open.
  ASSERT_TRUE(f.tick_until_stopped());
  EXPECT_EQ(f.slot().current_frame, 31);
  EXPECT_EQ(f.answer(), -1);
}

// Without a special_clip, starting changes nothing: the answer keeps frame 1's default of 0 and no
// handler is installed.
TEST(SpecialPrompt, WithoutTheClipNothingOpens) {
  GameState game = test::game_state(std::move(test::section_game_movie().movie));
  start_special_prompt(game);
  EXPECT_EQ(game.hud.prompt_answer, 0);
  EXPECT_TRUE(game.clip_runtime.enter_frame_handlers.empty());
  EXPECT_TRUE(game.clip_runtime.mouse_down_handlers.empty());
}

TEST(SpecialPrompt, APressAtSevenHundredMsCounts) {
  PromptFixture f;
  // At exactly 700 ms the tick does not time out, so the press still reaches "ok". It removes both
  // handlers, and the answer of 1 is written only when the "ok" run ends at frame 61, which also
  // hides the clip.
  f.game.clock_ms = OPEN_MS + 700;
  tick_frame(f.game);  // the timeout needs more than 700 ms
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.prompt));
  pointer_pressed(f.game);
  EXPECT_EQ(f.slot().current_frame, 42);  // "ok"
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.prompt));
  EXPECT_FALSE(f.game.clip_runtime.mouse_down_handlers.contains(f.prompt));
  EXPECT_EQ(f.answer(), -1);
  ASSERT_TRUE(f.tick_until_stopped());
  EXPECT_EQ(f.slot().current_frame, 61);
  EXPECT_FALSE(f.slot().visible);
  EXPECT_EQ(f.answer(), 1);
}

TEST(SpecialPrompt, PastSevenHundredMsTheNextTickSaysNo) {
  PromptFixture f;
  // One millisecond past the limit, the tick itself jumps to "ng". The press that follows finds no
  // handler and leaves the answer at 0.
  f.game.clock_ms = OPEN_MS + 701;
  tick_frame(f.game);
  EXPECT_EQ(f.slot().current_frame, 32);  // "ng", whose first frame answers 0
  EXPECT_EQ(f.answer(), 0);
  EXPECT_TRUE(f.slot().visible);
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.prompt));
  EXPECT_FALSE(f.game.clip_runtime.mouse_down_handlers.contains(f.prompt));
  pointer_pressed(f.game);  // too late
  EXPECT_EQ(f.answer(), 0);
  ASSERT_TRUE(f.tick_until_stopped());
  EXPECT_EQ(f.slot().current_frame, 41);
  EXPECT_FALSE(f.slot().visible);
  EXPECT_EQ(f.answer(), 0);
}

TEST(SpecialPrompt, APressOverTheMenuWaits) {
  PromptFixture f;
  // With a menu clip set and a menu button marked hovered, the press is ignored and the handler
  // stays, so the next press after the hover ends still counts.
  f.game.menu_clip = f.prompt;
  f.game.hud.menu_any_hovered = true;
  pointer_pressed(f.game);
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.prompt));
  EXPECT_EQ(f.answer(), -1);
  f.game.hud.menu_any_hovered = false;
  pointer_pressed(f.game);
  EXPECT_EQ(f.slot().current_frame, 42);
}

TEST(SpecialPrompt, TheGlobalPauseHoldsThePromptAndTheFirstTickAfterItSaysNo) {
  PromptFixture f;
  // While timelines are paused, neither the press nor the ticks act, even 5000 ms after opening.
  // The first tick after resuming times out at once, because the elapsed time is already past the
  // limit.
  pause_timelines(f.game);
  f.game.clock_ms = OPEN_MS + 5000;
  pointer_pressed(f.game);
  tick_frame(f.game);
  tick_frame(f.game);
  EXPECT_EQ(f.answer(), -1);
  EXPECT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.prompt));
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.prompt));
  EXPECT_EQ(f.slot().current_frame, 2);
  resume_timelines(f.game);
  tick_frame(f.game);
  EXPECT_EQ(f.slot().current_frame, 32);
  EXPECT_EQ(f.answer(), 0);
}

}  // namespace
}  // namespace velmora
