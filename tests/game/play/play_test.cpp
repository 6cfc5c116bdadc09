/*
 * Tests the play screen's frame scripts and its per-tick helpers on test::play_game. Its first
 * argument seeds game_random; a second argument is the high score that frame 2 shows.
 * run_play_frame_script dispatches on a sprite's character id and a frame number. goto_main and
 * goto_main_frame move main_mc and then run the pending scripts, as the pump would. zoom_pan_tick,
 * crash_intro_tick, score_zoom_tick and sound_fade_tick each return true on the tick that
 * finishes, while refresh_hud and show_menu_buttons update the HUD. Expected positions go through
 * written, so that exact equality holds.
 */
#include "game/play/play.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/timeline.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/as2/sound_objects.h"
#include "game/chara/flight_state.h"
#include "game/game_state.h"
#include "game/hud/menu.h"
#include "game/random.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/play_section.h"

namespace velmora {
namespace {

// Used as a non-number height or launch power, and to print a missing caption number.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using test::expect_child;
using test::slot;

// The translation is widened to double so it compares exactly with written().
double x_of(const GameState& game, InstanceId id) {
  return static_cast<double>(slot(game, id).matrix.tx);
}

double y_of(const GameState& game, InstanceId id) {
  return static_cast<double>(slot(game, id).matrix.ty);
}

// The scale comes from the matrix as a percentage, so 100 is unscaled and 7000 is seventy times.
double xscale_of(const GameState& game, InstanceId id) {
  return scale_rotation_of(game.display_list.slots, id).xscale;
}

// What an x or y written by a script holds: truncated to 1/20 px, kept as a float.
double written(double v) {
  return static_cast<double>(static_cast<float>(std::trunc(v * 20) / 20));
}

// When the slot is not an edit text, the test failure is recorded and a static empty string is
// returned, so callers can still compare without a dangling reference.
const std::string& text_of(const GameState& game, InstanceId id) {
  static const std::string none;
  const auto* edit = std::get_if<EditTextInstance>(&slot(game, id).kind);
  EXPECT_NE(edit, nullptr) << id;
  return edit ? edit->current_text : none;
}

bool has_enter_frame(const GameState& game, InstanceId id) {
  return game.clip_runtime.enter_frame_handlers.contains(id);
}

// Runs just this instance's enter-frame handler once, without ticking the rest of the game.
void run_enter_frame(GameState& game, InstanceId id) {
  invoke_event_handler(game, EventTable::EnterFrame, id);
}

// nullopt means no volume was ever set for the instance.
std::optional<double> volume_of(const GameState& game, InstanceId id) {
  const auto found = game.sound.volumes.find(SoundTarget{SoundTarget::Instance{id}});
  if (found == game.sound.volumes.end()) return std::nullopt;
  return found->second;
}

// Sends main_mc to the label and runs what that queued, as the launch or the zoom would.
void goto_main(test::PlayGame& play, const std::string& label) {
  goto_label_and_play(play.game, play.main, label);
  run_pending_scripts(play.game);
}

// Goes to the frame and stops there, then runs the frame scripts that queued, so a single frame's
// script can be tested in place.
void goto_main_frame(test::PlayGame& play, uint16_t frame) {
  goto_frame_and_stop(play.game, play.main, frame);
  run_pending_scripts(play.game);
}

// The listed ids are claimed at any frame number, including frame 99. Other ids are refused even
// at frame 1.
TEST(PlayDispatch, ClaimsEveryFrameOfItsSpritesAndNothingElse) {
  test::PlayGame play = test::play_game();
  for (const uint16_t id : {277, 279, 282, 283, 287, 288, 429, 533, 534}) {
    EXPECT_TRUE(run_play_frame_script(play.game, play.main, id, 99)) << id;
  }
  for (const uint16_t id : {278, 0, 276, 289, 430, 535, 465}) {
    EXPECT_FALSE(run_play_frame_script(play.game, play.main, id, 1)) << id;
  }
}

TEST(PlayDispatch, ThePlayScreenIsSecondInThePumpsChain) {
  const std::span<const FrameScriptHandler> chain = frame_script_chain();
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain[1], &run_play_frame_script);
}

// Frame 4 has no script but is still claimed. It changes nothing: main keeps playing, back stays
// hidden, no handler is added and nothing is queued.
TEST(PlayDispatch, AFrameWithoutAScriptDoesNothing) {
  test::PlayGame play = test::play_game();
  const InstanceId back = expect_child(play.game, play.main, "back_mc");
  occupied_slot(play.game.display_list.slots, play.main)->playing = true;
  occupied_slot(play.game.display_list.slots, back)->visible = false;
  const size_t handlers = play.game.clip_runtime.enter_frame_handlers.size();
  EXPECT_TRUE(run_play_frame_script(play.game, play.main, PLAY_SCREEN_ID, 4));
  EXPECT_TRUE(slot(play.game, play.main).playing);
  EXPECT_FALSE(slot(play.game, back).visible);
  EXPECT_EQ(play.game.clip_runtime.enter_frame_handlers.size(), handlers);
  EXPECT_TRUE(play.game.display_list.script_queue.empty());
}

TEST(PlayScreen, CreationStopsEverythingOnTheLaunchSpotAndStartsTheCamera) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId chara = expect_child(game, play.main, "chara_mc");
  const InstanceId back = expect_child(game, play.main, "back_mc");
  EXPECT_FALSE(slot(game, play.main).playing);
  EXPECT_FALSE(slot(game, chara).playing);
  EXPECT_FALSE(slot(game, back).playing);
  EXPECT_DOUBLE_EQ(xscale_of(game, chara), 7000);
  // These are the zoom pan's start values: -84.75 * 7000 / -100 + 350 = 6282.5 and 7000 * -300 /
  // -100 + 200 = 21200.
  EXPECT_EQ(x_of(game, chara), 6282.5);
  EXPECT_EQ(y_of(game, chara), 21200);
  EXPECT_TRUE(has_enter_frame(game, chara));
  EXPECT_TRUE(has_enter_frame(game, back));
  // Every layer measured its tiles when it was created.
  const InstanceId tree = expect_child(game, back, "tree_mc");
  EXPECT_EQ(game.play.layer_records.at(tree).period, test::UNIT_SPACING);
  EXPECT_EQ(game.play.layer_records.at(tree).unit_width, test::UNIT_WIDTH);
  EXPECT_EQ(game.play.layer_records.at(expect_child(game, back, "mount_mc")).period, 250);
  // The stage's frame 1 runs before its new layers' own scripts, so it measures them itself:
  // the tree has its depth-corrected scale from the first drawn frame, and the ease's first
  // tick keeps it.
  EXPECT_NEAR(xscale_of(game, tree), 197.18, 0.005);
  tick_frame(game);
  EXPECT_NEAR(xscale_of(game, tree), 197.18, 0.005);
  // The scenery stage starts at the camera's start scale of 7000.
  EXPECT_DOUBLE_EQ(game.play.stage_scales.at(back), 7000);
}

TEST(PlayScreen, TheZoomPanRuns16TicksFromTheLaunchSpotThenMainGoesToStandby) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId chara = expect_child(game, play.main, "chara_mc");
  // The 16 ticks run the pan from h = 0 to h = 1; main stays on frame 1 until the last tick sends
  // it to frame 2.
  for (int tick = 1; tick <= 16; ++tick) {
    ASSERT_TRUE(has_enter_frame(game, chara)) << tick;
    tick_frame(game);
    if (tick == 1) {
      // h = 0 gives frame 1's place again, but 1 / (1 / 7000) is 6999.999999999999 in doubles,
      // so the truncation to 1/20 px lands one step short of it.
      EXPECT_DOUBLE_EQ(xscale_of(game, chara), 7000);
      EXPECT_EQ(x_of(game, chara), written(-84.75 * (1 / (1.0 / 7000)) / -100 + 350));
      EXPECT_EQ(y_of(game, chara), written(1 / (1.0 / 7000) * -300 / -100 + 200));
      EXPECT_NEAR(x_of(game, chara), 6282.5, 0.06);
      EXPECT_NEAR(y_of(game, chara), 21200, 0.06);
    }
    if (tick < 16) {
      EXPECT_EQ(slot(game, play.main).current_frame, 1) << tick;
    }
  }
  EXPECT_FALSE(has_enter_frame(game, chara));
  // At h = 1 the scale is 100 and x = ((-100 + 84.75) - 84.75) * 100 / -100 + 350 = 450, while y =
  // 100 * (100 - 300) / -100 + 200 = 400.
  EXPECT_DOUBLE_EQ(xscale_of(game, chara), 100);
  EXPECT_EQ(x_of(game, chara), 450);
  EXPECT_EQ(y_of(game, chara), 400);
  EXPECT_EQ(slot(game, play.main).current_frame, 2);
  EXPECT_EQ(slot(game, chara).current_frame, 2) << "main_mc's frame 2 sent it to standby";
  EXPECT_FALSE(slot(game, chara).playing) << "and its frame 2 stopped it";
}

TEST(PlayScreen, ZoomPanEasesTheReciprocalOfTheScale) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId chara = expect_child(game, play.main, "chara_mc");
  // The expected values below show how the numbers are used. At frame 7 of 15 the ease is h = (7 /
  // 15)^2 = 49/225, taken before the frame advances to 8. The reciprocal of the scale moves
  // linearly from 1/7000 to 1/100 by h, giving about 436.8. The x offset moves from -84.75 to -100
  // and the y offset from -300 to -200. Each offset is multiplied by the scale, divided by -100
  // and shifted by 350 for x or 200 for y.
  ZoomPan pan{7, 15, 100, 7000, -100, -84.75, -200, -300};
  EXPECT_FALSE(zoom_pan_tick(game, chara, pan));
  const double h = 49.0 / 225;
  const double s = 1 / ((1.0 / 100 - 1.0 / 7000) * h + 1.0 / 7000);
  EXPECT_NEAR(xscale_of(game, chara), 436.8, 0.05);
  EXPECT_DOUBLE_EQ(xscale_of(game, chara), s);
  EXPECT_EQ(x_of(game, chara), written(((-100 + 84.75) * h - 84.75) * s / -100 + 350));
  EXPECT_EQ(y_of(game, chara), written(s * ((-200 + 300) * h - 300) / -100 + 200));
  EXPECT_EQ(pan.frame, 8);
  // Without main_clip the pan still ends, and nothing is sent anywhere.
  game.main_clip.reset();
  // Frame 15 is the last step, so the tick reports the end of the pan.
  pan.frame = 15;
  EXPECT_TRUE(zoom_pan_tick(game, chara, pan));
  run_pending_scripts(game);
  EXPECT_EQ(slot(game, play.main).current_frame, 1);
}

// Each piece of state set up here (the pause, the hidden scenery, volume 30 and an enter-frame
// handler on main) must be undone by frame 1.
TEST(PlayScreen, FrameOneEndsThePauseAndResetsTheScreen) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId back = expect_child(game, play.main, "back_mc");
  const InstanceId chara = expect_child(game, play.main, "chara_mc");
  goto_main(play, "standby");
  ASSERT_EQ(slot(game, chara).current_frame, 2);
  pause_timelines(game);
  occupied_slot(game.display_list.slots, back)->visible = false;
  set_sound_volume(game, SoundTarget{SoundTarget::Instance{play.main}}, 30);
  game.clip_runtime.enter_frame_handlers.insert_or_assign(
      play.main, InstanceClosure([](GameState&, InstanceId) { return false; }));

  goto_main(play, "stop");
  EXPECT_FALSE(game.clip_runtime.paused);
  EXPECT_FALSE(game.clip_runtime.pause_states.at(chara).paused);
  EXPECT_EQ(slot(game, chara).current_frame, 1);
  EXPECT_EQ(slot(game, back).current_frame, 1);
  EXPECT_FALSE(slot(game, chara).playing);
  EXPECT_TRUE(slot(game, back).visible);
  EXPECT_FALSE(has_enter_frame(game, play.main));
  EXPECT_EQ(volume_of(game, play.main), 100);
  EXPECT_FALSE(slot(game, play.main).playing);
}

TEST(PlayScreen, FrameTwoSetsTheReferencesAndTheHighScoreText) {
  // Seed 7 and a high score of 12.345, which frame 2 stores as format_two_decimals(12.345).
  test::PlayGame play = test::play_game(7, 12.345);
  GameState& game = play.game;
  goto_main(play, "standby");
  const InstanceId special = expect_child(game, play.main, "special_mc");
  const InstanceId high = expect_child(game, play.main, "highscore_mc");
  EXPECT_EQ(game.special_clip, special);
  EXPECT_FALSE(slot(game, special).visible);
  EXPECT_EQ(game.menu_clip, expect_child(game, play.main, "menu_mc"));
  EXPECT_EQ(game.contact_clip, expect_child(game, play.main, "contact_mc"));
  EXPECT_EQ(game.aerial_clip, expect_child(game, play.main, "aerial_mc"));
  EXPECT_EQ(game.speed_clip, expect_child(game, play.main, "speed_mc"));
  EXPECT_FALSE(slot(game, expect_child(game, play.main, "out_mc")).visible);
  EXPECT_EQ(game.hud.score_texts.at(high), format_two_decimals(12.345));
  EXPECT_FALSE(slot(game, play.main).playing);
  const InstanceId back = expect_child(game, play.main, "back_mc");
  EXPECT_EQ(slot(game, back).current_frame, 2);
  EXPECT_FALSE(slot(game, back).playing) << "the scenery's frame 2 stops it";
}

// All five references start pointing at main, so each one that frame 2 clears shows up. The bare
// screen has no highscore_mc, so no score text is stored.
TEST(PlayScreen, FrameTwoClearsEachReferenceWhoseChildIsMissing) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  // A second play screen still on frame 1 has none of frame 2's children.
  const InstanceId bare = test::place(game, game.display_list.root, 6, PLAY_SCREEN_ID, "other_mc");
  run_pending_scripts(game);
  // Chained assignment sets all five references to the same instance.
  game.special_clip = game.menu_clip = game.contact_clip = game.aerial_clip = game.speed_clip =
      play.main;
  run_play_frame_script(game, bare, PLAY_SCREEN_ID, 2);
  EXPECT_FALSE(game.special_clip);
  EXPECT_FALSE(game.menu_clip);
  EXPECT_FALSE(game.contact_clip);
  EXPECT_FALSE(game.aerial_clip);
  EXPECT_FALSE(game.speed_clip);
  EXPECT_TRUE(game.hud.score_texts.empty());
}

TEST(PlayScreen, FrameThreeStartsCharaAndTheScenery) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  goto_main(play, "standby");
  goto_main(play, "start");
  const InstanceId chara = expect_child(game, play.main, "chara_mc");
  const InstanceId back = expect_child(game, play.main, "back_mc");
  EXPECT_EQ(slot(game, chara).current_frame, 3);
  EXPECT_EQ(slot(game, back).current_frame, 3);
  EXPECT_TRUE(slot(game, chara).playing);
  EXPECT_TRUE(slot(game, back).playing);
  EXPECT_TRUE(slot(game, play.main).playing);
}

TEST(PlayScreen, FrameFifteenStartsTheCrashIntroAndFrame45HandsOverToTheFlight) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId back = expect_child(game, play.main, "back_mc");
  goto_main_frame(play, 15);
  EXPECT_FALSE(slot(game, back).visible);
  EXPECT_EQ(game.play.tween_counter, 0);
  ASSERT_TRUE(has_enter_frame(game, play.main));
  run_enter_frame(game, play.main);
  EXPECT_EQ(game.play.tween_counter, 1) << "the crash intro counts its frames";

  goto_main_frame(play, 45);
  EXPECT_FALSE(slot(game, play.main).playing);
  ASSERT_TRUE(has_enter_frame(game, play.main));
  // Without this reset the flight's height would not be the known starting value the check below
  // relies on.
  reset_flight_state(game.chara.flight);  // as root frame 15 leaves it: half a metre up
  run_enter_frame(game, play.main);
  EXPECT_EQ(game.play.tween_counter, 1) << "the crash intro no longer runs";
  EXPECT_LT(game.chara.flight.height, 0.5) << "the flight does";
  EXPECT_FALSE(game.chara.flight.hud_parity);
  EXPECT_TRUE(has_enter_frame(game, play.main)) << "the flight never finishes by itself";
}

// Each case runs twice, once with back hidden and once shown, so a frame that leaves visibility
// alone is seen to keep either value. main is set playing first, so a stop can be observed; a stop
// is also recorded in pause_states.
TEST(PlayScreen, LaterFramesShowHideAndStop) {
  const struct {
    uint16_t frame;
    std::optional<bool> back_visible;  // none: left as it was
    bool stops;
  } cases[] = {{46, false, false},        {140, false, false},       {89, true, false},
               {104, true, false},        {163, true, false},        {93, std::nullopt, true},
               {113, std::nullopt, true}, {139, std::nullopt, true}, {207, std::nullopt, true},
               {114, false, true},        {45, std::nullopt, true}};
  for (const bool before : {false, true}) {
    for (const auto& c : cases) {
      test::PlayGame play = test::play_game();
      GameState& game = play.game;
      const InstanceId back = expect_child(game, play.main, "back_mc");
      occupied_slot(game.display_list.slots, back)->visible = before;
      occupied_slot(game.display_list.slots, play.main)->playing = true;
      run_play_frame_script(game, play.main, PLAY_SCREEN_ID, c.frame);
      EXPECT_EQ(slot(game, back).visible, c.back_visible.value_or(before)) << c.frame;
      EXPECT_EQ(slot(game, play.main).playing, !c.stops) << c.frame;
      if (c.stops) {
        EXPECT_TRUE(game.clip_runtime.pause_states.at(play.main).stopped) << c.frame;
      }
    }
  }
}

// Frame 35 sends bgm_mc to its frame 3 and stops it there.
TEST(PlayScreen, FrameThirtyFiveSilencesTheMusicClipOnItsLastFrame) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId music = expect_child(game, play.main, "bgm_mc");
  run_play_frame_script(game, play.main, PLAY_SCREEN_ID, 35);
  EXPECT_EQ(slot(game, music).current_frame, 3);
  EXPECT_FALSE(slot(game, music).playing);
}

// The caption's number is stored even when it is none, and the caption is stopped. In these cases
// 1, 2 and 4 show typea_mc, typeb_mc and typed_mc, while 5, 2.5 and none show nothing.
TEST(PlayScreen, FrameOneFiftyOneGivesTheCaptionItsNumberBeforeItShowsIt) {
  const struct {
    std::optional<double> number;
    const char* shown;  // null: none of the four
  } cases[] = {{2, "typeb_mc"}, {std::nullopt, nullptr}, {1, "typea_mc"}, {4, "typed_mc"},
               {5, nullptr},    {2.5, nullptr}};
  for (const auto& c : cases) {
    test::PlayGame play = test::play_game();
    GameState& game = play.game;
    game.chara.flight.cff_number = c.number;
    goto_main_frame(play, 151);
    const InstanceId caption = expect_child(game, play.main, "cff_mc");
    ASSERT_TRUE(game.play.type_numbers.contains(caption));
    EXPECT_EQ(game.play.type_numbers.at(caption), c.number);
    EXPECT_FALSE(slot(game, caption).playing);
    for (const char* name : {"typea_mc", "typeb_mc", "typec_mc", "typed_mc"}) {
      const bool shown = c.shown != nullptr && std::string(c.shown) == name;
      EXPECT_EQ(slot(game, expect_child(game, caption, name)).visible, shown)
          << name << " for " << c.number.value_or(NaN);
    }
  }
}

// Going back to "stop" removes the frame 151 and frame 2 clips, and their entries in type_numbers
// and score_texts go with them. layer_records keeps its size because back_mc is placed on frame 1
// and stays.
TEST(PlayScreen, ANewGamePurgesWhatTheRemovedClipsKept) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  goto_main_frame(play, 151);
  const InstanceId caption = expect_child(game, play.main, "cff_mc");
  const InstanceId high = expect_child(game, play.main, "highscore_mc");
  game.hud.score_texts[high] = "1.00";
  const size_t layers = game.play.layer_records.size();
  goto_main(play, "stop");
  EXPECT_FALSE(game.play.type_numbers.contains(caption));
  EXPECT_FALSE(game.hud.score_texts.contains(high));
  EXPECT_EQ(game.play.layer_records.size(), layers) << "the scenery stays from frame 1";
  // The frame 2 clips come back new, and frame 2 fills the new high-score text.
  goto_main(play, "standby");
  const InstanceId new_high = expect_child(game, play.main, "highscore_mc");
  EXPECT_NE(new_high, high);
  EXPECT_TRUE(game.hud.score_texts.contains(new_high));
}

TEST(PlayScreen, CharaFrameFifteenFindsTheFlyerAndTurnsTheKicker) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  const InstanceId chara = expect_child(game, play.main, "chara_mc");
  game.chara.flight.launch_angle = 30;
  run_play_frame_script(game, chara, CHARA_LAYER_ID, 15);
  EXPECT_EQ(game.flyer_clip, expect_child(game, chara, "garro_mc"));
  EXPECT_EQ(game.pell_clip, expect_child(game, chara, "pell_mc"));
  // A launch angle of 30 turns the kicker to a rotation of -30.
  EXPECT_DOUBLE_EQ(scale_rotation_of(game.display_list.slots, *game.pell_clip).rotation, -30);

  // Under another parent neither child exists: both references are cleared.
  run_play_frame_script(game, play.main, CHARA_LAYER_ID, 15);
  EXPECT_FALSE(game.flyer_clip);
  EXPECT_FALSE(game.pell_clip);
}

// Each name goes into the pool at index min(floor((n + 1) r), n), where n is the pool's size so
// far and r is the next unit draw. For example, with r = 0.6 for the third name, n = 2 gives
// floor(1.8) = 1, so it is inserted at index 1. Copying game_random first replays the same draws,
// and comparing the states afterwards proves exactly seven draws were taken.
TEST(PlayScreen, CharaFrame44PoolsTheFieldCharactersInTheOrderOfTheDraws) {
  for (const uint64_t seed : {1ull, 12345ull, 0xDEADBEEFull}) {
    test::PlayGame play = test::play_game(seed);
    GameState& game = play.game;
    goto_main(play, "standby");
    const InstanceId chara = expect_child(game, play.main, "chara_mc");
    run_play_frame_script(game, chara, CHARA_LAYER_ID, 15);
    // The flyer picture each character links to is the garro_mc inside the flyer clip.
    const InstanceId image = expect_child(game, *game.flyer_clip, "garro_mc");

    // The pool the draws must give: each character at min(floor((n + 1) r), n).
    GameRandom draws = game.game_random;
    std::vector<InstanceId> expected;
    for (const char* name :
         {"dova_mc", "lisk_mc", "vorn_mc", "tamsi_mc", "bruhn_mc", "kesra_mc", "odrell_mc"}) {
      const double n = static_cast<double>(expected.size());
      const double index = std::fmin(std::floor((n + 1) * draws.next_unit()), n);
      expected.insert(expected.begin() + static_cast<ptrdiff_t>(index),
                      expect_child(game, chara, name));
    }
    run_play_frame_script(game, chara, CHARA_LAYER_ID, 44);
    EXPECT_EQ(game.chara.flight.spawn_pool, expected) << seed;
    EXPECT_EQ(game.game_random.state, draws.state) << "one draw per character";

    for (const test::FieldCharacterEntry& field : test::FIELD_CHARACTERS) {
      const InstanceId character = expect_child(game, chara, field.name);
      const ClipState& state = game.chara.clip_states.at(character);
      EXPECT_EQ(state.number, field.number) << field.name;
      EXPECT_EQ(state.flyer, image) << field.name;
      EXPECT_EQ(state.indicator, expect_child(game, *game.contact_clip, field.name)) << field.name;
    }
  }
}

TEST(PlayScreen, AnEmptyPoolAlwaysTakesTheFirstCharacterAtZero) {
  // Only dova_mc exists: whatever the draw, it lands at 0 after what the pool held.
  for (const uint64_t seed : {1ull, 99ull, 0x8000000000000001ull}) {
    test::PlayGame play = test::play_game(seed);
    GameState& game = play.game;
    const InstanceId chara = expect_child(game, play.main, "chara_mc");
    for (const char* name :
         {"lisk_mc", "vorn_mc", "tamsi_mc", "bruhn_mc", "kesra_mc", "odrell_mc"}) {
      remove_instance(game.display_list, expect_child(game, chara, name));
    }
    // Running the pending scripts lets the removals finish before frame 44 searches chara's
    // children.
    run_pending_scripts(game);
    run_play_frame_script(game, chara, CHARA_LAYER_ID, 44);
    ASSERT_EQ(game.chara.flight.spawn_pool.size(), 1u);
    EXPECT_EQ(game.chara.flight.spawn_pool[0], expect_child(game, chara, "dova_mc"));
    // Without the flyer and contact_mc known the character gets neither picture nor marker.
    const ClipState& state = game.chara.clip_states.at(game.chara.flight.spawn_pool[0]);
    EXPECT_EQ(state.number, 5);
    EXPECT_FALSE(state.flyer);
    EXPECT_FALSE(state.indicator);
  }
}

// Hides the scenery, sets the launch power and zeroes the counter, so the first tick counts as 1.
struct CrashIntro {
  test::PlayGame play = test::play_game();
  InstanceId crash = 0;
  InstanceId back = 0;
  InstanceId chara = 0;
  explicit CrashIntro(double power) {
    GameState& game = play.game;
    crash = expect_child(game, play.main, "crash_mc");
    back = expect_child(game, play.main, "back_mc");
    chara = expect_child(game, play.main, "chara_mc");
    occupied_slot(game.display_list.slots, back)->visible = false;
    game.chara.flight.launch_power = power;
    game.play.tween_counter = 0;
  }
  bool tick() { return crash_intro_tick(play.game, play.main); }
  float alpha() const { return slot(play.game, crash).color_transform.mult.a; }
};

// For power 40 the expected alpha is ((1000 - 100b) / 5 + 100) / 100: at b = 1 that is 2.8, and at
// b = 10 it is 1.0. It stays positive only for b < 15, the same ticks on which the caption is
// visible, so alpha and x are checked only then. chara_mc slides by -200/30 per tick from 450, and
// the scenery shows again from tick 11.
TEST(PlayCrashIntro, FadesAndSlidesTheCaptionAndBringsTheSceneryBack) {
  CrashIntro f(40);
  GameState& game = f.play.game;
  for (int b = 1; b <= 30; ++b) {
    const bool finished = f.tick();
    EXPECT_EQ(finished, b == 30) << b;
    const double expected_alpha = ((40.0 * 25 - b * 100.0) / 5 + 100) / 100;
    if (expected_alpha * 100 > 0) {
      EXPECT_EQ(f.alpha(), static_cast<float>(expected_alpha)) << b;
      EXPECT_EQ(x_of(game, f.crash), written(-200.0 * b / 30 + 450)) << b;
    }
    EXPECT_EQ(x_of(game, f.chara), written(-6.666666666666667 * b + 450)) << b;
    EXPECT_EQ(slot(game, f.back).visible, b >= 11) << b;
    EXPECT_EQ(slot(game, f.crash).visible, b < 15) << b;
    if (b == 1) {
      EXPECT_FLOAT_EQ(f.alpha(), 2.8f);
    }
    if (b == 10) {
      EXPECT_FLOAT_EQ(f.alpha(), 1.0f);
    }
  }
  EXPECT_TRUE(slot(game, f.crash).script_transform);
}

// A NaN power leaves the caption's alpha, place and visibility as they were, keeps the scenery
// hidden and sets no script transform, yet chara_mc still slides and the intro still ends at tick
// 30.
TEST(PlayCrashIntro, ANaNPowerWritesNothingIntoTheCaption) {
  CrashIntro f(NaN);
  GameState& game = f.play.game;
  const double crash_x = x_of(game, f.crash);
  for (int b = 1; b <= 30; ++b) {
    EXPECT_EQ(f.tick(), b == 30) << b;
    EXPECT_EQ(f.alpha(), 1.0f) << b;
    EXPECT_EQ(x_of(game, f.crash), crash_x) << b;
    EXPECT_TRUE(slot(game, f.crash).visible) << b;
    EXPECT_FALSE(slot(game, f.back).visible) << b;
    EXPECT_EQ(x_of(game, f.chara), written(-6.666666666666667 * b + 450)) << b;
  }
  EXPECT_FALSE(slot(game, f.crash).script_transform);
}

// 1e308 does not fit in a float, so the first tick writes nothing into the caption and does not
// show the scenery.
TEST(PlayCrashIntro, APowerPastTheFloatRangeWritesNothingEither) {
  CrashIntro f(1e308);
  EXPECT_FALSE(f.tick());
  EXPECT_EQ(f.alpha(), 1.0f);
  EXPECT_FALSE(slot(f.play.game, f.back).visible);
}

TEST(PlayScoreZoom, ZoomsTheScoreInOverTenTicks) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  goto_main(play, "standby");
  const InstanceId score = expect_child(game, play.main, "score_mc");
  game.play.tween_counter = 0;
  // Over ten ticks the scale goes from 100 to 200, x from 687.5 to 600 and y from 25.6 to 185,
  // each linear in b / 10.
  for (int b = 1; b <= 10; ++b) {
    EXPECT_EQ(score_zoom_tick(game, score), b == 10) << b;
    EXPECT_DOUBLE_EQ(xscale_of(game, score), b * 100.0 / 10 + 100) << b;
    EXPECT_EQ(x_of(game, score), written(-87.5 * b / 10 + 687.5)) << b;
    EXPECT_EQ(y_of(game, score), written(159.4 * b / 10 + 25.6)) << b;
  }
  EXPECT_DOUBLE_EQ(xscale_of(game, score), 200);
  EXPECT_DOUBLE_EQ(scale_rotation_of(game.display_list.slots, score).yscale, 200);
  EXPECT_EQ(x_of(game, score), 600);
  EXPECT_EQ(y_of(game, score), 185);
}

TEST(PlaySoundFade, FallsOnePointATickAndFinishesOnTheTickThatReachesZero) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  // With no volume stored, the fade starts as if from 100, so the first tick gives 99 and the
  // hundredth gives 0.
  game.sound.volumes.erase(SoundTarget{SoundTarget::Instance{play.main}});
  std::vector<double> volumes;
  bool finished = false;
  while (!finished && volumes.size() < 200) {
    finished = sound_fade_tick(game, play.main);
    volumes.push_back(volume_of(game, play.main).value_or(NaN));
  }
  ASSERT_EQ(volumes.size(), 100u);
  for (size_t k = 0; k < volumes.size(); ++k) EXPECT_EQ(volumes[k], 99.0 - k) << k;

  // From 2.5 it takes three ticks: 1.5, 0.5, 0.
  set_sound_volume(game, SoundTarget{SoundTarget::Instance{play.main}}, 2.5);
  EXPECT_FALSE(sound_fade_tick(game, play.main));
  EXPECT_FALSE(sound_fade_tick(game, play.main));
  EXPECT_TRUE(sound_fade_tick(game, play.main));
  EXPECT_EQ(volume_of(game, play.main), 0);
}

struct HudFixture {
  test::PlayGame play = test::play_game();
  InstanceId out = 0;
  InstanceId height_text = 0;
  HudFixture() {
    goto_main(play, "standby");
    out = expect_child(play.game, play.main, "out_mc");
    height_text = expect_child(play.game, out, "height_txt");
  }
  // refresh_hud takes the score, the height, the record flag and two speeds; this fixture varies
  // only the height.
  void refresh(double height) { refresh_hud(play.game, 1, height, false, 0, 0); }
};

TEST(PlayRefreshHud, TheHeightInsetShowsAboveFourteenMetresAndWritesEachHeightOnce) {
  HudFixture f;
  GameState& game = f.play.game;
  // Only a height above 14 shows the inset (14.0 hides it). out_heights holds the last height
  // written, which is how a repeat of the same height is skipped.
  f.refresh(14.5);
  EXPECT_TRUE(slot(game, f.out).visible);
  EXPECT_EQ(text_of(game, f.height_text), "14.50");
  EXPECT_EQ(game.hud.out_heights.at(f.out), 14.5);
  // The same height again writes nothing.
  std::get<EditTextInstance>(occupied_slot(game.display_list.slots, f.height_text)->kind)
      .current_text = "kept";
  f.refresh(14.5);
  EXPECT_EQ(text_of(game, f.height_text), "kept");
  f.refresh(20.125);
  EXPECT_EQ(text_of(game, f.height_text), "20.12");
  // Refreshing at 20.125 first makes that height the current one; each low height then hides the
  // inset without rewriting the text.
  for (const double low : {14.0, 3.0, NaN}) {
    f.refresh(20.125);
    f.refresh(low);
    EXPECT_FALSE(slot(game, f.out).visible) << low;
    EXPECT_EQ(text_of(game, f.height_text), "20.12") << low;
  }
}

TEST(PlayRefreshHud, NothingHappensWithoutThePlayScreen) {
  HudFixture f;
  GameState& game = f.play.game;
  game.main_clip.reset();
  f.refresh(30);
  EXPECT_FALSE(slot(game, f.out).visible);
  EXPECT_TRUE(game.hud.out_heights.empty() || !game.hud.out_heights.contains(f.out) ||
              game.hud.out_heights.at(f.out) != 30);
  // An id with no instance behind it also counts as having no play screen.
  game.main_clip = 99999;
  f.refresh(30);
  EXPECT_FALSE(slot(game, f.out).visible);
}

// menu_mc of main_mc and its two pairs: the menu, again_btn and its look-alike, pause_btn and
// its look-alike.
std::array<InstanceId, 5> menu_pairs(const GameState& game, InstanceId main) {
  const InstanceId menu = expect_child(game, main, "menu_mc");
  return {menu, expect_child(game, menu, "again_btn"), expect_child(game, menu, "againd_btn"),
          expect_child(game, menu, "pause_btn"), expect_child(game, menu, "paused_btn")};
}

TEST(PlayScreen, FrameThreeActivatesBothButtonPairsAfterTheMenuSetItselfUp) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  goto_main(play, "standby");
  const auto [menu, again, again_off, pause, pause_off] = menu_pairs(game, play.main);
  // The menu's frame 1 put the inactive look-alikes in the slots, folded away with the menu.
  ASSERT_EQ(game.again_slot, again_off);
  ASSERT_EQ(game.pause_slot, pause_off);
  ASSERT_TRUE(game.clip_runtime.disabled.contains(again));
  // One look-alike shown and enabled, as an open menu leaves it: its active twin takes that over.
  occupied_slot(game.display_list.slots, pause_off)->visible = true;
  game.clip_runtime.disabled.erase(pause_off);
  const bool again_off_shown = slot(game, again_off).visible;
  const bool again_off_disabled = game.clip_runtime.disabled.contains(again_off);

  goto_main(play, "start");
  EXPECT_EQ(game.again_slot, again);
  EXPECT_EQ(game.pause_slot, pause);
  EXPECT_EQ(slot(game, again).visible, again_off_shown);
  EXPECT_EQ(game.clip_runtime.disabled.contains(again), again_off_disabled);
  EXPECT_TRUE(slot(game, pause).visible);
  EXPECT_FALSE(game.clip_runtime.disabled.contains(pause));
  for (const InstanceId inactive : {again_off, pause_off}) {
    EXPECT_FALSE(slot(game, inactive).visible);
    EXPECT_TRUE(game.clip_runtime.disabled.contains(inactive));
  }
}

TEST(PlayScreen, AfterFrameThreeTheMenuOpensAndFoldsTheActiveButtons) {
  test::PlayGame play = test::play_game();
  GameState& game = play.game;
  goto_main(play, "standby");
  goto_main(play, "start");
  const auto [menu, again, again_off, pause, pause_off] = menu_pairs(game, play.main);
  for (const bool open : {true, false, true}) {
    SCOPED_TRACE(open);
    show_menu_buttons(game, menu, open);
    for (const InstanceId active : {again, pause}) {
      EXPECT_EQ(slot(game, active).visible, open);
      EXPECT_EQ(game.clip_runtime.disabled.contains(active), !open);
    }
    for (const InstanceId inactive : {again_off, pause_off}) {
      EXPECT_FALSE(slot(game, inactive).visible);
      EXPECT_TRUE(game.clip_runtime.disabled.contains(inactive));
    }
  }
}

TEST(PlayScreen, TheHighScoreTextShowsTheRecordFromFrameTwo) {
  test::PlayGame play = test::play_game(7, 12.345);
  GameState& game = play.game;
  goto_main(play, "standby");
  const InstanceId high = expect_child(game, play.main, "highscore_mc");
  EXPECT_EQ(text_of(game, expect_child(game, high, "score_txt")), "12.34");
}

TEST(PlayRefreshHud, ANewRecordPutsItsTextIntoTheHighScoreDisplay) {
  HudFixture f;
  GameState& game = f.play.game;
  const InstanceId high = expect_child(game, f.play.main, "highscore_mc");
  const InstanceId score = expect_child(game, f.play.main, "score_mc");
  const InstanceId high_text = expect_child(game, high, "score_txt");
  // Without the record flag only the score text changes. With it, the same text also goes into the
  // high score.
  refresh_hud(game, 3.5, 1, false, 0, 0);
  EXPECT_EQ(text_of(game, expect_child(game, score, "score_txt")), "3.50");
  EXPECT_EQ(text_of(game, high_text), "0.00") << "no record: the high score stays";
  refresh_hud(game, 4.25, 1, true, 0, 0);
  EXPECT_EQ(text_of(game, expect_child(game, score, "score_txt")), "4.25");
  EXPECT_EQ(text_of(game, high_text), "4.25");
}

TEST(PlayRefreshHud, TheSpeedMeterShowsTheSpeeds) {
  HudFixture f;
  GameState& game = f.play.game;
  const InstanceId meter = expect_child(game, f.play.main, "speed_mc");
  // The meter shows the total speed, hypot(3, -4) = 5, and the horizontal one, 3.
  refresh_hud(game, 0, 1, false, 3, -4);
  EXPECT_EQ(text_of(game, expect_child(game, meter, "score_txt")), "5.00");
  EXPECT_EQ(text_of(game, expect_child(game, meter, "hscore_txt")), "3.00");
}

TEST(PlayRefreshHud, TheFieldCharacterPanelFollowsTheReadyFlags) {
  HudFixture f;
  GameState& game = f.play.game;
  const InstanceId panel = expect_child(game, f.play.main, "specialchara_mc");
  const std::vector<std::string> names{"base_mc",   "dova_mc",  "kesra_mc", "tamsi_mc",
                                       "vorn_mc",   "lisk_mc",  "pell_mc",  "kesrad_mc",
                                       "tamsid_mc", "vornd_mc", "liskd_mc"};
  const auto shown = [&] {
    std::string result;
    for (const std::string& name : names) {
      result += slot(game, expect_child(game, panel, name)).visible ? '1' : '0';
    }
    return result;
  };
  FlightState& flight = game.chara.flight;
  flight.kesra_ready = true;
  flight.lisk_ready = true;
  refresh_hud(game, 0, 1, false, 0, 0);
  // With kesra and lisk ready: base, kesra and lisk show, and tamsi and vorn show their d clips
  // instead of their plain ones, while dova, pell, kesrad and liskd stay hidden.
  EXPECT_EQ(shown(), "10100100110");
  // A block is ready: the panel shows dova, and the kicker in place of the others.
  flight.block_ready = true;
  flight.pell_ready = true;
  refresh_hud(game, 0, 1, false, 0, 0);
  EXPECT_EQ(shown(), "01000010000");
}

}  // namespace
}  // namespace velmora
