/*
 * Tests the title screen. It covers the best-record digits and the 40-tick intro, in which each
 * button's sprite piece flies home along an arc and a press can skip it. It also covers the start
 * zoom, the title music that starts on frame 14, and the how-to window's iris opening and closing.
 * Last, it checks which sprite ids run_title_frame_script claims. title_game builds a game from a
 * random seed and an optional record. title_after_intro runs 41 ticks, which lets the pieces land
 * and the title's skip handler be removed, so later tests begin with the buttons enabled.
 * Positions are compared to within one twentieth of a pixel because that is the step they are
 * written in.
 */
#include "game/title/title.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/flow/button_actions.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "game/title/title_state.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/title_section.h"

namespace velmora {
namespace {

using test::child_of;
using test::run_ticks;
using test::title_game;
using test::TitleGame;

// Positions are written in 1/20 pixel.
constexpr double POSITION_STEP = 0.05;

// Translation read straight from the instance's matrix, in the parent clip's coordinates.
double x_of(const GameState& game, InstanceId id) {
  return test::slot(game, id).matrix.tx;
}
double y_of(const GameState& game, InstanceId id) {
  return test::slot(game, id).matrix.ty;
}

// The record is written with two decimals and read from the right. n3_mc is skipped because it is
// the point. For example, 123.45 becomes "123.45", which puts 5 in n1, 4 in n2, 3 in n4, 2 in n5
// and 1 in n6, and hides the rest.
TEST(BestRecord, DigitsFromTheRightEndOfTheTwoDecimalText) {
  struct Case {
    double record;
    std::vector<std::string> shown;  // "n1_mc", "n2_mc", "n4_mc" .. "n10_mc"; "" hidden
  };
  // 1234567.5 becomes "1234567.50", which fills all nine digit clips, starting with 0 in n1.
  const Case cases[] = {
      {123.45, {"5", "4", "3", "2", "1", "", "", "", ""}},
      {0, {"0", "0", "0", "", "", "", "", "", ""}},
      {1234567.5, {"0", "5", "7", "6", "5", "4", "3", "2", "1"}},
  };
  const char* names[] = {"n1_mc", "n2_mc", "n4_mc", "n5_mc", "n6_mc",
                         "n7_mc", "n8_mc", "n9_mc", "n10_mc"};
  for (const Case& c : cases) {
    TitleGame t = title_game(1, c.record);
    const InstanceId best = child_of(t.game, t.title, "best_mc");
    EXPECT_FALSE(test::slot(t.game, best).playing);
    for (size_t k = 0; k < 9; ++k) {
      const Instance& digit = test::slot(t.game, child_of(t.game, best, names[k]));
      if (c.shown[k].empty()) {
        EXPECT_FALSE(digit.visible) << c.record << " " << names[k];
      } else {
        EXPECT_TRUE(digit.visible) << c.record << " " << names[k];
        // A digit d is shown on frame d + 2, so a 0 sits on frame 2.
        EXPECT_EQ(digit.current_frame, std::stoi(c.shown[k]) + 2) << c.record << " " << names[k];
      }
    }
    // The decimal point is never touched: no text is ever stored for it.
    const InstanceId point = child_of(t.game, best, "n3_mc");
    EXPECT_TRUE(test::slot(t.game, point).visible);
    EXPECT_FALSE(t.game.title.digit_clips.contains(point)) << c.record;
  }
}

// The first listed clip, "clear_btn", owns one piece, whose two draws come first.
struct FirstPiece {
  InstanceId piece = 0;
  InstanceId owner = 0;
  double r1 = 0;
  double r2 = 0;
};

// Takes the last sprite child of clear_btn as the piece. It then replays a fresh GameRandom with
// the same seed to get the two draws the intro used for that piece.
FirstPiece first_piece(TitleGame& t, uint64_t seed) {
  FirstPiece p;
  p.owner = child_of(t.game, t.title, "clear_btn");
  for (const InstanceId part : child_indices(t.game.display_list.slots, p.owner)) {
    if (sprite_payload(t.game.display_list.slots, part) != nullptr) p.piece = part;
  }
  GameRandom random{seed};
  p.r1 = random.next_unit();
  p.r2 = random.next_unit();
  return p;
}

TEST(TitleIntro, PiecesStartHalfSizeNearTheTopCentreArcAndLandHome) {
  const double home_x = 5;  // the intro piece's place inside each button
  const double home_y = 4;
  // The piece's path depends only on the two draws, so each seed is checked against its own r1 and
  // r2.
  for (const uint64_t seed : {uint64_t{1}, uint64_t{12345}, uint64_t{0x9E3779B97F4A7C15}}) {
    TitleGame t = title_game(seed);
    const FirstPiece p = first_piece(t, seed);
    ASSERT_NE(p.piece, 0u);
    const double ox = x_of(t.game, p.owner);
    const double oy = y_of(t.game, p.owner);
    // The start point is stage (225 + home_x / 4, 100). It is made local to the button by
    // subtracting the owner's position.
    EXPECT_NEAR(x_of(t.game, p.piece), 225 + home_x / 4 - ox, POSITION_STEP) << seed;
    EXPECT_NEAR(y_of(t.game, p.piece), 100 - oy, POSITION_STEP) << seed;
    const ScaleRotation start = scale_rotation_of(t.game.display_list.slots, p.piece);
    EXPECT_DOUBLE_EQ(start.xscale, 50) << seed;
    EXPECT_DOUBLE_EQ(start.yscale, 50) << seed;
    for (const char* button : {"start_btn", "howto_btn", "quality_btn", "sound_btn", "clear_btn"}) {
      // All five buttons stay disabled while the pieces are in flight.
      EXPECT_TRUE(t.game.clip_runtime.disabled.contains(child_of(t.game, t.title, button)));
    }

    // At tick 20 of 40 the piece is at the midpoint of the straight line from start to home. It is
    // raised by r2 × (200 + (oy + 100) / 2). With oy = 100 and r2 = 0.5, that lift is 150.
    run_ticks(t.game, 20);  // a = 20: half way, lifted by r2 x R above the straight line
    const double lift = p.r2 * (200 + (oy + 100) / 2);
    const double line_y = home_y + (100 - oy - home_y) * 0.5;
    EXPECT_NEAR(y_of(t.game, p.piece), line_y - lift, POSITION_STEP) << seed;
    EXPECT_NEAR(x_of(t.game, p.piece), home_x + (225 + home_x / 4 - ox - home_x) * 0.5,
                POSITION_STEP)
        << seed;
    // Three-quarter size, turned by (5 + 20 r1) degrees a tick for 20 ticks; compared as
    // directions, since the stored angle is wrapped into one turn.
    const ScaleRotation half = scale_rotation_of(t.game.display_list.slots, p.piece);
    // The scale grows linearly from 50 to 100, so at the midpoint it is 75.
    EXPECT_DOUBLE_EQ(half.xscale, 75) << seed;
    EXPECT_DOUBLE_EQ(half.yscale, 75) << seed;
    const double turned = (5 + 20 * p.r1) * 20 * std::numbers::pi / 180;
    EXPECT_NEAR(std::cos(half.rotation * std::numbers::pi / 180), std::cos(turned), 1e-9) << seed;
    EXPECT_NEAR(std::sin(half.rotation * std::numbers::pi / 180), std::sin(turned), 1e-9) << seed;

    // After 40 ticks the piece sits exactly at home, at full size and with no rotation, and its
    // handler and the button's disabled flag are gone.
    run_ticks(t.game, 20);
    EXPECT_NEAR(x_of(t.game, p.piece), home_x, POSITION_STEP) << seed;
    EXPECT_NEAR(y_of(t.game, p.piece), home_y, POSITION_STEP) << seed;
    const ScaleRotation home = scale_rotation_of(t.game.display_list.slots, p.piece);
    EXPECT_DOUBLE_EQ(home.xscale, 100);
    EXPECT_DOUBLE_EQ(home.yscale, 100);
    EXPECT_DOUBLE_EQ(home.rotation, 0);
    EXPECT_FALSE(t.game.clip_runtime.disabled.contains(p.owner));
    EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(p.piece));
    EXPECT_TRUE(t.game.clip_runtime.mouse_down_handlers.contains(t.title)) << "the skip stays";

    // The title's skip and enter-frame handlers outlast the landing by one tick.
    run_ticks(t.game, 1);
    EXPECT_FALSE(t.game.clip_runtime.mouse_down_handlers.contains(t.title));
    EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(t.title));
  }
}

TEST(TitleIntro, APressLandsEveryPieceOnTheNextTick) {
  TitleGame t = title_game();
  run_ticks(t.game, 3);
  // A press jumps the title straight to frame 14 and resets the intro counter, before any tick
  // runs.
  pointer_pressed(t.game);
  EXPECT_EQ(test::slot(t.game, t.title).current_frame, 14) << "at \"introend\"";
  EXPECT_DOUBLE_EQ(t.game.title.title_anim_frame, 0);
  run_ticks(t.game, 1);
  for (const char* name : {"start_btn", "howto_btn", "quality_btn", "sound_btn", "clear_btn"}) {
    const InstanceId button = child_of(t.game, t.title, name);
    EXPECT_FALSE(t.game.clip_runtime.disabled.contains(button)) << name;
    for (const InstanceId part : child_indices(t.game.display_list.slots, button)) {
      // Only sprite children are pieces. The other children keep their own places.
      if (sprite_payload(t.game.display_list.slots, part) == nullptr) continue;
      EXPECT_NEAR(x_of(t.game, part), 5, POSITION_STEP) << name;
      EXPECT_NEAR(y_of(t.game, part), 4, POSITION_STEP) << name;
      EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(part)) << name;
    }
  }
  // The signs' pieces land too, and their indicators become clickable.
  const InstanceId quality = child_of(t.game, t.title, "quality_mc");
  EXPECT_FALSE(t.game.clip_runtime.disabled.contains(quality));
  // As after the normal intro, the skip handler goes one tick after the pieces land.
  run_ticks(t.game, 1);
  EXPECT_FALSE(t.game.clip_runtime.mouse_down_handlers.contains(t.title));
}

// The intro run out, so the buttons are enabled.
TitleGame title_after_intro() {
  TitleGame t = title_game();
  // The intro takes 40 ticks, plus the one that removes the title's handlers.
  run_ticks(t.game, 41);
  return t;
}

TEST(TitleStart, StartZoomsTowardsTheStageCentre) {
  struct Case {
    float start_y;
    double end_y;
    bool with_transition;
  };
  // The cases differ in the clip's starting y and in whether a transition clip is set, and each
  // expects its own final y.
  const Case cases[] = {{40, 0, false}, {7, -0.1, true}};
  for (const Case& c : cases) {
    TitleGame t = title_after_intro();
    const InstanceId zoomed = child_of(t.game, t.title, "start_mc");
    occupied_slot(t.game.display_list.slots, zoomed)->matrix.ty = c.start_y;
    InstanceId changer = 0;
    if (c.with_transition) {
      // The placed clip is registered as the game's transition clip, and the start must then add
      // it to the flow's fade targets.
      changer = test::place(t.game, t.game.display_list.root, 10, 57, "changer_mc");
      run_pending_scripts(t.game);
      t.game.transition_clip = changer;
    }
    const ScaleRotation before = scale_rotation_of(t.game.display_list.slots, zoomed);
    // Button action 114 on the title must stop the title on frame 15, hide start_btn, remove
    // sound_mc's enter-frame handler and disable the other buttons.
    run_button_action(t.game, 114, t.title);
    run_pending_scripts(t.game);
    EXPECT_EQ(test::slot(t.game, t.title).current_frame, 15);
    EXPECT_FALSE(test::slot(t.game, t.title).playing);
    EXPECT_FALSE(test::slot(t.game, child_of(t.game, t.title, "start_btn")).visible);
    EXPECT_FALSE(
        t.game.clip_runtime.enter_frame_handlers.contains(child_of(t.game, t.title, "sound_mc")));
    EXPECT_TRUE(t.game.clip_runtime.disabled.contains(child_of(t.game, t.title, "howto_btn")));
    EXPECT_EQ(t.game.flow.fade_targets.contains(changer), c.with_transition);

    // The clip's local x 47 starts at stage x 247 (the title at 0, the clip at 200, unscaled)
    // and eases in quadratically to 350: 247 + 103 f^2 / 400 after f ticks.
    ASSERT_DOUBLE_EQ(x_of(t.game, t.title), 0);
    ASSERT_DOUBLE_EQ(before.xscale, 100);
    struct PathPoint {
      int tick;
      double anchor_x;
    };
    // For example, f = 10 gives 247 + 103 × 100 / 400 = 272.75.
    const PathPoint path[] = {
        {1, 247.2575}, {5, 253.4375}, {10, 272.75}, {15, 304.9375}, {19, 339.9575}};
    int ticks = 0;
    for (const PathPoint& point : path) {
      run_ticks(t.game, point.tick - ticks);
      ticks = point.tick;
      const ScaleRotation now = scale_rotation_of(t.game.display_list.slots, zoomed);
      // The scale is multiplied by 1.26 on every tick, and the clip is moved so that its local x
      // 47 follows the eased path.
      EXPECT_NEAR(now.xscale, 100 * std::pow(1.26, ticks), 1e-9) << ticks;
      EXPECT_NEAR(x_of(t.game, zoomed) + now.xscale / 100 * 47, point.anchor_x, POSITION_STEP)
          << ticks;
    }
    // The handler is still present after tick 19 and is removed on tick 20, which ends the zoom.
    EXPECT_TRUE(t.game.clip_runtime.enter_frame_handlers.contains(zoomed));
    run_ticks(t.game, 1);
    EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(zoomed));
    EXPECT_NEAR(y_of(t.game, zoomed), c.end_y, 1e-6) << c.start_y;
    const ScaleRotation after = scale_rotation_of(t.game.display_list.slots, zoomed);
    // 1.26 to the power of 20 is about 101.7, which sets the total growth.
    const double growth = std::pow(1.26, 20);
    EXPECT_NEAR(after.xscale / before.xscale, growth, 1e-9);
    EXPECT_NEAR(after.yscale / before.yscale, growth, 1e-9);
    EXPECT_NEAR(after.xscale / before.xscale, 101.7, 0.1) << "about 102 times";
    // The clip's local x 47 has reached stage x 350.
    const double anchor = x_of(t.game, t.title) + x_of(t.game, zoomed) + after.xscale / 100 * 47;
    // At f = 20 the path gives 247 + 103 × 400 / 400 = 350.
    EXPECT_NEAR(anchor, 350, POSITION_STEP);
  }
}

TEST(TitleMusic, FrameFourteenStartsTheTitleTune) {
  TitleGame t = title_game();
  const InstanceId music = child_of(t.game, t.title, "bgm_mc");
  run_ticks(t.game, 12);
  // After 12 ticks the title, which started on frame 1, is on frame 13.
  ASSERT_EQ(test::slot(t.game, t.title).current_frame, 13);
  EXPECT_EQ(test::slot(t.game, music).current_frame, 1);
  EXPECT_FALSE(t.game.sound.sound_objects.at(music).export_name) << "silent before frame 14";

  run_ticks(t.game, 1);
  ASSERT_EQ(test::slot(t.game, t.title).current_frame, 14);
  // The music clip moves to frame 2 and stops there, so its frame script runs only once.
  EXPECT_EQ(test::slot(t.game, music).current_frame, 2);
  EXPECT_FALSE(test::slot(t.game, music).playing);
  // The music clip's frame 2 has run: it holds the title tune at half volume.
  EXPECT_EQ(t.game.sound.sound_objects.at(music).export_name, "bgm2");
  EXPECT_EQ(t.game.sound.volumes.at(SoundTarget{SoundTarget::Instance{music}}), 50);
}

// Checks that every sprite part under the window's mask_mc has equal x and y scale and that all
// parts share one scale. Returns that scale, or -1 when there are no sprite parts.
double mask_scale(const GameState& game, InstanceId window) {
  const InstanceId mask = child_of(game, window, "mask_mc");
  double scale = -1;
  for (const InstanceId part : child_indices(game.display_list.slots, mask)) {
    if (sprite_payload(game.display_list.slots, part) == nullptr) continue;
    const ScaleRotation triple = scale_rotation_of(game.display_list.slots, part);
    EXPECT_DOUBLE_EQ(triple.xscale, triple.yscale);
    if (scale >= 0) {
      EXPECT_DOUBLE_EQ(triple.xscale, scale) << "every part alike";
    }
    scale = triple.xscale;
  }
  return scale;
}

TEST(HowTo, OpensOverFifteenTicksAndClosesBackToIdle) {
  TitleGame t = title_after_intro();
  const InstanceId window = child_of(t.game, t.title, "howto_mc");
  EXPECT_FALSE(test::slot(t.game, window).visible) << "title frame 14 hides it";
  // Button action 111 on the title shows the window and starts the iris from scale 100.
  run_button_action(t.game, 111, t.title);
  run_pending_scripts(t.game);
  EXPECT_TRUE(test::slot(t.game, window).visible);
  EXPECT_DOUBLE_EQ(mask_scale(t.game, window), 100);
  for (int v = 1; v <= 15; ++v) {
    run_ticks(t.game, 1);
    // The scale after tick v is 100 + v^4 × 8 / 135. For example, v = 3 gives 104.8, and v = 15
    // gives 100 + 50625 × 8 / 135 = 3100.
    EXPECT_NEAR(mask_scale(t.game, window), 100 + std::pow(v, 4) * 8 / 135, 1e-9) << v;
    // The skip handler stays in place until the last opening tick removes it.
    EXPECT_EQ(t.game.clip_runtime.mouse_down_handlers.contains(window), v < 15) << v;
  }
  EXPECT_DOUBLE_EQ(mask_scale(t.game, window), 3100);
  EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(window));
  EXPECT_EQ(test::slot(t.game, window).current_frame, 33);
  EXPECT_FALSE(test::slot(t.game, window).playing);
  // The title buttons stay disabled while the window is open.
  EXPECT_TRUE(t.game.clip_runtime.disabled.contains(child_of(t.game, t.title, "start_btn")));

  const InstanceId panels = child_of(t.game, window, "panel_mc");
  // Button action 148 on the window's panels starts the closing. The window goes to frame 2 with
  // 15 iris steps.
  run_button_action(t.game, 148, panels);
  run_pending_scripts(t.game);
  EXPECT_EQ(test::slot(t.game, window).current_frame, 2);
  EXPECT_DOUBLE_EQ(t.game.title.iris_steps.at(window), 15);
  // The closing undoes the opening over the same 15 ticks. The window then returns to hidden,
  // stopped, frame 1, which has no panels, and the title buttons are enabled again.
  run_ticks(t.game, 15);
  EXPECT_DOUBLE_EQ(mask_scale(t.game, window), 100);
  const Instance& idle = test::slot(t.game, window);
  EXPECT_FALSE(idle.visible);
  EXPECT_EQ(idle.current_frame, 1);
  EXPECT_FALSE(idle.playing);
  EXPECT_EQ(occupied_slot(t.game.display_list.slots, panels), nullptr) << "frame 1 has no panels";
  for (const char* name : {"start_btn", "howto_btn", "quality_btn", "sound_btn", "clear_btn"}) {
    EXPECT_FALSE(t.game.clip_runtime.disabled.contains(child_of(t.game, t.title, name))) << name;
  }
  EXPECT_FALSE(t.game.clip_runtime.mouse_down_handlers.contains(window));
}

TEST(HowTo, APressDuringTheOpeningCompletesItAndLaterPressesDoNothing) {
  TitleGame t = title_after_intro();
  const InstanceId window = child_of(t.game, t.title, "howto_mc");
  run_button_action(t.game, 111, t.title);
  run_pending_scripts(t.game);
  run_ticks(t.game, 3);
  // A press three ticks into the opening completes it at once: frame 33, full scale, and both
  // handlers gone.
  pointer_pressed(t.game);
  EXPECT_EQ(test::slot(t.game, window).current_frame, 33) << "at \"startend\"";
  EXPECT_DOUBLE_EQ(mask_scale(t.game, window), 3100);
  EXPECT_FALSE(t.game.clip_runtime.mouse_down_handlers.contains(window)) << "the skip is gone";
  EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(window));

  run_ticks(t.game, 2);
  // Once the skip handler is gone, a press no longer changes the window.
  pointer_pressed(t.game);
  EXPECT_EQ(test::slot(t.game, window).current_frame, 33);
  EXPECT_DOUBLE_EQ(t.game.title.iris_steps.at(window), 15);
}

TEST(HowTo, APressDuringTheClosingHidesItAtOnce) {
  TitleGame t = title_after_intro();
  const InstanceId window = child_of(t.game, t.title, "howto_mc");
  run_button_action(t.game, 111, t.title);
  run_pending_scripts(t.game);
  run_ticks(t.game, 15);
  run_button_action(t.game, 148, child_of(t.game, window, "panel_mc"));
  run_pending_scripts(t.game);
  run_ticks(t.game, 2);
  // A press two ticks into the closing resets the window to its idle state and re-enables the
  // buttons at once.
  pointer_pressed(t.game);
  const Instance& idle = test::slot(t.game, window);
  EXPECT_FALSE(idle.visible);
  EXPECT_EQ(idle.current_frame, 1);
  EXPECT_DOUBLE_EQ(mask_scale(t.game, window), 100);
  EXPECT_FALSE(t.game.clip_runtime.mouse_down_handlers.contains(window));
  EXPECT_FALSE(t.game.clip_runtime.disabled.contains(child_of(t.game, t.title, "howto_btn")));
}

TEST(TitleScripts, HandleEveryFrameOfTheTitleSpritesAndNothingElse) {
  TitleGame t = title_game();
  // The ids in the first list are claimed and return true even for this out-of-range instance. The
  // ids in the second list are not title sprites and return false.
  const InstanceId gone = 1u << 20;  // past the slab: every script tolerates it
  for (const uint16_t id : {69, 98, 126, 269, 271, 273}) {
    EXPECT_TRUE(run_title_frame_script(t.game, gone, id, 7)) << id;
  }
  for (const uint16_t id : {22, 57, 70, 270, 534}) {
    EXPECT_FALSE(run_title_frame_script(t.game, t.title, id, 1)) << id;
  }
}

}  // namespace
}  // namespace velmora
