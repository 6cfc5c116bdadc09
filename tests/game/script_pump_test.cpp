#include "game/script_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display_list.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "main/stage.h"
#include "support/movie_fixture.h"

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

std::shared_ptr<const Movie> pump_movie() {
  Movie movie;
  movie.frame_rate = 30;
  movie.main_timeline.frames.push_back(test::frame());
  movie.characters.emplace(PAUSABLE, test::empty_sprite(2));
  movie.characters.emplace(PARKED, test::sprite({test::frame({test::place(1, SHAPE)})}));
  movie.characters.emplace(
      MARKER, test::sprite({test::frame({test::named(test::place(1, ARROW), "arrow_mc")}), {}}));
  movie.characters.emplace(INLINE, test::empty_sprite(1));
  movie.characters.emplace(PLAIN, test::empty_sprite(2));
  movie.characters.emplace(HOLDER, test::sprite({test::frame({test::place(1, MARKER)})}));
  movie.characters.emplace(ARROW, test::empty_sprite(2));
  movie.characters.emplace(SHAPE, test::filled_shape({{test::square(-4, 2, 6, 12)}}));
  EditText text;
  text.variable_name = "score";
  text.initial_text = "0";
  movie.characters.emplace(TEXT, text);
  movie.characters.emplace(BUTTON, test::button({test::button_record(TEXT, 1, 0x1)}));
  movie.characters.emplace(
      TEXT_BOX, test::sprite({test::frame({test::place(1, TEXT), test::place(2, BUTTON)})}));
  return test::share(std::move(movie));
}

Stage pump_stage() {
  return new_stage(pump_movie(), SettingsStore{});
}

InstanceId place(Stage& stage, int32_t depth, uint16_t character_id, InstanceId parent = 0) {
  return place_at_depth(stage.display_list, parent, depth, character_id, "");
}

const Instance& slot(const Stage& stage, InstanceId id) {
  const Instance* instance = occupied_slot(stage.display_list.slots, id);
  EXPECT_NE(instance, nullptr) << "slot " << id;
  static const Instance vacant;
  return instance ? *instance : vacant;
}

// What the recording handlers saw, one line per call; handlers are plain functions.
struct Seen {
  InstanceId instance = 0;
  uint16_t character_id = 0;
  uint16_t frame = 0;
  std::string handler;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;
// A hook the first handler runs before recording, to let a test act from inside the pump.
void (*on_event)(Stage&, InstanceId, uint16_t, uint16_t) = nullptr;

bool first_declines(Stage& stage, InstanceId id, uint16_t character_id, uint16_t frame) {
  if (on_event) on_event(stage, id, character_id, frame);
  seen.push_back({id, character_id, frame, "first"});
  return false;
}
bool second_takes(Stage&, InstanceId id, uint16_t character_id, uint16_t frame) {
  seen.push_back({id, character_id, frame, "second"});
  return true;
}
bool third_never(Stage&, InstanceId id, uint16_t character_id, uint16_t frame) {
  seen.push_back({id, character_id, frame, "third"});
  return true;
}
constexpr FrameScriptHandler CHAIN[] = {first_declines, second_takes, third_never};

struct PumpTest : ::testing::Test {
  void SetUp() override {
    seen.clear();
    on_event = nullptr;
  }
  void TearDown() override { on_event = nullptr; }
};

bool queue_and_lists_empty(const Stage& stage) {
  const DisplayList& list = stage.display_list;
  return list.script_queue.empty() && list.sound_queue.empty() && list.created.empty() &&
         list.removed.empty();
}

TEST_F(PumpTest, TheChainStopsAtTheFirstHandlerThatTakesTheEvent) {
  Stage stage = pump_stage();
  const InstanceId plain = place(stage, 1, PLAIN);
  run_pending_scripts(stage, CHAIN);
  EXPECT_EQ(seen, (std::vector<Seen>{{plain, PLAIN, 1, "first"}, {plain, PLAIN, 1, "second"}}));
  EXPECT_TRUE(queue_and_lists_empty(stage));
}

TEST_F(PumpTest, RootAndInlineSpriteEventsNeverReachTheChain) {
  Stage stage = pump_stage();
  const InstanceId inline_sprite = place(stage, 1, INLINE);
  stage.display_list.script_queue.push_back({stage.display_list.root, 1});
  stage.display_list.script_queue.push_back({stage.display_list.root, 40});
  stage.display_list.script_queue.push_back({inline_sprite, 7});
  run_pending_scripts(stage, CHAIN);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(queue_and_lists_empty(stage));
}

TEST_F(PumpTest, EventsRunInQueueOrderAndOnesForRemovedInstancesAreDropped) {
  Stage stage = pump_stage();
  const InstanceId a = place(stage, 1, PLAIN);
  const InstanceId b = place(stage, 2, PLAIN);
  stage.display_list.script_queue.push_back({a, 2});
  stage.display_list.script_queue.push_back({b, 2});
  // a's first event removes b (and its queued events with it) and queues one more for a.
  on_event = [](Stage& s, InstanceId id, uint16_t, uint16_t frame) {
    if (frame != 1 || s.display_list.slots.size() < 3 || id != 1) return;
    remove_instance(s.display_list, 2);
    s.display_list.script_queue.push_back({id, 9});
  };
  run_pending_scripts(stage, std::span(CHAIN, 1));
  std::vector<std::pair<InstanceId, uint16_t>> order;
  for (const Seen& event : seen) order.emplace_back(event.instance, event.frame);
  EXPECT_EQ(order, (std::vector<std::pair<InstanceId, uint16_t>>{{a, 1}, {a, 2}, {a, 9}}));
  EXPECT_TRUE(queue_and_lists_empty(stage));
}

TEST_F(PumpTest, APausableSpriteCreatedDuringThePauseIsBornPausedBeforeItsFirstScript) {
  Stage stage = pump_stage();
  const InstanceId older = place(stage, 1, PAUSABLE);
  run_pending_scripts(stage);
  stage.paused = true;
  const InstanceId newer = place(stage, 2, PAUSABLE);
  static bool paused_at_first_script = false;
  paused_at_first_script = false;
  on_event = [](Stage& s, InstanceId id, uint16_t, uint16_t frame) {
    const auto state = s.pause_states.find(id);
    if (frame == 1 && state != s.pause_states.end()) paused_at_first_script = state->second.paused;
  };
  run_pending_scripts(stage, std::span(CHAIN, 1));
  EXPECT_TRUE(paused_at_first_script);
  EXPECT_EQ(stage.pausable, (std::vector<InstanceId>{newer, older}));
  EXPECT_FALSE(stage.pause_states[older].paused);
  EXPECT_TRUE(slot(stage, newer).playing);  // the set-up itself does not stop it

  // Halted by its script, play() cannot start it while the pause holds it.
  occupied_slot(stage.display_list.slots, newer)->playing = false;
  play_instance(stage, newer);
  EXPECT_FALSE(slot(stage, newer).playing);
}

TEST_F(PumpTest, ASpriteCreatedByAScriptIsSetUpBeforeItsOwnFrameOneScript) {
  Stage stage = pump_stage();
  const InstanceId plain = place(stage, 1, PLAIN);
  on_event = [](Stage& s, InstanceId id, uint16_t character_id, uint16_t frame) {
    if (character_id == PLAIN && frame == 1) place(s, 5, PAUSABLE, id);
    if (character_id == PAUSABLE) {
      EXPECT_TRUE(s.pause_states.contains(id));
    }
  };
  run_pending_scripts(stage, std::span(CHAIN, 1));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].instance, plain);
  EXPECT_EQ(seen[1].character_id, PAUSABLE);
}

TEST_F(PumpTest, FieldCharactersAreParkedHiddenWithTheirExtent) {
  Stage stage = pump_stage();
  const InstanceId chara = place(stage, 1, PARKED);
  stage.clip_states[chara].passed = true;  // left over from nothing, but must be reset
  run_pending_scripts(stage);
  const Instance& parked = slot(stage, chara);
  EXPECT_EQ(parked.matrix.tx, 5000.0f);
  EXPECT_EQ(parked.matrix.ty, 0.0f);
  EXPECT_FALSE(parked.visible);
  EXPECT_TRUE(parked.script_transform);
  const ClipState& state = stage.clip_states.at(chara);
  EXPECT_TRUE(state.collidable);
  EXPECT_FALSE(state.passed);
  EXPECT_EQ(state.local_xmin, -4.0);
  EXPECT_EQ(state.local_xmax, 6.0);
  EXPECT_EQ(stage.pausable, (std::vector<InstanceId>{chara}));
}

TEST_F(PumpTest, MarkersStopHideAndRememberTheirParentsPlace) {
  Stage stage = pump_stage();
  const InstanceId holder = place(stage, 1, HOLDER);
  Instance* holder_slot = occupied_slot(stage.display_list.slots, holder);
  holder_slot->matrix.tx = 120;
  holder_slot->matrix.ty = 100;
  run_pending_scripts(stage);
  const std::vector<InstanceId> in_holder = child_indices(stage.display_list.slots, holder);
  ASSERT_EQ(in_holder.size(), 1u);
  const InstanceId marker = in_holder[0];
  const std::optional<InstanceId> arrow = find_child(stage.display_list.slots, marker, "arrow_mc");
  ASSERT_TRUE(arrow);
  EXPECT_FALSE(slot(stage, marker).visible);
  EXPECT_FALSE(slot(stage, marker).playing);
  EXPECT_FALSE(slot(stage, *arrow).playing);
  EXPECT_EQ(stage.marker_positions.at(marker), (std::pair<double, double>{120, 270}));
  EXPECT_TRUE(stage.pausable.empty());
}

TEST_F(PumpTest, TheRemovedInstancesArePurgedAfterTheEventsOfThePass) {
  Stage stage = pump_stage();
  const InstanceId gone = place(stage, 1, PAUSABLE);
  const InstanceId kept = place(stage, 2, PLAIN);
  run_pending_scripts(stage);
  stage.pausable.push_back(gone);  // a second occurrence goes as well
  const auto keep = [](Stage&, InstanceId) { return false; };
  stage.enter_frame_handlers.emplace(gone, keep);
  stage.mouse_down_handlers.emplace(gone, keep);
  stage.mouse_up_handlers.emplace(gone, keep);
  stage.instance_closures.emplace(gone, keep);
  stage.mouse_slots[gone];
  stage.mouse_enabled.insert(gone);
  stage.disabled.insert(gone);
  stage.arrow_cursor.insert(gone);
  stage.sound_clips.insert(gone);
  stage.clip_states[gone];
  stage.marker_positions[gone] = {1, 2};
  set_variable(stage, gone, "score", "5");
  set_variable(stage, kept, "score", "7");
  stage.current_task = CurrentTask{gone, keep};

  remove_instance(stage.display_list, gone);
  stage.display_list.script_queue.push_back({kept, 2});
  static bool tables_kept_during_events = false;
  tables_kept_during_events = false;
  on_event = [](Stage& s, InstanceId, uint16_t, uint16_t) {
    tables_kept_during_events = s.enter_frame_handlers.contains(1) && s.pause_states.contains(1);
  };
  run_pending_scripts(stage, std::span(CHAIN, 1));
  EXPECT_TRUE(tables_kept_during_events);

  EXPECT_TRUE(stage.pausable.empty());
  EXPECT_FALSE(stage.pause_states.contains(gone));
  EXPECT_TRUE(stage.enter_frame_handlers.empty());
  EXPECT_TRUE(stage.mouse_down_handlers.empty());
  EXPECT_TRUE(stage.mouse_up_handlers.empty());
  EXPECT_TRUE(stage.instance_closures.empty());
  EXPECT_TRUE(stage.mouse_slots.empty());
  EXPECT_TRUE(stage.mouse_enabled.empty());
  EXPECT_TRUE(stage.disabled.empty());
  EXPECT_TRUE(stage.arrow_cursor.empty());
  EXPECT_TRUE(stage.sound_clips.empty());
  EXPECT_TRUE(stage.clip_states.empty());
  EXPECT_TRUE(stage.marker_positions.empty());
  EXPECT_FALSE(stage.current_task);
  ASSERT_EQ(stage.variables.size(), 1u);
  EXPECT_EQ(stage.variables.begin()->first.instance, kept);
  EXPECT_TRUE(queue_and_lists_empty(stage));
}

TEST_F(PumpTest, ACurrentTaskOfAnotherInstanceSurvivesThePurge) {
  Stage stage = pump_stage();
  const InstanceId gone = place(stage, 1, PLAIN);
  const InstanceId kept = place(stage, 2, PLAIN);
  stage.current_task = CurrentTask{kept, [](Stage&, InstanceId) { return false; }};
  remove_instance(stage.display_list, gone);
  run_pending_scripts(stage);
  ASSERT_TRUE(stage.current_task);
  EXPECT_EQ(stage.current_task->instance, kept);
}

TEST_F(PumpTest, FrameSoundsAreTakenFromTheQueue) {
  Stage stage = pump_stage();
  stage.display_list.sound_queue.push_back({stage.display_list.root, SoundStart{}});
  run_pending_scripts(stage);
  EXPECT_TRUE(stage.display_list.sound_queue.empty());
}

// The edit text directly in the box, and the one inside the box's button.
std::pair<InstanceId, InstanceId> text_box_texts(const Stage& stage, InstanceId box) {
  const std::vector<InstanceId> children = child_indices(stage.display_list.slots, box);
  EXPECT_EQ(children.size(), 2u);
  const std::vector<InstanceId> parts = child_indices(stage.display_list.slots, children.at(1));
  EXPECT_EQ(parts.size(), 1u);
  return {children.at(0), parts.at(0)};
}

const std::string& shown(const Stage& stage, InstanceId text) {
  return std::get<EditTextInstance>(slot(stage, text).kind).current_text;
}

TEST_F(PumpTest, TextVariablesShowInTheBoundEditTextsAlsoThroughAButton) {
  Stage stage = pump_stage();
  const InstanceId box = place(stage, 1, TEXT_BOX);
  const InstanceId other_box = place(stage, 2, TEXT_BOX);
  run_pending_scripts(stage);
  const auto [direct, in_button] = text_box_texts(stage, box);
  const auto [other_direct, other_in_button] = text_box_texts(stage, other_box);
  EXPECT_EQ(shown(stage, direct), "0");

  set_variable(stage, box, "score", "120");
  set_variable(stage, box, "lives", "3");
  run_pending_scripts(stage);
  EXPECT_EQ(shown(stage, direct), "120");
  EXPECT_EQ(shown(stage, in_button), "120");
  EXPECT_EQ(shown(stage, other_direct), "0");  // its owner has no such variable
  EXPECT_EQ(shown(stage, other_in_button), "0");
}

TEST_F(PumpTest, WithoutVariablesNoEditTextChanges) {
  Stage stage = pump_stage();
  const InstanceId box = place(stage, 1, TEXT_BOX);
  run_pending_scripts(stage);
  const auto [direct, in_button] = text_box_texts(stage, box);
  std::get<EditTextInstance>(occupied_slot(stage.display_list.slots, direct)->kind).current_text =
      "typed";
  run_pending_scripts(stage);
  EXPECT_EQ(shown(stage, direct), "typed");
}

TEST_F(PumpTest, StopInstanceMarksPausableSpritesAndKeepsTheFrame) {
  Stage stage = pump_stage();
  const InstanceId pausable = place(stage, 1, PAUSABLE);
  const InstanceId plain = place(stage, 2, PLAIN);
  const InstanceId shape = place(stage, 3, SHAPE);
  run_pending_scripts(stage);
  goto_frame(stage.display_list, pausable, 2);
  stop_instance(stage, pausable);
  stop_instance(stage, plain);
  stop_instance(stage, shape);
  stop_instance(stage, 999);  // past the slab: nothing
  EXPECT_TRUE(stage.pause_states.at(pausable).stopped);
  EXPECT_FALSE(slot(stage, pausable).playing);
  EXPECT_EQ(slot(stage, pausable).current_frame, 2);
  EXPECT_FALSE(slot(stage, plain).playing);
  EXPECT_FALSE(stage.pause_states.contains(plain));
  EXPECT_TRUE(slot(stage, shape).playing);  // not a sprite
}

TEST_F(PumpTest, ATickAdvancesTimelinesRunsClosuresAndThenThePump) {
  Stage stage = pump_stage();
  const InstanceId plain = place(stage, 1, PLAIN);
  const InstanceId pausable = place(stage, 2, PAUSABLE);
  const InstanceId late = place(stage, 3, PLAIN);
  run_pending_scripts(stage);
  seen.clear();

  static std::vector<InstanceId> ran;
  ran.clear();
  const auto record = [](Stage& s, InstanceId id) {
    ran.push_back(id);
    // Installed during the step for an id not in the snapshot: runs from the next tick.
    if (id == 1)
      s.enter_frame_handlers.emplace(3, [](Stage&, InstanceId i) {
        ran.push_back(i);
        return false;
      });
    return false;
  };
  stage.enter_frame_handlers.emplace(plain, record);
  stage.enter_frame_handlers.emplace(pausable, record);
  stop_instance(stage, pausable);  // a script's stop does not silence the closure

  tick_frame(stage, std::span(CHAIN, 1));
  EXPECT_EQ(slot(stage, plain).current_frame, 2);
  EXPECT_EQ(ran, (std::vector<InstanceId>{plain, pausable}));
  EXPECT_EQ(seen, (std::vector<Seen>{{plain, PLAIN, 2, "first"}, {late, PLAIN, 2, "first"}}));
  EXPECT_TRUE(queue_and_lists_empty(stage));

  ran.clear();
  pause_timelines(stage);
  tick_frame(stage, std::span(CHAIN, 1));
  EXPECT_EQ(ran, (std::vector<InstanceId>{plain, late}));
  resume_timelines(stage);
  ran.clear();
  tick_frame(stage, std::span(CHAIN, 1));
  EXPECT_EQ(ran, (std::vector<InstanceId>{plain, pausable, late}));
}

}  // namespace
}  // namespace velmora
