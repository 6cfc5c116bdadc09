// The Stage's window handlers for the pointer: window pixels onto the stage, the left button
// only, and touch phases.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/as2/clip_services.h"
#include "game/input/pointer.h"
#include "main/stage.h"
#include "support/fake_backend.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t BUTTON = 701;  // shows and hits the square in every state

// One button placed under the root at depth 1, drawn and hit over the whole square in each state,
// with its rollover, rollout and release-away handlers appending to log so each test can check
// which fired and in what order.
class WindowPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Movie movie = test::game_movie();
    add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
    add_character(movie, BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
    stage = new_stage(test::share(std::move(movie)), SettingsStore{});
    // 200 x 100: the 100 x 100 stage sits between 50-pixel bars on the left and right.
    auto backend = std::make_unique<test::FakeBackend>();
    // Window (55, 5) minus the 50-pixel bar is stage (5, 5), inside the square; window (95, 95) is
    // stage (45, 95), outside it.
    backend->drawable = {200, 100};
    stage.gfx = std::move(backend);
    button = test::place(stage.game, 0, 1, BUTTON);
    MouseSlots& slots = mouse_slots_of(stage.game, button);
    slots.rollover = InstanceClosure([this](GameState&, InstanceId) {
      log.push_back("a over");
      return false;
    });
    slots.rollout = InstanceClosure([this](GameState&, InstanceId) {
      log.push_back("a out");
      return false;
    });
    slots.release_away = InstanceClosure([this](GameState&, InstanceId) {
      log.push_back("a away");
      return false;
    });
  }
  // The button's current frame doubles as its state, compared with BUTTON_UP, BUTTON_OVER and
  // BUTTON_DOWN.
  uint16_t state(InstanceId id) const { return stage.game.display_list.slots[id]->current_frame; }

  Stage stage;
  InstanceId button = 0;
  std::vector<std::string> log;
};

// A mouse move drops any pad focus before mapping, and window x 5 becomes 5 - 50 = -45, left of
// the stage, so nothing is hovered.
TEST_F(WindowPointerTest, MouseMoveEndsThePadFocusAndMapsTheWindowOntoTheStage) {
  stage.game.pointer.focused = button;
  stage.on_mouse_move(55, 5);
  EXPECT_EQ(stage.game.pointer.focused, std::nullopt);
  EXPECT_EQ(stage.game.pointer.position, (Point{5, 5}));
  EXPECT_EQ(stage.game.pointer.hovered, button);
  stage.on_mouse_move(5, 5);  // on the bar left of the stage
  EXPECT_EQ(stage.game.pointer.position, (Point{-45, 5}));
  EXPECT_EQ(stage.game.pointer.hovered, std::nullopt);
}

// With either side of the drawable at zero a move changes nothing: position, hover and button
// state stay from the first move, and no rollout or second rollover is logged.
TEST_F(WindowPointerTest, AZeroSizedDrawableMovesNoPointer) {
  stage.on_mouse_move(55, 5);
  ASSERT_EQ(stage.game.pointer.hovered, button);
  for (const DrawableSize minimised :
       {DrawableSize{0, 0}, DrawableSize{0, 100}, DrawableSize{200, 0}}) {
    static_cast<test::FakeBackend&>(*stage.gfx).drawable = minimised;
    stage.on_mouse_move(150, 50);
    EXPECT_EQ(stage.game.pointer.position, (Point{5, 5}));
    EXPECT_EQ(stage.game.pointer.hovered, button);
    EXPECT_EQ(state(button), BUTTON_OVER);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"a over"}));
}

// The hand shows only when something is hovered and that id is not in the arrow set; id 0 counts
// as a real target, unlike no hover at all.
TEST(CursorOver, TheHandOverATargetUnlessItKeepsTheArrow) {
  struct Case {
    std::optional<InstanceId> hovered;
    std::unordered_set<InstanceId> arrow_cursor;
    Cursor expected;
  };
  const Case cases[] = {
      {std::nullopt, {}, Cursor::Arrow},
      {std::nullopt, {0, 3}, Cursor::Arrow},
      {3, {}, Cursor::Hand},
      {3, {4}, Cursor::Hand},
      {3, {3}, Cursor::Arrow},
      {0, {0}, Cursor::Arrow},
      {0, {3}, Cursor::Hand},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursor_over(c.hovered, c.arrow_cursor), c.expected)
        << c.hovered.value_or(999) << " " << c.arrow_cursor.size();
  }
}

// Buttons other than MOUSE_LEFT are dropped before any move, so hovered stays empty; the left
// press moves onto the button first, logging the rollover. Releasing away logs release-away but no
// rollout.
TEST_F(WindowPointerTest, OnlyTheLeftButtonPressesAndReleases) {
  stage.on_mouse_down(1, 55, 5);
  stage.on_mouse_down(2, 55, 5);
  EXPECT_FALSE(stage.game.pointer.mouse_down);
  EXPECT_EQ(stage.game.pointer.hovered, std::nullopt);  // not even moved
  stage.on_mouse_down(MOUSE_LEFT, 55, 5);
  EXPECT_TRUE(stage.game.pointer.mouse_down);
  EXPECT_EQ(state(button), BUTTON_DOWN);
  stage.on_mouse_up(1, 95, 95);
  EXPECT_TRUE(stage.game.pointer.mouse_down);
  stage.on_mouse_up(MOUSE_LEFT, 95, 95);  // moved off first, then released outside
  EXPECT_FALSE(stage.game.pointer.mouse_down);
  EXPECT_EQ(state(button), BUTTON_UP);
  EXPECT_EQ(log, (std::vector<std::string>{"a over", "a away"}));
}

// Phases 0, 1, 2 and 3 press, move, release and cancel for touch 7; dragged off while pressed the
// button stays in its over frame, and the cancel leaves the position at stage (45, 95).
TEST_F(WindowPointerTest, TouchPhasesPressMoveReleaseAndCancelDoesNothing) {
  stage.on_touch(0, 7, 55, 5);
  EXPECT_TRUE(stage.game.pointer.mouse_down);
  EXPECT_EQ(stage.game.pointer.pressed, button);
  stage.on_touch(1, 7, 95, 95);
  EXPECT_EQ(stage.game.pointer.hovered, std::nullopt);
  EXPECT_EQ(state(button), BUTTON_OVER);
  stage.on_touch(3, 7, 55, 5);
  EXPECT_EQ(stage.game.pointer.position, (Point{45, 95}));
  stage.on_touch(2, 7, 55, 5);
  EXPECT_FALSE(stage.game.pointer.mouse_down);
  EXPECT_EQ(stage.game.pointer.pressed, std::nullopt);
  EXPECT_EQ(state(button), BUTTON_OVER);  // released back over it
}

}  // namespace
}  // namespace velmora
