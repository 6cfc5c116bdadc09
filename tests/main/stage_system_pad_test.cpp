// The Stage's update reading the system gamepad reader, with an SDL virtual controller as the
// player's pad: plugged in while the game runs, it moves the focus and its A clicks the focused
// button, whose action runs; also with another idle pad plugged in before it, as a real pad on
// the machine would be, which moves nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/game_state.h"
#include "game/save/settings.h"
#include "game/sprite_ids.h"
#include "main/pad_input.h"
#include "main/stage.h"
#include "platform/gamepad.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"
#include "support/still_clock.h"
#include "support/virtual_pad.h"

namespace velmora {
namespace {

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t HOLDER = 702;  // "start" on frame 2

class StageSystemPad : public ::testing::TestWithParam<test::OtherPads> {};

INSTANTIATE_TEST_SUITE_P(, StageSystemPad,
                         ::testing::Values(test::OtherPads::None, test::OtherPads::OneIdle),
                         [](const auto& info) { return test::name_of(info.param); });

TEST_P(StageSystemPad, AVirtualPadFocusesTheQualityButtonAndItsAClicksIt) {
  test::ControllerSubsystem subsystem;
  ASSERT_TRUE(subsystem.ok());
  std::optional<test::VirtualPad> other;
  if (GetParam() == test::OtherPads::OneIdle) other.emplace();
  Movie movie = test::game_movie();
  add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  add_character(movie, START_BUTTON_ID, test::button({test::button_record(SQUARE, 1, 0xF)}));
  add_character(movie, TITLE_QUALITY_BUTTON_ID,
                test::button({test::button_record(SQUARE, 1, 0xF)}));
  Sprite holder_sprite = test::empty_sprite(3);
  holder_sprite.labels["start"] = 2;
  add_character(movie, HOLDER, std::move(holder_sprite));
  const std::shared_ptr<const Movie> shared = test::share(std::move(movie));
  test::StillClock clock;  // the updates poll the pads and run no game step
  Stage stage = new_stage(shared, SettingsStore{});
  stage.shell_movie = shared;
  stage.clock = &clock;
  stage.start_time = clock.seconds();
  stage.last_time = clock.seconds();
  stage.gamepad_reader = &system_gamepad_reader();
  GameState& game = stage.game;
  const InstanceId holder = test::place(game, 0, 1, HOLDER);
  occupied_slot(game.display_list.slots, holder)->playing = false;
  // The start button at the top left, the quality button below it.
  const InstanceId start = test::place(game, holder, 1, START_BUTTON_ID);
  game.display_list.slots[start]->matrix = Matrix{1, 0, 0, 1, 10, 10};
  const InstanceId quality = test::place(game, holder, 2, TITLE_QUALITY_BUTTON_ID);
  game.display_list.slots[quality]->matrix = Matrix{1, 0, 0, 1, 10, 50};
  ASSERT_EQ(game.quality, Quality::Medium);

  stage.update();  // none of the player's yet
  EXPECT_FALSE(game.pointer.focused);
  if (other) {
    const int index = other->player_index();
    ASSERT_TRUE(index >= 0 && index < static_cast<int>(GAMEPAD_SLOTS)) << index;
    EXPECT_EQ(stage.gamepads[index].absent, 0u);  // read, and idle
  }
  const GamepadSlots before = stage.gamepads;

  test::VirtualPad pad;
  const int index = pad.player_index();
  ASSERT_TRUE(index >= 0 && index < static_cast<int>(GAMEPAD_SLOTS)) << index;
  EXPECT_EQ(before[index].absent, 1u);
  pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  // The absent pad is asked again after a while; without a focus any direction takes the
  // top-left button.
  for (uint32_t update = 0; update <= PAD_RETRY_UPDATES && !game.pointer.focused; ++update) {
    stage.update();
  }
  EXPECT_EQ(game.pointer.focused, start);
  pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  stage.update();

  // The stick fully down, as SDL has it, moves the focus down to the quality button.
  pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  stage.update();
  EXPECT_EQ(game.pointer.focused, quality);
  EXPECT_EQ(game.pointer.hovered, quality);
  pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  stage.update();

  pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
  stage.update();
  EXPECT_EQ(game.pointer.pressed, quality);
  EXPECT_EQ(game.quality, Quality::Medium);  // the click completes on the release
  pad.set_button(SDL_CONTROLLER_BUTTON_A, false);
  stage.update();
  EXPECT_EQ(game.quality, Quality::Low);
  EXPECT_EQ(get_setting_string(game.settings, "settings", "qualitysetting"), "LOW");
  EXPECT_EQ(test::slot(game, holder).current_frame, 1);  // the start button's action did not run
  EXPECT_FALSE(test::slot(game, holder).playing);
}

}  // namespace
}  // namespace velmora
