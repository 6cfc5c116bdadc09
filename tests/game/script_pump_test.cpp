/*
 * Tests for run_pending_scripts and tick_frame. pump_movie builds small sprites, a shape, an edit
 * text, a button and a sound, and each test places instances of them into a GameState, queues
 * frame events and runs the pump with a recording or declining handler chain. A shared recorder
 * collects what the chain saw and can run an on_event hook in the middle of a pass to place,
 * remove or queue. The recorder is reset around each test. The checks cover handler order, dropped
 * events of removed instances, the set-up of pausable sprites, parked field characters and
 * markers, the purge of per-instance tables after a pass, frame sounds, bound text variables,
 * stop_instance, and the order of work in a tick.
 */
#include "game/script_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/mixer.h"
#include "display/display_list.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t PAUSABLE = 78;
constexpr uint16_t PARKED = 343;  // also pausable
constexpr uint16_t MARKER = 469;
constexpr uint16_t INLINE = 57;
constexpr uint16_t PLAIN = 600;     // two frames, no children
constexpr uint16_t HOLDER = 601;    // holds a marker at depth 1
constexpr uint16_t ARROW = 602;     // the marker's "arrow_mc"
constexpr uint16_t SHAPE = 603;     // a 10 x 10 square from (-4, 2)
constexpr uint16_t TEXT = 604;      // an edit text bound to "score"
constexpr uint16_t BUTTON = 605;    // a button showing TEXT
constexpr uint16_t TEXT_BOX = 606;  // a sprite with TEXT and BUTTON
constexpr uint16_t BEEP = 607;      // a short sound

// Several characters nest others. PARKED holds SHAPE at depth 1, HOLDER holds MARKER, and MARKER's
// first of two frames holds ARROW named "arrow_mc". TEXT_BOX holds TEXT at depth 1 and BUTTON at
// depth 2, which is the layout text_box_texts relies on.
Movie pump_movie() {
  Movie movie = test::game_movie();
  add_character(movie, PAUSABLE, test::empty_sprite(2));
  add_character(movie, PARKED, test::sprite(movie, {test::frame({test::place(1, SHAPE)})}));
  add_character(
      movie, MARKER,
      test::sprite(movie, {test::frame({test::named(test::place(1, ARROW), "arrow_mc")}), {}}));
  add_character(movie, INLINE, test::empty_sprite(1));
  add_character(movie, PLAIN, test::empty_sprite(2));
  add_character(movie, HOLDER, test::sprite(movie, {test::frame({test::place(1, MARKER)})}));
  add_character(movie, ARROW, test::empty_sprite(2));
  // The square's x runs from -4 to 6, the extent the parked-character test expects as local_xmin
  // and local_xmax.
  add_character(movie, SHAPE, test::filled_shape({{test::square(-4, 2, 6, 12)}}));
  EditText text;
  text.variable_name = "score";
  // A box keeps showing "0" while its owner has no "score" variable.
  text.initial_text = "0";
  add_character(movie, TEXT, text);
  add_character(movie, BUTTON, test::button({test::button_record(TEXT, 1, 0x1)}));
  add_character(movie, TEXT_BOX,
                test::sprite(movie, {test::frame({test::place(1, TEXT), test::place(2, BUTTON)})}));
  add_character(movie, BEEP, test::pcm8_sound(44100, 100));
  return movie;
}

GameState pump_game() {
  return test::game_state(pump_movie());
}

using test::slot;
using Seen = test::SeenScript;

std::vector<Seen>& seen() {
  return test::script_recorder().seen;
}

// Resetting both before and after drops any on_event hook and any records, so a hook installed by
// one test never fires in the next.
struct PumpTest : ::testing::Test {
  void SetUp() override { test::reset_script_recorder(); }
  void TearDown() override { test::reset_script_recorder(); }
};

// True once a pass has drained everything the display list hands the pump: queued scripts, queued
// sounds, and the created and removed lists.
bool queue_and_lists_empty(const GameState& game) {
  const DisplayList& list = game.display_list;
  return list.script_queue.empty() && list.sound_queue.empty() && list.created.empty() &&
         list.removed.empty();
}

TEST_F(PumpTest, TheChainStopsAtTheFirstHandlerThatTakesTheEvent) {
  GameState game = pump_game();
  const InstanceId plain = test::place(game, 0, 1, PLAIN);
  // No event is pushed by hand, because placing the sprite queued its frame-1 event. The expected
  // records show handler "first" seeing it without taking it, and "second" taking it, with nothing
  // recorded after that.
  run_pending_scripts(game, test::recording_chain());
  EXPECT_EQ(seen(), (std::vector<Seen>{{plain, PLAIN, 1, "first"}, {plain, PLAIN, 1, "second"}}));
  EXPECT_TRUE(queue_and_lists_empty(game));
}

TEST_F(PumpTest, RootAndInlineSpriteEventsNeverReachTheChain) {
  GameState game = pump_game();
  const InstanceId inline_sprite = test::place(game, 0, 1, INLINE);
  // Events for the root, at any frame, and for an inline sprite are consumed by the pass without
  // any handler seeing them.
  game.display_list.script_queue.push_back({game.display_list.root, 1});
  game.display_list.script_queue.push_back({game.display_list.root, 40});
  game.display_list.script_queue.push_back({inline_sprite, 7});
  run_pending_scripts(game, test::recording_chain());
  EXPECT_TRUE(seen().empty());
  EXPECT_TRUE(queue_and_lists_empty(game));
}

TEST_F(PumpTest, EventsRunInQueueOrderAndOnesForRemovedInstancesAreDropped) {
  GameState game = pump_game();
  const InstanceId a = test::place(game, 0, 1, PLAIN);
  const InstanceId b = test::place(game, 0, 2, PLAIN);
  game.display_list.script_queue.push_back({a, 2});
  game.display_list.script_queue.push_back({b, 2});
  // a's first event removes b (and its queued events with it) and queues one more for a.
  test::script_recorder().on_event = [](GameState& s, InstanceId id, uint16_t, uint16_t frame) {
    // Acts only on a frame-1 event of instance 1 while at least three slots exist; the literals 1
    // and 2 stand for a and b. Trace: the queue holds a1, b1, a2, b2. a1 removes b and queues a9,
    // so b1 and b2 are dropped, and a2 then a9 run.
    if (frame != 1 || s.display_list.slots.size() < 3 || id != 1) return;
    remove_instance(s.display_list, 2);
    s.display_list.script_queue.push_back({id, 9});
  };
  run_pending_scripts(game, test::declining_chain());
  std::vector<std::pair<InstanceId, uint16_t>> order;
  for (const Seen& event : seen()) order.emplace_back(event.instance, event.frame);
  EXPECT_EQ(order, (std::vector<std::pair<InstanceId, uint16_t>>{{a, 1}, {a, 2}, {a, 9}}));
  EXPECT_TRUE(queue_and_lists_empty(game));
}

TEST_F(PumpTest, APausableSpriteCreatedDuringThePauseIsBornPausedBeforeItsFirstScript) {
  GameState game = pump_game();
  const InstanceId older = test::place(game, 0, 1, PAUSABLE);
  // This first pass sets up older while no pause is held.
  run_pending_scripts(game);
  game.clip_runtime.paused = true;
  const InstanceId newer = test::place(game, 0, 2, PAUSABLE);
  // A static is used because the hook is a captureless lambda. It is reset by hand since a static
  // keeps its value between runs of the test.
  static bool paused_at_first_script = false;
  paused_at_first_script = false;
  test::script_recorder().on_event = [](GameState& s, InstanceId id, uint16_t, uint16_t frame) {
    const auto state = s.clip_runtime.pause_states.find(id);
    if (frame == 1 && state != s.clip_runtime.pause_states.end())
      paused_at_first_script = state->second.paused;
  };
  run_pending_scripts(game, test::declining_chain());
  EXPECT_TRUE(paused_at_first_script);
  // The sprite set up later is listed first. Only the newcomer was born paused; older stays
  // unpaused.
  EXPECT_EQ(game.clip_runtime.pausable, (std::vector<InstanceId>{newer, older}));
  EXPECT_FALSE(game.clip_runtime.pause_states[older].paused);
  EXPECT_TRUE(slot(game, newer).playing);  // the set-up itself does not stop it

  // Halted by its script, play() cannot start it while the pause holds it.
  occupied_slot(game.display_list.slots, newer)->playing = false;
  // With playing cleared as a script's stop would do, play_instance leaves the sprite halted
  // because its pause state still holds it.
  play_instance(game, newer);
  EXPECT_FALSE(slot(game, newer).playing);
}

TEST_F(PumpTest, ASpriteCreatedByAScriptIsSetUpBeforeItsOwnFrameOneScript) {
  GameState game = pump_game();
  const InstanceId plain = test::place(game, 0, 1, PLAIN);
  test::script_recorder().on_event = [](GameState& s, InstanceId id, uint16_t character_id,
                                        uint16_t frame) {
    // A PAUSABLE child placed from inside a script has its frame-1 event run later in the same
    // pass, and by then its pause state must already exist.
    if (character_id == PLAIN && frame == 1) test::place(s, id, 5, PAUSABLE);
    if (character_id == PAUSABLE) {
      EXPECT_TRUE(s.clip_runtime.pause_states.contains(id));
    }
  };
  run_pending_scripts(game, test::declining_chain());
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].instance, plain);
  EXPECT_EQ(seen()[1].character_id, PAUSABLE);
}

TEST_F(PumpTest, FieldCharactersAreParkedHiddenWithTheirExtent) {
  GameState game = pump_game();
  const InstanceId chara = test::place(game, 0, 1, PARKED);
  game.chara.clip_states[chara].passed = true;  // left over from nothing, but must be reset
  // One pass parks the character. Its x extent comes from the SHAPE placed at depth 1, and passed
  // is reset even though it was set beforehand.
  run_pending_scripts(game);
  const Instance& parked = slot(game, chara);
  EXPECT_EQ(parked.matrix.tx, 5000.0f);
  EXPECT_EQ(parked.matrix.ty, 0.0f);
  EXPECT_FALSE(parked.visible);
  EXPECT_TRUE(parked.script_transform);
  const ClipState& state = game.chara.clip_states.at(chara);
  EXPECT_TRUE(state.collidable);
  EXPECT_FALSE(state.passed);
  EXPECT_EQ(state.local_xmin, -4.0);
  EXPECT_EQ(state.local_xmax, 6.0);
  // Being pausable, the parked character is the only entry in the pausable list.
  EXPECT_EQ(game.clip_runtime.pausable, (std::vector<InstanceId>{chara}));
}

TEST_F(PumpTest, MarkersStopHideAndRememberTheirParentsPlace) {
  GameState game = pump_game();
  const InstanceId holder = test::place(game, 0, 1, HOLDER);
  Instance* holder_slot = occupied_slot(game.display_list.slots, holder);
  // The holder's place is set before the pass that sets up the marker inside it.
  holder_slot->matrix.tx = 120;
  holder_slot->matrix.ty = 100;
  run_pending_scripts(game);
  const std::vector<InstanceId> in_holder = child_indices(game.display_list.slots, holder);
  ASSERT_EQ(in_holder.size(), 1u);
  const InstanceId marker = in_holder[0];
  const std::optional<InstanceId> arrow = find_child(game.display_list.slots, marker, "arrow_mc");
  ASSERT_TRUE(arrow);
  EXPECT_FALSE(slot(game, marker).visible);
  EXPECT_FALSE(slot(game, marker).playing);
  EXPECT_FALSE(slot(game, *arrow).playing);
  EXPECT_EQ(game.chara.marker_positions.at(marker), (std::pair<double, double>{120, 270}));
  // Markers are stopped and hidden but, unlike PARKED, never enter the pausable list.
  EXPECT_TRUE(game.clip_runtime.pausable.empty());
}

TEST_F(PumpTest, TheRemovedInstancesArePurgedAfterTheEventsOfThePass) {
  GameState game = pump_game();
  const InstanceId gone = test::place(game, 0, 1, PAUSABLE);
  const InstanceId kept = test::place(game, 0, 2, PLAIN);
  run_pending_scripts(game);
  game.clip_runtime.pausable.push_back(gone);  // a second occurrence goes as well
  const auto keep = [](GameState&, InstanceId) { return false; };
  game.clip_runtime.enter_frame_handlers.emplace(gone, keep);
  game.clip_runtime.mouse_down_handlers.emplace(gone, keep);
  game.clip_runtime.mouse_up_handlers.emplace(gone, keep);
  game.clip_runtime.instance_closures.emplace(gone, keep);
  // operator[] default-inserts an entry, so this bare lookup registers gone in the table.
  game.clip_runtime.mouse_slots[gone];
  game.clip_runtime.mouse_enabled.insert(gone);
  game.clip_runtime.disabled.insert(gone);
  game.clip_runtime.arrow_cursor.insert(gone);
  game.sound.sound_clips.insert(gone);
  // This lookup default-inserts a clip state for gone.
  game.chara.clip_states[gone];
  game.chara.marker_positions[gone] = {1, 2};
  set_variable(game, gone, "score", "5");
  // Both instances get a variable, and only kept's may survive the purge.
  set_variable(game, kept, "score", "7");
  // The current task belongs to gone, so the purge must clear it.
  game.clip_runtime.current_task = CurrentTask{gone, keep};

  remove_instance(game.display_list, gone);
  // One event for kept gives the pass something to run while gone's removal is still pending.
  game.display_list.script_queue.push_back({kept, 2});
  static bool tables_kept_during_events = false;
  tables_kept_during_events = false;
  test::script_recorder().on_event = [](GameState& s, InstanceId, uint16_t, uint16_t) {
    // Here 1 is gone's id. During the events, its handler and the pause state from the first pass
    // must still be in place.
    tables_kept_during_events =
        s.clip_runtime.enter_frame_handlers.contains(1) && s.clip_runtime.pause_states.contains(1);
  };
  run_pending_scripts(game, test::declining_chain());
  // The flag shows that the purge waits until the pass's events have run.
  EXPECT_TRUE(tables_kept_during_events);

  // Both occurrences of gone leave the pausable list, and every table checked below held only
  // gone.
  EXPECT_TRUE(game.clip_runtime.pausable.empty());
  EXPECT_FALSE(game.clip_runtime.pause_states.contains(gone));
  EXPECT_TRUE(game.clip_runtime.enter_frame_handlers.empty());
  EXPECT_TRUE(game.clip_runtime.mouse_down_handlers.empty());
  EXPECT_TRUE(game.clip_runtime.mouse_up_handlers.empty());
  EXPECT_TRUE(game.clip_runtime.instance_closures.empty());
  EXPECT_TRUE(game.clip_runtime.mouse_slots.empty());
  EXPECT_TRUE(game.clip_runtime.mouse_enabled.empty());
  EXPECT_TRUE(game.clip_runtime.disabled.empty());
  EXPECT_TRUE(game.clip_runtime.arrow_cursor.empty());
  EXPECT_TRUE(game.sound.sound_clips.empty());
  EXPECT_TRUE(game.chara.clip_states.empty());
  EXPECT_TRUE(game.chara.marker_positions.empty());
  EXPECT_FALSE(game.clip_runtime.current_task);
  ASSERT_EQ(game.clip_runtime.variables.size(), 1u);
  EXPECT_EQ(game.clip_runtime.variables.begin()->first.instance, kept);
  EXPECT_TRUE(queue_and_lists_empty(game));
}

TEST_F(PumpTest, ACurrentTaskOfAnotherInstanceSurvivesThePurge) {
  GameState game = pump_game();
  const InstanceId gone = test::place(game, 0, 1, PLAIN);
  const InstanceId kept = test::place(game, 0, 2, PLAIN);
  // The task names kept, and only gone is removed, so the task stays.
  game.clip_runtime.current_task = CurrentTask{kept, [](GameState&, InstanceId) { return false; }};
  remove_instance(game.display_list, gone);
  run_pending_scripts(game);
  ASSERT_TRUE(game.clip_runtime.current_task);
  EXPECT_EQ(game.clip_runtime.current_task->instance, kept);
}

TEST_F(PumpTest, FrameSoundsAreTakenFromTheQueue) {
  // A playing audio output is needed so that a mixer exists to take the voice.
  GameState game = test::game_state(pump_movie(), test::playing_audio_output());
  const InstanceId plain = test::place(game, 0, 1, PLAIN);
  game.display_list.sound_queue.push_back({plain, SoundStart{BEEP, {}}});
  run_pending_scripts(game);
  EXPECT_TRUE(game.display_list.sound_queue.empty());
  // This is a reference, so the check after the second pass reads the mixer's current voices.
  const std::vector<Voice>& voices = game.audio.mixer->voices;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].sound_id, BEEP);
  EXPECT_EQ(voices[0].owner, plain);
  // Taken, so the next pass has nothing left to start.
  run_pending_scripts(game);
  EXPECT_EQ(voices.size(), 1u);
}

// The edit text directly in the box, and the one inside the box's button.
std::pair<InstanceId, InstanceId> text_box_texts(const GameState& game, InstanceId box) {
  // The first child is the TEXT at depth 1 and the second is the BUTTON at depth 2. The button's
  // one part is the text its record shows.
  const std::vector<InstanceId> children = child_indices(game.display_list.slots, box);
  EXPECT_EQ(children.size(), 2u);
  const std::vector<InstanceId> parts = child_indices(game.display_list.slots, children.at(1));
  EXPECT_EQ(parts.size(), 1u);
  return {children.at(0), parts.at(0)};
}

const std::string& shown(const GameState& game, InstanceId text) {
  // std::get throws if the instance is not an edit text.
  return std::get<EditTextInstance>(slot(game, text).kind).current_text;
}

TEST_F(PumpTest, TextVariablesShowInTheBoundEditTextsAlsoThroughAButton) {
  GameState game = pump_game();
  const InstanceId box = test::place(game, 0, 1, TEXT_BOX);
  const InstanceId other_box = test::place(game, 0, 2, TEXT_BOX);
  run_pending_scripts(game);
  const auto [direct, in_button] = text_box_texts(game, box);
  const auto [other_direct, other_in_button] = text_box_texts(game, other_box);
  EXPECT_EQ(shown(game, direct), "0");

  set_variable(game, box, "score", "120");
  // The variables are set on the box, which owns the texts. "lives" matches no bound text, so it
  // changes nothing shown.
  set_variable(game, box, "lives", "3");
  run_pending_scripts(game);
  EXPECT_EQ(shown(game, direct), "120");
  EXPECT_EQ(shown(game, in_button), "120");
  EXPECT_EQ(shown(game, other_direct), "0");  // its owner has no such variable
  EXPECT_EQ(shown(game, other_in_button), "0");
}

TEST_F(PumpTest, WithoutVariablesNoEditTextChanges) {
  GameState game = pump_game();
  const InstanceId box = test::place(game, 0, 1, TEXT_BOX);
  run_pending_scripts(game);
  const auto [direct, in_button] = text_box_texts(game, box);
  // The shown text is overwritten as typing would; a pass with no variables set must not restore
  // "0".
  std::get<EditTextInstance>(occupied_slot(game.display_list.slots, direct)->kind).current_text =
      "typed";
  run_pending_scripts(game);
  EXPECT_EQ(shown(game, direct), "typed");
}

TEST_F(PumpTest, StopInstanceMarksPausableSpritesAndKeepsTheFrame) {
  GameState game = pump_game();
  const InstanceId pausable = test::place(game, 0, 1, PAUSABLE);
  const InstanceId plain = test::place(game, 0, 2, PLAIN);
  const InstanceId shape = test::place(game, 0, 3, SHAPE);
  run_pending_scripts(game);
  // Moving to frame 2 first shows that stop keeps the frame.
  goto_frame(game.display_list, pausable, 2);
  stop_instance(game, pausable);
  stop_instance(game, plain);
  stop_instance(game, shape);
  stop_instance(game, 999);  // past the slab: nothing
  EXPECT_TRUE(game.clip_runtime.pause_states.at(pausable).stopped);
  EXPECT_FALSE(slot(game, pausable).playing);
  EXPECT_EQ(slot(game, pausable).current_frame, 2);
  EXPECT_FALSE(slot(game, plain).playing);
  EXPECT_FALSE(game.clip_runtime.pause_states.contains(plain));
  EXPECT_TRUE(slot(game, shape).playing);  // not a sprite
}

TEST_F(PumpTest, ATickAdvancesTimelinesRunsClosuresAndThenThePump) {
  GameState game = pump_game();
  const InstanceId plain = test::place(game, 0, 1, PLAIN);
  const InstanceId pausable = test::place(game, 0, 2, PAUSABLE);
  const InstanceId late = test::place(game, 0, 3, PLAIN);
  run_pending_scripts(game);
  seen().clear();

  static std::vector<InstanceId> ran;
  ran.clear();
  // record notes each id it runs for and declines by returning false.
  const auto record = [](GameState& s, InstanceId id) {
    ran.push_back(id);
    // Installed during the step for an id not in the snapshot: runs from the next tick.
    if (id == 1)
      s.clip_runtime.enter_frame_handlers.emplace(3, [](GameState&, InstanceId i) {
        ran.push_back(i);
        return false;
      });
    return false;
  };
  game.clip_runtime.enter_frame_handlers.emplace(plain, record);
  game.clip_runtime.enter_frame_handlers.emplace(pausable, record);
  stop_instance(game, pausable);  // a script's stop does not silence the closure

  // Trace: plain and late advance to frame 2 and queue their frame-2 scripts, while the stopped
  // pausable stays put and queues none. The closures of plain and pausable then run; late's
  // closure, installed during the step, waits. Last, the pump runs the two queued scripts.
  tick_frame(game, test::declining_chain());
  EXPECT_EQ(slot(game, plain).current_frame, 2);
  EXPECT_EQ(ran, (std::vector<InstanceId>{plain, pausable}));
  EXPECT_EQ(seen(), (std::vector<Seen>{{plain, PLAIN, 2, "first"}, {late, PLAIN, 2, "first"}}));
  EXPECT_TRUE(queue_and_lists_empty(game));

  ran.clear();
  pause_timelines(game);
  tick_frame(game, test::declining_chain());
  // While timelines are paused, the pausable sprite's closure is skipped. late's closure,
  // installed on the last tick, now runs.
  EXPECT_EQ(ran, (std::vector<InstanceId>{plain, late}));
  resume_timelines(game);
  ran.clear();
  tick_frame(game, test::declining_chain());
  // After resuming, all three closures run in id order.
  EXPECT_EQ(ran, (std::vector<InstanceId>{plain, pausable, late}));
}

TEST_F(PumpTest, EventsQueuedByATicksClosuresRunInThatTicksPass) {
  GameState game = pump_game();
  const InstanceId keeper = test::place(game, 0, 1, PLAIN);
  const InstanceId doomed = test::place(game, 0, 2, PLAIN);
  run_pending_scripts(game);
  seen().clear();
  // The closure runs after the step queued both instances' frame-2 events: it queues one more
  // for its own instance and removes the other, whose queued event is then dropped.
  game.clip_runtime.enter_frame_handlers.emplace(keeper, [](GameState& s, InstanceId id) {
    s.display_list.script_queue.push_back({id, 9});
    // id + 1 is doomed, placed right after keeper.
    remove_instance(s.display_list, id + 1);
    return true;
  });
  tick_frame(game, test::declining_chain());
  std::vector<std::pair<InstanceId, uint16_t>> order;
  for (const Seen& event : seen()) order.emplace_back(event.instance, event.frame);
  // doomed's frame-2 event was queued by the step before the closure removed it, yet it never
  // runs. keeper's frame-9 event runs in the same tick.
  EXPECT_EQ(order, (std::vector<std::pair<InstanceId, uint16_t>>{{keeper, 2}, {keeper, 9}}));
  EXPECT_EQ(occupied_slot(game.display_list.slots, doomed), nullptr);
  EXPECT_TRUE(queue_and_lists_empty(game));
}

}  // namespace
}  // namespace velmora
