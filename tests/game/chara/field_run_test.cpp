// One whole scripted run on the game-shaped movie, with kesra alone on the field: from the
// loader through the title and the launch to the crash that ends the run and saves the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/save/settings.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/flow_game.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr double TICK_MS = 1000.0 / 30;

// The full movie with kesra the only field character in chara_mc.
test::GameMovie kesra_alone_movie() {
  test::GameMovie game = test::full_game_movie();
  Sprite& chara = *find_character<Sprite>(game.movie, CHARA_LAYER_ID);
  std::vector<DisplayTag> tags = test::display_tags(game.movie, chara, 0);
  std::erase_if(tags, [](const DisplayTag& tag) {
    const auto* placed = std::get_if<PlaceTag>(&tag);
    return placed && placed->character_id && is_listed(PARKED_SPRITE_IDS, *placed->character_id) &&
           *placed->character_id != KESRA_ID;
  });
  test::set_frame(game.movie, chara, 0, test::FrameSpec(std::move(tags)));
  return game;
}

struct ScriptedRun {
  test::FlowGame g{kesra_alone_movie()};
  GameState& game = g.game;

  void tick() {
    game.clock_ms += TICK_MS;
    poll_current_task(game);
    tick_frame(game);
  }
  // Ticks until the condition holds, at most that many; whether it held.
  template <typename F>
  bool tick_until(F condition, int most) {
    for (int n = 0; n < most && !condition(); ++n) tick();
    return condition();
  }
  void click() {
    pointer_pressed(game);
    pointer_released(game);
  }
  uint16_t root_frame() { return g.at(g.root()).current_frame; }
};

TEST(FieldRun, FromTheLoaderToTheSavedRecord) {
  ScriptedRun r;
  GameState& game = r.game;
  game.game_random.state = 2024;
  // A press skips the loader: the title comes and rests at "wait2" while its intro plays.
  ASSERT_TRUE(r.tick_until([&] { return r.root_frame() == 9; }, 10));  // "wait1"
  r.click();
  ASSERT_EQ(r.root_frame(), 13);
  r.tick();
  const InstanceId title = r.g.child(r.g.root(), "title_mc");
  // A press skips the intro.
  r.click();
  r.tick();
  // A click on the start button opens the transition to the game.
  const InstanceId start = r.g.child(title, "start_btn");
  ASSERT_TRUE(r.tick_until(
      [&] { return r.g.at(start).visible && !game.clip_runtime.disabled.contains(start); }, 300));
  const Matrix m = world_matrix(game.display_list.slots, start);
  pointer_moved(game, m.a * 20 + m.c * 10 + m.tx, m.b * 20 + m.d * 10 + m.ty);
  r.click();
  // Root frame 15 sets the game up; the root rests at "wait3".
  ASSERT_TRUE(r.tick_until([&] { return r.root_frame() == 17; }, 300));
  const InstanceId main = r.g.child(r.g.root(), "main_mc");
  EXPECT_EQ(game.main_clip, main);
  // The zoom pan ends at "standby".
  ASSERT_TRUE(r.tick_until([&] { return r.g.at(main).current_frame == 2; }, 40));
  ASSERT_TRUE(game.clip_runtime.current_task);

  // The needle at 50 ms, the gauge at 400 / 3 ms.
  const double needle_ms = 50;
  const double gauge_ms = 400.0 / 3;
  game.clock_ms = game.hud.meter_clock_start + needle_ms;
  pointer_pressed(game);
  game.clock_ms = game.hud.meter_clock_start + gauge_ms;
  pointer_released(game);
  const double l = std::floor(std::fmod(needle_ms * 0.18, 180) + 0.5);
  const double angle = std::min(l, 180 - l);
  const double power = std::floor(std::fmod(gauge_ms * 0.3, 200) + 0.5);
  EXPECT_EQ(game.chara.flight.launch_angle, angle);
  EXPECT_EQ(game.chara.flight.launch_power, power);
  ASSERT_EQ(angle, 9);
  ASSERT_EQ(power, 40);

  // The flight meets kesra, placed at 10 m, in its window and below its height limit.
  const InstanceId kesra = r.g.child(r.g.child(main, "chara_mc"), "kesra_mc");
  ASSERT_TRUE(r.tick_until([&] { return !game.chara.clip_states.at(kesra).collidable; }, 400));
  const ClipState& record = game.chara.clip_states.at(kesra);
  EXPECT_EQ(record.world_x, 10);
  EXPECT_GT(game.chara.flight.distance, record.window_low);
  EXPECT_LT(game.chara.flight.distance, record.window_high);
  EXPECT_LT(game.chara.flight.height, record.height_limit);
  EXPECT_EQ(game.chara.flight.slow_frames, 1000);  // the crash froze the flight
  EXPECT_EQ(r.g.at(kesra).current_frame, 5);       // "crash", its prompt frame queued
  // Kesra plays on to its frame 14, which stops the flight.
  ASSERT_TRUE(r.tick_until([&] { return r.g.at(kesra).current_frame == 14; }, 20));
  EXPECT_EQ(game.chara.flight.vx, 0);
  EXPECT_EQ(game.chara.flight.height, 0);
  const double flown = game.chara.flight.distance;
  // The run ends on the next tick: the record is the longest distance flown, and saved.
  r.tick();
  EXPECT_EQ(game.record, flown);
  const std::optional<SettingValue> saved = get_setting(game.settings, "stats", "datarecord");
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::get<double>(*saved), game.record);
}

}  // namespace
}  // namespace velmora
