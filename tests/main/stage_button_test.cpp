// A release over a button through the Stage's mouse handlers runs the game's button action.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "main/stage.h"
#include "support/fake_backend.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t SQUARE = 700;  // a filled 0..10 square
constexpr uint16_t START = 114;   // the title's start button
constexpr uint16_t HOLDER = 702;  // "start" on frame 2

TEST(StageButtons, AReleaseOverTheStartButtonPlaysItsHolderFromStart) {
  Movie movie = test::game_movie();
  add_character(movie, SQUARE, test::filled_shape({{test::square(0, 0, 10, 10)}}));
  add_character(movie, START, test::button({test::button_record(SQUARE, 1, 0xF)}));
  Sprite holder = test::empty_sprite(3);
  holder.labels["start"] = 2;
  add_character(movie, HOLDER, std::move(holder));
  Stage stage = new_stage(test::share(std::move(movie)), SettingsStore{});
  auto backend = std::make_unique<test::FakeBackend>();
  backend->drawable = {200, 100};  // the stage sits between 50-pixel bars
  stage.gfx = std::move(backend);
  const InstanceId title = test::place(stage.game, 0, 1, HOLDER);
  test::place(stage.game, title, 1, START);
  occupied_slot(stage.game.display_list.slots, title)->playing = false;

  stage.on_mouse_move(55, 5);
  stage.on_mouse_down(MOUSE_LEFT, 55, 5);
  EXPECT_EQ(test::slot(stage.game, title).current_frame, 1);
  stage.on_mouse_up(MOUSE_LEFT, 55, 5);
  EXPECT_EQ(test::slot(stage.game, title).current_frame, 2);
  EXPECT_TRUE(test::slot(stage.game, title).playing);
}

}  // namespace
}  // namespace velmora
