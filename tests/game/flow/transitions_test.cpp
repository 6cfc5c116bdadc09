/*
 * Tests the transition clip. start_transition sends the clip to a label and fades a target's
 * volume ten points per tick. A press jumps to the label's skip counterpart. finish_transition
 * silences the target, drops the clip's handlers, sends its parent to a label and parks the clip
 * at "standby". A small fixture movie checks each step alone, and the last two tests drive the
 * full movie through the title's and the HUD's button actions.
 */
#include "game/flow/transitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/as2/clip_services.h"
#include "game/flow/button_actions.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "support/flow_game.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t CHANGER = 600;  // labelled like the transition clip, without its scripts
constexpr uint16_t PLAIN = 601;    // no labels at all
constexpr uint16_t HOLDER = 602;   // a parent with the labels "game" and "title"
// A one-frame sprite placed beside the holder, used as the volume target that the transitions
// fade.
constexpr uint16_t FADED = 603;

struct TransitionGame {
  GameState game;
  InstanceId holder = 0;
  InstanceId clip = 0;
  InstanceId faded = 0;
};

// The holder is stopped after its frame scripts run. A later change of its frame or playing state
// therefore comes only from finish_transition.
TransitionGame transition_game() {
  Movie movie = test::game_movie();
  Sprite changer = test::empty_sprite(55);
  // Each run label has a matching skip label at the end of its run; for example, gotitle at 24
  // runs to gotitleskip at 39.
  changer.labels = {{"standby", 2},      {"start", 3},  {"startskip", 23}, {"gotitle", 24},
                    {"gotitleskip", 39}, {"again", 40}, {"againskip", 55}};
  add_character(movie, CHANGER, changer);
  add_character(movie, PLAIN, test::empty_sprite(55));
  Sprite holder = test::empty_sprite(5);
  holder.labels = {{"game", 3}, {"title", 4}};
  add_character(movie, HOLDER, holder);
  add_character(movie, FADED, test::empty_sprite(1));
  TransitionGame t{test::game_state(std::move(movie))};
  const InstanceId root = t.game.display_list.root;
  t.holder = test::place(t.game, root, 1, HOLDER, "holder");
  t.clip = test::place(t.game, t.holder, 1, CHANGER, "changer_mc");
  t.faded = test::place(t.game, root, 2, FADED, "faded");
  run_pending_scripts(t.game);
  stop_instance(t.game, t.holder);
  return t;
}

// Uses at(), which throws when there is no entry, so tests call it only after a fade has written a
// volume.
double volume(const GameState& game, InstanceId id) {
  return game.sound.volumes.at(SoundTarget{SoundTarget::Instance{id}});
}

TEST(Transitions, TheFadeTargetFallsTenPointsATickToSilence) {
  struct Case {
    std::optional<double> start;  // absent: no entry, which counts as 100
    std::vector<double> after_each_tick;
  };
  const Case cases[] = {
      {std::nullopt, {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0}},
      {25, {15, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    TransitionGame t = transition_game();
    if (c.start) t.game.sound.volumes[SoundTarget{SoundTarget::Instance{t.faded}}] = *c.start;
    start_transition(t.game, t.clip, "gotitle", t.faded);
    run_pending_scripts(t.game);
    EXPECT_EQ(test::slot(t.game, t.clip).current_frame, 24);
    EXPECT_TRUE(test::slot(t.game, t.clip).playing);
    for (const double expected : c.after_each_tick) {
      tick_frame(t.game);
      EXPECT_DOUBLE_EQ(volume(t.game, t.faded), expected);
    }
  }
}

TEST(Transitions, APressSkipsToTheEndOfTheLabelsRun) {
  TransitionGame t = transition_game();
  start_transition(t.game, t.clip, "gotitle", t.faded);
  run_pending_scripts(t.game);
  tick_frame(t.game);
  pointer_pressed(t.game);
  // The press lands on gotitleskip and stops there, but the press handler stays registered.
  EXPECT_EQ(test::slot(t.game, t.clip).current_frame, 39);
  EXPECT_FALSE(test::slot(t.game, t.clip).playing);
  EXPECT_TRUE(t.game.clip_runtime.mouse_down_handlers.contains(t.clip)) << "it never finishes";

  // A clip whose definition lacks the skip label ignores the press.
  const InstanceId plain = test::place(t.game, t.game.display_list.root, 5, PLAIN, "plain");
  // PLAIN has no labels, so the press finds no skip label and the clip stays on the frame it was
  // stopped at.
  start_transition(t.game, plain, "gotitle", t.faded);
  goto_frame_and_stop(t.game, plain, 7);
  pointer_pressed(t.game);
  EXPECT_EQ(test::slot(t.game, plain).current_frame, 7);
}

TEST(Transitions, ANewStartReplacesTargetAndClosures) {
  TransitionGame t = transition_game();
  start_transition(t.game, t.clip, "gotitle", t.faded);
  // The second start replaces the first. Only the holder is faded, from an absent entry (100) down
  // to 90, and the faded clip never gets an entry.
  start_transition(t.game, t.clip, "again", t.holder);
  run_pending_scripts(t.game);
  EXPECT_EQ(t.game.flow.fade_targets.at(t.clip), SoundTarget{SoundTarget::Instance{t.holder}});
  tick_frame(t.game);
  EXPECT_DOUBLE_EQ(volume(t.game, t.holder), 90);
  EXPECT_FALSE(t.game.sound.volumes.contains(SoundTarget{SoundTarget::Instance{t.faded}}));
  pointer_pressed(t.game);
  EXPECT_EQ(test::slot(t.game, t.clip).current_frame, 55) << "\"againskip\"";
}

TEST(Transitions, FinishSilencesDropsTheHandlersSendsTheParentOnAndParks) {
  for (const bool with_parent : {true, false}) {
    TransitionGame t = transition_game();
    InstanceId clip = t.clip;
    if (!with_parent) {
      // The orphan's parent link is cleared, so finish_transition has no parent to send on, and
      // the holder must stay at frame 1, stopped.
      clip = test::place(t.game, t.game.display_list.root, 6, CHANGER, "orphan");
      occupied_slot(t.game.display_list.slots, clip)->parent.reset();
    }
    start_transition(t.game, clip, "gotitle", t.faded);
    tick_frame(t.game);
    finish_transition(t.game, clip, "title");
    run_pending_scripts(t.game);
    EXPECT_DOUBLE_EQ(volume(t.game, t.faded), 0);
    EXPECT_TRUE(t.game.flow.fade_targets.contains(clip)) << "the entry stays";
    EXPECT_FALSE(t.game.clip_runtime.enter_frame_handlers.contains(clip));
    EXPECT_FALSE(t.game.clip_runtime.mouse_down_handlers.contains(clip));
    EXPECT_EQ(test::slot(t.game, clip).current_frame, 2) << "parked at \"standby\"";
    EXPECT_FALSE(test::slot(t.game, clip).playing);
    const Instance& holder = test::slot(t.game, t.holder);
    EXPECT_EQ(holder.current_frame, with_parent ? 4 : 1);
    EXPECT_EQ(holder.playing, with_parent);
  }
}

TEST(Transitions, FinishWithoutAStartLeavesEveryVolumeAlone) {
  TransitionGame t = transition_game();
  const SoundTarget global{SoundTarget::Global{}};
  // These two entries are the only ones. Without a start, finishing must neither change them nor
  // add a silenced one, yet it still moves the parent and parks the clip.
  t.game.sound.volumes[global] = 80;
  t.game.sound.volumes[SoundTarget{SoundTarget::Instance{t.faded}}] = 60;
  finish_transition(t.game, t.clip, "game");
  run_pending_scripts(t.game);
  EXPECT_DOUBLE_EQ(t.game.sound.volumes.at(global), 80);
  EXPECT_DOUBLE_EQ(volume(t.game, t.faded), 60);
  EXPECT_EQ(t.game.sound.volumes.size(), 2u);
  EXPECT_EQ(test::slot(t.game, t.holder).current_frame, 3);
  EXPECT_EQ(test::slot(t.game, t.clip).current_frame, 2);
}

// The full movie from the title: start runs the transition, whose frame 23 starts the game.
TEST(Transitions, StartFromTheTitleReachesTheGameFrame) {
  // Each pointer press and tick below moves the full movie through one more stage, and the test
  // relies on the exact counts.
  test::FlowGame g(test::full_game_movie());
  tick_frame(g.game);
  tick_frame(g.game);
  pointer_pressed(g.game);                          // past the loader
  for (int i = 0; i < 41; ++i) tick_frame(g.game);  // the intro
  const InstanceId title = g.child(g.root(), "title_mc");
  const InstanceId changer = g.child(g.root(), "changer_mc");
  ASSERT_EQ(g.game.transition_clip, changer);
  run_button_action(g.game, 114, title);
  run_pending_scripts(g.game);
  EXPECT_EQ(g.at(changer).current_frame, 3) << "\"start\"";
  EXPECT_EQ(g.game.flow.fade_targets.at(changer), SoundTarget{SoundTarget::Instance{title}});
  // Ten ticks of ten points take the title from an absent entry, counted as 100, down to 0.
  for (int i = 0; i < 10; ++i) tick_frame(g.game);
  EXPECT_DOUBLE_EQ(volume(g.game, title), 0);
  // From "start" at frame 3, twenty ticks reach the changer's frame 23. That frame starts the
  // game, removes title_mc and parks the changer.
  for (int i = 0; i < 10; ++i) tick_frame(g.game);

  EXPECT_EQ(g.at(g.root()).current_frame, 17) << "frame 15 ran and rests at \"wait3\"";
  EXPECT_EQ(g.game.flow.root_label, "wait3");
  EXPECT_EQ(g.game.main_clip, g.child(g.root(), "main_mc"));
  EXPECT_EQ(occupied_slot(g.game.display_list.slots, title), nullptr);
  EXPECT_EQ(g.at(changer).current_frame, 2) << "parked at \"standby\"";
  EXPECT_FALSE(g.game.clip_runtime.enter_frame_handlers.contains(changer));
  EXPECT_FALSE(g.game.clip_runtime.mouse_down_handlers.contains(changer));
}

// The full movie in play: the HUD's "again" starts a new game and "back to title" returns to
// the title, each through the transition clip's own finishing frame, fading the menu's parent.
TEST(Transitions, AgainStartsANewGameAndBackToTitleReturnsToTheTitle) {
  struct Case {
    uint16_t button;
    uint16_t run_frame;  // "again" or "gotitle" of the transition clip
    uint16_t root_frame;
    const char* root_label;
  };
  // Each run is 15 frames: again 40 to againskip 55, and gotitle 24 to gotitleskip 39.
  const Case cases[] = {{444, 40, 17, "wait3"}, {463, 24, 13, "wait2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    test::FlowGame g(test::full_game_movie());
    tick_frame(g.game);
    tick_frame(g.game);
    pointer_pressed(g.game);                          // past the loader
    for (int i = 0; i < 41; ++i) tick_frame(g.game);  // the intro
    run_button_action(g.game, 114, g.child(g.root(), "title_mc"));
    // Twenty ticks for the transition's start and seventeen more for the opening pan, which end
    // with the root at wait3 and a menu_clip set.
    for (int i = 0; i < 20 + 17; ++i) tick_frame(g.game);  // the start and the opening pan
    ASSERT_EQ(g.game.flow.root_label, "wait3");
    ASSERT_TRUE(g.game.menu_clip);
    const InstanceId menu = *g.game.menu_clip;
    const InstanceId main = g.child(g.root(), "main_mc");
    ASSERT_EQ(g.at(menu).parent, main);
    const InstanceId changer = g.child(g.root(), "changer_mc");
    g.game.flow.root_label = "";  // so that the root's state frame is seen to run again

    run_button_action(g.game, c.button, menu);
    run_pending_scripts(g.game);
    EXPECT_TRUE(g.game.clip_runtime.paused);
    EXPECT_EQ(g.at(changer).current_frame, c.run_frame);
    EXPECT_EQ(g.game.flow.fade_targets.at(changer), SoundTarget{SoundTarget::Instance{main}});
    tick_frame(g.game);
    EXPECT_DOUBLE_EQ(volume(g.game, main), 90);

    // Counting starts at 1 for the tick already taken above. The cap of 30 stops the loop if the
    // clip never parks at frame 2.
    int ticks = 1;
    while (g.at(changer).current_frame != 2 && ticks < 30) {
      tick_frame(g.game);
      ++ticks;
    }
    EXPECT_EQ(ticks, 15) << "the run's 15 frames up to its finishing frame";
    EXPECT_EQ(g.at(g.root()).current_frame, c.root_frame);
    EXPECT_EQ(g.game.flow.root_label, c.root_label);
  }
}

}  // namespace
}  // namespace velmora
