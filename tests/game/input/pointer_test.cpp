#include "game/pointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display_list.h"
#include "game/as2/clip_services.h"
#include "main/stage.h"
#include "render/gfx.h"
#include "support/fake_backend.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t BUTTON = 701;  // shows and hits the square in every state
constexpr uint16_t HOLDER = 702;  // an empty one-frame sprite
constexpr uint16_t ACTING = 703;  // frame 1 places HOLDER and stops in the pump

std::shared_ptr<const Movie> pointer_movie() {
  Movie movie;
  movie.frame_rate = 30;
  movie.stage_width = 100;
  movie.stage_height = 100;
  movie.main_timeline.frames.push_back(test::frame());
  movie.characters.emplace(SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  movie.characters.emplace(BUTTON, test::button({test::button_record(SQUARE, 1, 0xF)}));
  movie.characters.emplace(HOLDER, test::empty_sprite(1));
  movie.characters.emplace(ACTING, test::sprite({test::frame({test::place(1, HOLDER)})}));
  return test::share(std::move(movie));
}

struct PointerStage {
  Stage stage = new_stage(pointer_movie(), SettingsStore{});
  std::vector<std::string> log;

  InstanceId place(int32_t depth, uint16_t character_id, float x = 0, float y = 0,
                   InstanceId parent = 0) {
    const InstanceId id = place_at_depth(stage.display_list, parent, depth, character_id, "");
    stage.display_list.slots[id]->matrix = Matrix{1, 0, 0, 1, x, y};
    return id;
  }
  uint16_t state(InstanceId id) const { return stage.display_list.slots[id]->current_frame; }
  // Fills the three slots of id with closures that log "<name> over", "<name> out", "<name> away".
  void watch(InstanceId id, const std::string& name) {
    MouseSlots& slots = mouse_slots_of(stage, id);
    slots.rollover = InstanceClosure([this, name](Stage&, InstanceId) {
      log.push_back(name + " over");
      return false;
    });
    slots.rollout = InstanceClosure([this, name](Stage&, InstanceId) {
      log.push_back(name + " out");
      return false;
    });
    slots.release_away = InstanceClosure([this, name](Stage&, InstanceId) {
      log.push_back(name + " away");
      return false;
    });
  }
};

// The actions the release ran, as (button character id, parent).
std::vector<std::pair<uint16_t, InstanceId>> actions;
void record_action(Stage&, uint16_t character_id, InstanceId parent) {
  actions.emplace_back(character_id, parent);
}

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override { actions.clear(); }
  PointerStage s;
};

TEST_F(PointerTest, PickTakesTheTopmostTargetAndSkipsWhatCannotBePicked) {
  const InstanceId low = s.place(1, BUTTON);
  const InstanceId high = s.place(2, BUTTON);
  EXPECT_EQ(pick_instance(s.stage, 0, 5, 5), high);
  EXPECT_EQ(pick_instance(s.stage, 0, 50, 50), std::nullopt);

  s.stage.disabled.insert(high);
  EXPECT_EQ(pick_instance(s.stage, 0, 5, 5), low);  // a disabled button is looked through
  s.stage.disabled.clear();

  s.stage.display_list.slots[high]->visible = false;
  EXPECT_EQ(pick_instance(s.stage, 0, 5, 5), low);
  s.stage.display_list.slots[high]->visible = true;

  s.stage.display_list.slots[high]->clip_depth = 16384 + 5;  // a mask is never picked
  EXPECT_EQ(pick_instance(s.stage, 0, 5, 5), low);
  s.stage.display_list.slots[high]->clip_depth = 0;

  s.place(3, SQUARE);  // a plain shape on top is not a target and hides nothing
  EXPECT_EQ(pick_instance(s.stage, 0, 5, 5), high);
}

TEST_F(PointerTest, MouseEnabledSpriteIsOneTargetAndOtherSpritesAreSearched) {
  const InstanceId holder = s.place(1, HOLDER, 20, 0);
  const InstanceId inner = s.place(1, BUTTON, 0, 0, holder);
  EXPECT_EQ(pick_instance(s.stage, 0, 25, 5), inner);

  s.stage.disabled.insert(holder);  // a disabled plain sprite still lets its buttons be picked
  EXPECT_EQ(pick_instance(s.stage, 0, 25, 5), inner);
  s.stage.disabled.clear();

  mouse_slots_of(s.stage, holder);  // the sprite becomes a target of its own
  EXPECT_EQ(pick_instance(s.stage, 0, 25, 5), holder);
  EXPECT_EQ(pick_instance(s.stage, 0, 5, 5), std::nullopt);

  const InstanceId under = s.place(0, BUTTON, 20, 0);
  s.stage.disabled.insert(holder);  // a disabled target hides neither itself nor what is under
  EXPECT_EQ(pick_instance(s.stage, 0, 25, 5), under);
}

TEST_F(PointerTest, HoverRunsRolloverOnceAndRolloutOnLeaving) {
  const InstanceId a = s.place(1, BUTTON);
  s.watch(a, "a");
  pointer_moved(s.stage, 5, 5);
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.stage.hovered, a);
  pointer_moved(s.stage, 6, 6);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over"}));
  pointer_moved(s.stage, 50, 50);
  EXPECT_EQ(s.state(a), BUTTON_UP);
  EXPECT_EQ(s.stage.hovered, std::nullopt);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a out"}));
  EXPECT_EQ(s.stage.pointer_position, (Point{50, 50}));
}

TEST_F(PointerTest, MovingFromOneButtonOntoAnotherLeavesTheFirstBeforeEnteringTheSecond) {
  const InstanceId a = s.place(1, BUTTON);
  const InstanceId b = s.place(2, BUTTON, 10, 0);
  s.watch(a, "a");
  s.watch(b, "b");
  pointer_moved(s.stage, 5, 5);
  pointer_moved(s.stage, 15, 5);
  EXPECT_EQ(s.state(a), BUTTON_UP);
  EXPECT_EQ(s.state(b), BUTTON_OVER);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a out", "b over"}));
}

TEST_F(PointerTest, PressDragAndReleaseOverTheButtonRunsItsAction) {
  const InstanceId holder = s.place(1, HOLDER);
  const InstanceId a = s.place(1, BUTTON, 0, 0, holder);
  s.watch(a, "a");
  pointer_moved(s.stage, 5, 5);
  pointer_pressed(s.stage);
  EXPECT_EQ(s.state(a), BUTTON_DOWN);
  EXPECT_EQ(s.stage.pressed, a);
  EXPECT_TRUE(s.stage.mouse_down);

  pointer_moved(s.stage, 50, 50);  // dragged off
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.stage.hovered, std::nullopt);
  pointer_moved(s.stage, 5, 5);  // and back
  EXPECT_EQ(s.state(a), BUTTON_DOWN);
  EXPECT_EQ(s.stage.hovered, a);

  pointer_released(s.stage, record_action);
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.stage.pressed, std::nullopt);
  EXPECT_FALSE(s.stage.mouse_down);
  EXPECT_EQ(actions, (std::vector<std::pair<uint16_t, InstanceId>>{{BUTTON, holder}}));
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over"}));  // a drag runs no slot
}

TEST_F(PointerTest, ReleaseOverAnotherButtonRunsReleaseAwayAndNoAction) {
  const InstanceId a = s.place(1, BUTTON);
  const InstanceId b = s.place(2, BUTTON, 10, 0);
  s.watch(a, "a");
  s.watch(b, "b");
  pointer_moved(s.stage, 5, 5);
  pointer_pressed(s.stage);
  pointer_moved(s.stage, 15, 5);
  EXPECT_EQ(s.state(a), BUTTON_OVER);
  EXPECT_EQ(s.state(b), BUTTON_UP);
  pointer_released(s.stage, record_action);
  EXPECT_EQ(s.state(a), BUTTON_UP);
  // The drag already made b hovered, so the re-hover does not highlight it.
  EXPECT_EQ(s.state(b), BUTTON_UP);
  EXPECT_EQ(s.stage.hovered, b);
  EXPECT_TRUE(actions.empty());
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a away"}));

  pointer_moved(s.stage, 50, 50);
  pointer_moved(s.stage, 15, 5);
  EXPECT_EQ(s.state(b), BUTTON_OVER);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a away", "b out", "b over"}));
}

TEST_F(PointerTest, MouseEnabledSpriteIsPressedButGetsNoStateAndNoAction) {
  const InstanceId sprite = s.place(1, HOLDER);
  s.place(1, BUTTON, 0, 0, sprite);
  s.watch(sprite, "s");
  pointer_moved(s.stage, 5, 5);
  pointer_pressed(s.stage);
  EXPECT_EQ(s.stage.pressed, sprite);
  const uint16_t frame = s.state(sprite);
  pointer_released(s.stage, record_action);
  EXPECT_EQ(s.state(sprite), frame);
  EXPECT_TRUE(actions.empty());

  pointer_pressed(s.stage);
  pointer_moved(s.stage, 50, 50);
  pointer_released(s.stage, record_action);
  EXPECT_EQ(s.log, (std::vector<std::string>{"s over", "s away"}));
}

TEST_F(PointerTest, EveryPressAndReleaseRunsTheMouseHandlersEvenOverNothing) {
  const InstanceId a = s.place(1, HOLDER);
  const InstanceId b = s.place(2, HOLDER);
  s.stage.mouse_down_handlers[b] = InstanceClosure([&](Stage& stage, InstanceId id) {
    s.log.push_back("down " + std::to_string(id));
    // Installed during the loop for an id not yet listed: waits for the next press.
    stage.mouse_down_handlers[a] = InstanceClosure([&](Stage&, InstanceId id2) {
      s.log.push_back("late " + std::to_string(id2));
      return false;
    });
    return false;
  });
  s.stage.mouse_up_handlers[a] = InstanceClosure([&](Stage&, InstanceId id) {
    s.log.push_back("up " + std::to_string(id));
    return false;
  });
  pointer_moved(s.stage, 50, 50);
  pointer_pressed(s.stage);
  EXPECT_EQ(s.stage.pressed, std::nullopt);
  pointer_released(s.stage, record_action);
  pointer_pressed(s.stage);
  const std::string ida = std::to_string(a);
  const std::string idb = std::to_string(b);
  EXPECT_EQ(s.log, (std::vector<std::string>{"down " + idb, "up " + ida, "late " + ida,
                                             "down " + idb}));
  EXPECT_TRUE(actions.empty());
}

TEST_F(PointerTest, PressAndReleasePollTheCurrentTask) {
  int polls = 0;
  s.stage.current_task = CurrentTask{0, InstanceClosure([&](Stage& stage, InstanceId) {
                                       ++polls;
                                       EXPECT_EQ(stage.mouse_down, polls == 2);
                                       return false;
                                     })};
  pointer_pressed(s.stage);
  pointer_released(s.stage);
  EXPECT_EQ(polls, 2);
}

TEST_F(PointerTest, ReleaseWithAPadFocusKeepsTheHover) {
  const InstanceId a = s.place(1, BUTTON);
  const InstanceId b = s.place(2, BUTTON, 10, 0);
  pointer_moved(s.stage, 5, 5);
  s.stage.focused = b;
  s.stage.hovered = b;  // the pad moved the hover
  pointer_pressed(s.stage);
  pointer_released(s.stage, record_action);
  EXPECT_EQ(s.stage.hovered, b);
  EXPECT_EQ(actions, (std::vector<std::pair<uint16_t, InstanceId>>{{BUTTON, 0}}));

  s.stage.focused.reset();
  pointer_pressed(s.stage);
  pointer_released(s.stage, record_action);
  EXPECT_EQ(s.stage.hovered, a);  // without a focus the pointer's place decides again
  EXPECT_EQ(s.state(a), BUTTON_OVER);
}

TEST_F(PointerTest, EachInputFunctionRunsTheScriptPump) {
  // A sprite placed before the input has its first frame pending until the pump runs.
  const auto pending = [&] {
    return s.place(5, ACTING);
  };
  const std::vector<void (*)(Stage&)> inputs{
      [](Stage& stage) { pointer_moved(stage, 50, 50); },
      [](Stage& stage) { pointer_pressed(stage); },
      [](Stage& stage) { pointer_released(stage); },
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    pending();
    ASSERT_FALSE(s.stage.display_list.script_queue.empty()) << i;
    inputs[i](s.stage);
    EXPECT_TRUE(s.stage.display_list.script_queue.empty()) << i;
    EXPECT_TRUE(s.stage.display_list.created.empty()) << i;
  }
}

class WindowPointerTest : public PointerTest {
 protected:
  void SetUp() override {
    PointerTest::SetUp();
    // 200 x 100: the 100 x 100 stage sits between 50-pixel bars on the left and right.
    auto backend = std::make_unique<test::FakeBackend>();
    backend->drawable = {200, 100};
    s.stage.gfx = std::move(backend);
    button = s.place(1, BUTTON);
    s.watch(button, "a");
  }
  InstanceId button = 0;
};

TEST_F(WindowPointerTest, MouseMoveEndsThePadFocusAndMapsTheWindowOntoTheStage) {
  s.stage.focused = button;
  s.stage.on_mouse_move(55, 5);
  EXPECT_EQ(s.stage.focused, std::nullopt);
  EXPECT_EQ(s.stage.pointer_position, (Point{5, 5}));
  EXPECT_EQ(s.stage.hovered, button);
  s.stage.on_mouse_move(5, 5);  // on the bar left of the stage
  EXPECT_EQ(s.stage.pointer_position, (Point{-45, 5}));
  EXPECT_EQ(s.stage.hovered, std::nullopt);
}

TEST_F(WindowPointerTest, OnlyTheLeftButtonPressesAndReleases) {
  s.stage.on_mouse_down(1, 55, 5);
  s.stage.on_mouse_down(2, 55, 5);
  EXPECT_FALSE(s.stage.mouse_down);
  EXPECT_EQ(s.stage.hovered, std::nullopt);  // not even moved
  s.stage.on_mouse_down(MOUSE_LEFT, 55, 5);
  EXPECT_TRUE(s.stage.mouse_down);
  EXPECT_EQ(s.state(button), BUTTON_DOWN);
  s.stage.on_mouse_up(1, 95, 95);
  EXPECT_TRUE(s.stage.mouse_down);
  s.stage.on_mouse_up(MOUSE_LEFT, 95, 95);  // moved off first, then released outside
  EXPECT_FALSE(s.stage.mouse_down);
  EXPECT_EQ(s.state(button), BUTTON_UP);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a over", "a away"}));
}

TEST_F(WindowPointerTest, TouchPhasesPressMoveReleaseAndCancelDoesNothing) {
  s.stage.on_touch(0, 7, 55, 5);
  EXPECT_TRUE(s.stage.mouse_down);
  EXPECT_EQ(s.stage.pressed, button);
  s.stage.on_touch(1, 7, 95, 95);
  EXPECT_EQ(s.stage.hovered, std::nullopt);
  EXPECT_EQ(s.state(button), BUTTON_OVER);
  s.stage.on_touch(3, 7, 55, 5);
  EXPECT_EQ(s.stage.pointer_position, (Point{45, 95}));
  s.stage.on_touch(2, 7, 55, 5);
  EXPECT_FALSE(s.stage.mouse_down);
  EXPECT_EQ(s.stage.pressed, std::nullopt);
  EXPECT_EQ(s.state(button), BUTTON_OVER);  // released back over it
}

}  // namespace
}  // namespace velmora
