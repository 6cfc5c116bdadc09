/*
 * Tests the pointer input layer against a small test movie of one square, a button that shows it,
 * an empty sprite and a sprite whose first frame places that sprite. pick_instance finds the
 * topmost mouse target under a point. pointer_moved, pointer_pressed and pointer_released drive
 * the buttons' frame states, the hovered, pressed and focused fields of game.pointer, the
 * rollover, rollout and release_away slots, the global mouse handlers and the action callback
 * given to a release. PointerGame places instances at a translation and logs each slot call, so a
 * test can compare the exact order of events. Tests move the pointer before pressing because the
 * press takes the target the move left hovered.
 */
#include "game/input/pointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display_list.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t BUTTON = 701;  // shows and hits the square in every state
constexpr uint16_t HOLDER = 702;  // an empty one-frame sprite
constexpr uint16_t ACTING = 703;  // frame 1 places HOLDER and stops in the pump

// Builds on test::game_movie. Placing ACTING queues its frame 1, which places HOLDER, so the
// script pump has work waiting until one of the input functions runs it.
Movie pointer_movie() {
  Movie movie = test::game_movie();
  add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  add_character(movie, BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
  add_character(movie, HOLDER, test::empty_sprite(1));
  add_character(movie, ACTING, test::sprite(movie, {test::frame({test::place(1, HOLDER)})}));
  return movie;
}

// One fresh game per test, with a log that every slot closure from watch appends to in the order
// the slots ran.
struct PointerGame {
  GameState game = test::game_state(pointer_movie());
  std::vector<std::string> log;

  // Parent 0 places at the root, as every top-level placement here does. The matrix is overwritten
  // with a pure translation, so the 0..10 square covers x..x+10 and y..y+10; for example place(2,
  // BUTTON, 10, 0) is hit at (15, 5) and a button at the origin is not.
  InstanceId place(int32_t depth, uint16_t character_id, float x = 0, float y = 0,
                   InstanceId parent = 0) {
    const InstanceId id = test::place(game, parent, depth, character_id);
    game.display_list.slots[id]->matrix = Matrix{1, 0, 0, 1, x, y};
    return id;
  }
  // For a button the frame is what the tests compare with BUTTON_UP, BUTTON_OVER and BUTTON_DOWN.
  uint16_t state(InstanceId id) const { return game.display_list.slots[id]->current_frame; }
  // Fills the three slots of id with closures that log "<name> over", "<name> out", "<name> away".
  void watch(InstanceId id, const std::string& name) {
    // mouse_slots_of creates the slots when they are missing, and having slots is what makes a
    // plain sprite a mouse target of its own.
    MouseSlots& slots = mouse_slots_of(game, id);
    slots.rollover = InstanceClosure([this, name](GameState&, InstanceId) {
      log.push_back(name + " over");
      return false;
    });
    slots.rollout = InstanceClosure([this, name](GameState&, InstanceId) {
      log.push_back(name + " out");
      return false;
    });
    slots.release_away = InstanceClosure([this, name](GameState&, InstanceId) {
      log.push_back(name + " away");
      return false;
    });
  }
};

// The actions the release ran, as (button character id, parent).
std::vector<std::pair<uint16_t, InstanceId>> actions;
// Passed to pointer_released as the runner of a button's action; it only records what would have
// run.
void record_action(GameState&, uint16_t character_id, InstanceId parent) {
  actions.emplace_back(character_id, parent);
}

class PointerTest : public ::testing::Test {
 protected:
  // actions is shared by every test in this file, so it must be emptied before each test or
  // earlier releases would leak into later checks.
  void SetUp() override { actions.clear(); }
  PointerGame s;
};

// Both buttons cover (5, 5), so the higher depth wins. Each block below disables, hides or masks
// the top button and then restores it, so every check starts from the same two buttons.
TEST_F(PointerTest, PickTakesTheTopmostTargetAndSkipsWhatCannotBePicked) {
  const InstanceId low = s.place(1, BUTTON);
  const InstanceId high = s.place(2, BUTTON);
  EXPECT_EQ(pick_instance(s.game, 0, 5, 5), high);
  // A point outside every square picks nothing.
  EXPECT_EQ(pick_instance(s.game, 0, 50, 50), std::nullopt);

  s.game.clip_runtime.disabled.insert(high);
  EXPECT_EQ(pick_instance(s.game, 0, 5, 5), low);  // a disabled button is looked through
  s.game.clip_runtime.disabled.clear();

  s.game.display_list.slots[high]->visible = false;
  EXPECT_EQ(pick_instance(s.game, 0, 5, 5), low);
  s.game.display_list.slots[high]->visible = true;

  s.game.display_list.slots[high]->clip_depth = 16384 + 5;  // a mask is never picked
  EXPECT_EQ(pick_instance(s.game, 0, 5, 5), low);
  s.game.display_list.slots[high]->clip_depth = 0;

  s.place(3, SQUARE);  // a plain shape on top is not a target and hides nothing
  // The shape at depth 3 lies above both buttons, yet the pick still returns the button at depth
  // 2.
  EXPECT_EQ(pick_instance(s.game, 0, 5, 5), high);
}

TEST_F(PointerTest, MouseEnabledSpriteIsOneTargetAndOtherSpritesAreSearched) {
  const InstanceId holder = s.place(1, HOLDER, 20, 0);
  const InstanceId inner = s.place(1, BUTTON, 0, 0, holder);
  EXPECT_EQ(pick_instance(s.game, 0, 25, 5), inner);

  s.game.clip_runtime.disabled.insert(
      holder);  // a disabled plain sprite still lets its buttons be picked
  EXPECT_EQ(pick_instance(s.game, 0, 25, 5), inner);
  s.game.clip_runtime.disabled.clear();

  mouse_slots_of(s.game, holder);  // the sprite becomes a target of its own
  EXPECT_EQ(pick_instance(s.game, 0, 25, 5), holder);
  // The holder has no drawing outside its child's square, so (5, 5) hits neither it nor anything
  // else.
  EXPECT_EQ(pick_instance(s.game, 0, 5, 5), std::nullopt);

  // A button at root depth 0 is placed under the holder's square, so once the holder is disabled
  // the pick falls through to it.
  const InstanceId under = s.place(0, BUTTON, 20, 0);
  s.game.clip_runtime.disabled.insert(
      holder);  // a disabled target hides neither itself nor what is under
  EXPECT_EQ(pick_instance(s.game, 0, 25, 5), under);
}

TEST_F(PointerTest, HoverRunsRolloverOnceAndRolloutOnLeaving) {
  const InstanceId a = s.place(1, BUTTON);
  s.watch(a, "a");
  pointer_moved(s.game, 5, 5);
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.game.pointer.hovered, a);
  // A second move inside the same button adds no second rollover to the log.
  pointer_moved(s.game, 6, 6);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over"}));
  pointer_moved(s.game, 50, 50);
  EXPECT_EQ(s.state(a), BUTTON_UP);
  EXPECT_EQ(s.game.pointer.hovered, std::nullopt);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a out"}));
  // The position follows the last move even when nothing is hovered.
  EXPECT_EQ(s.game.pointer.position, (Point{50, 50}));
}

// The squares touch at x 10, so (15, 5) lies only in b. The log shows a's rollout before b's
// rollover.
TEST_F(PointerTest, MovingFromOneButtonOntoAnotherLeavesTheFirstBeforeEnteringTheSecond) {
  const InstanceId a = s.place(1, BUTTON);
  const InstanceId b = s.place(2, BUTTON, 10, 0);
  s.watch(a, "a");
  s.watch(b, "b");
  pointer_moved(s.game, 5, 5);
  pointer_moved(s.game, 15, 5);
  EXPECT_EQ(s.state(a), BUTTON_UP);
  EXPECT_EQ(s.state(b), BUTTON_OVER);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a out", "b over"}));
}

// The button is nested in a holder so the recorded action has the holder as parent, not the root.
TEST_F(PointerTest, PressDragAndReleaseOverTheButtonRunsItsAction) {
  const InstanceId holder = s.place(1, HOLDER);
  const InstanceId a = s.place(1, BUTTON, 0, 0, holder);
  s.watch(a, "a");
  pointer_moved(s.game, 5, 5);
  pointer_pressed(s.game);
  EXPECT_EQ(s.state(a), BUTTON_DOWN);
  EXPECT_EQ(s.game.pointer.pressed, a);
  EXPECT_TRUE(s.game.pointer.mouse_down);

  // While the press is held, the pressed button shows OVER when the pointer is off it and DOWN
  // when the pointer is back on it.
  pointer_moved(s.game, 50, 50);  // dragged off
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.game.pointer.hovered, std::nullopt);
  pointer_moved(s.game, 5, 5);  // and back
  EXPECT_EQ(s.state(a), BUTTON_DOWN);
  EXPECT_EQ(s.game.pointer.hovered, a);

  // A release over the pressed button runs its action once, clears the press and leaves the button
  // highlighted as OVER.
  pointer_released(s.game, record_action);
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.game.pointer.pressed, std::nullopt);
  EXPECT_FALSE(s.game.pointer.mouse_down);
  EXPECT_EQ(actions, (std::vector<std::pair<uint16_t, InstanceId>>{{BUTTON, holder}}));
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over"}));  // a drag runs no slot
}

// Buttons a at the origin and b at (b_x, 0), both watched, and a press on a.
std::pair<InstanceId, InstanceId> press_a_beside_b(PointerGame& s, float b_x) {
  // a is at depth 1 and b at depth 2. With b_x 10 the squares touch; with b_x 20 there is a gap
  // between them.
  const InstanceId a = s.place(1, BUTTON);
  const InstanceId b = s.place(2, BUTTON, b_x, 0);
  s.watch(a, "a");
  s.watch(b, "b");
  pointer_moved(s.game, 5, 5);
  pointer_pressed(s.game);
  return {a, b};
}

TEST_F(PointerTest, DraggingFromNothingOntoAnotherButtonAndBackShowsOnlyThePressedOne) {
  const auto [a, b] = press_a_beside_b(s, 20);
  pointer_moved(s.game, 50, 50);  // off onto nothing
  ASSERT_EQ(s.game.pointer.hovered, std::nullopt);
  // While a holds the press, entering b makes it the hovered instance but leaves it at UP, and a
  // stays at OVER.
  pointer_moved(s.game, 25, 5);  // from nothing onto b
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.state(b), BUTTON_UP);
  EXPECT_EQ(s.game.pointer.hovered, b);
  pointer_moved(s.game, 5, 5);  // and back onto a
  EXPECT_EQ(s.state(a), BUTTON_DOWN);
  EXPECT_EQ(s.state(b), BUTTON_UP);
  EXPECT_EQ(s.game.pointer.hovered, a);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over"}));  // a drag runs no slot
}

TEST_F(PointerTest, ReleaseOverAnotherButtonRunsReleaseAwayAndNoAction) {
  const auto [a, b] = press_a_beside_b(s, 10);
  // Dragging straight from a onto b: a drops to OVER and b stays at UP.
  pointer_moved(s.game, 15, 5);
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.state(b), BUTTON_UP);
  pointer_released(s.game, record_action);
  EXPECT_EQ(s.state(a), BUTTON_UP);
  // The drag already made b hovered, so the re-hover does not highlight it.
  EXPECT_EQ(s.state(b), BUTTON_UP);
  EXPECT_EQ(s.game.pointer.hovered, b);
  EXPECT_TRUE(actions.empty());
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a away"}));

  // Moving away and back proves b was already hovered: leaving runs "b out" before the new "b
  // over".
  pointer_moved(s.game, 50, 50);
  pointer_moved(s.game, 15, 5);
  EXPECT_EQ(s.state(b), BUTTON_OVER);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a away", "b out", "b over"}));
}

// The sprite has slots and a button inside it. The sprite, not the button, takes the press; its
// frame is left alone and no action runs.
TEST_F(PointerTest, MouseEnabledSpriteIsPressedButGetsNoStateAndNoAction) {
  const InstanceId sprite = s.place(1, HOLDER);
  s.place(1, BUTTON, 0, 0, sprite);
  s.watch(sprite, "s");
  pointer_moved(s.game, 5, 5);
  pointer_pressed(s.game);
  EXPECT_EQ(s.game.pointer.pressed, sprite);
  const uint16_t frame = s.state(sprite);
  pointer_released(s.game, record_action);
  EXPECT_EQ(s.state(sprite), frame);
  EXPECT_TRUE(actions.empty());

  // A second press at the same spot, dragged off and then released, runs release_away and no
  // rollout.
  pointer_pressed(s.game);
  pointer_moved(s.game, 50, 50);
  pointer_released(s.game, record_action);
  EXPECT_EQ(s.log, (std::vector<std::string>{"s over", "s away"}));
}

TEST_F(PointerTest, EveryPressAndReleaseRunsTheMouseHandlersEvenOverNothing) {
  const InstanceId a = s.place(1, HOLDER);
  const InstanceId b = s.place(2, HOLDER);
  // The down and up handler tables are keyed by instance and run on every press and release
  // wherever the pointer is; the pointer here is over nothing.
  s.game.clip_runtime.mouse_down_handlers[b] = InstanceClosure([&](GameState& game, InstanceId id) {
    s.log.push_back("down " + std::to_string(id));
    // Installed during the loop for an id not yet listed: waits for the next press.
    game.clip_runtime.mouse_down_handlers[a] = InstanceClosure([&](GameState&, InstanceId id2) {
      s.log.push_back("late " + std::to_string(id2));
      return false;
    });
    return false;
  });
  s.game.clip_runtime.mouse_up_handlers[a] = InstanceClosure([&](GameState&, InstanceId id) {
    s.log.push_back("up " + std::to_string(id));
    return false;
  });
  pointer_moved(s.game, 50, 50);
  pointer_pressed(s.game);
  EXPECT_EQ(s.game.pointer.pressed, std::nullopt);
  pointer_released(s.game, record_action);
  pointer_pressed(s.game);
  const std::string ida = std::to_string(a);
  const std::string idb = std::to_string(b);
  // The first press runs only b's handler. The release runs a's up handler. The second press runs
  // both down handlers, a's before b's.
  EXPECT_EQ(s.log,
            (std::vector<std::string>{"down " + idb, "up " + ida, "late " + ida, "down " + idb}));
  EXPECT_TRUE(actions.empty());
}

// current_task is polled once by the press and once by the release. It sees mouse_down true on the
// first poll and false on the second, so each input updates mouse_down before polling.
TEST_F(PointerTest, PressAndReleasePollTheCurrentTask) {
  int polls = 0;
  s.game.clip_runtime.current_task =
      CurrentTask{0, InstanceClosure([&](GameState& game, InstanceId) {
                    ++polls;
                    EXPECT_EQ(game.pointer.mouse_down, polls == 2);
                    return false;
                  })};
  pointer_pressed(s.game);
  pointer_released(s.game);
  EXPECT_EQ(polls, 2);
}

TEST_F(PointerTest, ReleaseWithAPadFocusKeepsTheHover) {
  const InstanceId a = s.place(1, BUTTON);
  const InstanceId b = s.place(2, BUTTON, 10, 0);
  pointer_moved(s.game, 5, 5);
  // Both fields are set directly, as a pad would leave them, without any pointer move.
  s.game.pointer.focused = b;
  s.game.pointer.hovered = b;  // the pad moved the hover
  pointer_pressed(s.game);
  pointer_released(s.game, record_action);
  EXPECT_EQ(s.game.pointer.hovered, b);
  // Both buttons sit at the root, so the action's parent is 0.
  EXPECT_EQ(actions, (std::vector<std::pair<uint16_t, InstanceId>>{{BUTTON, 0}}));

  s.game.pointer.focused.reset();
  pointer_pressed(s.game);
  pointer_released(s.game, record_action);
  EXPECT_EQ(s.game.pointer.hovered, a);  // without a focus the pointer's place decides again
  EXPECT_EQ(s.state(a), BUTTON_OVER);
}

// Each input function must drain both script_queue and created before it returns, even when it
// hits no target.
TEST_F(PointerTest, EachInputFunctionRunsTheScriptPump) {
  // A sprite placed before the input has its first frame pending until the pump runs.
  const auto pending = [&] { return s.place(5, ACTING); };
  const std::vector<void (*)(GameState&)> inputs{
      [](GameState& game) { pointer_moved(game, 50, 50); },
      [](GameState& game) { pointer_pressed(game); },
      [](GameState& game) { pointer_released(game); },
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    // A new pending ACTING is placed before every input, so each input in turn starts with a
    // queued script.
    pending();
    ASSERT_FALSE(s.game.display_list.script_queue.empty()) << i;
    inputs[i](s.game);
    EXPECT_TRUE(s.game.display_list.script_queue.empty()) << i;
    EXPECT_TRUE(s.game.display_list.created.empty()) << i;
  }
}

}  // namespace
}  // namespace velmora
