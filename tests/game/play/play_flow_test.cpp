// The play screen inside the whole game-shaped movie, from the root's "game" frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "support/flow_game.h"
#include "support/game_movie.h"
#include "support/play_section.h"

namespace velmora {
namespace {

using test::FlowGame;

struct PlayFromRoot {
  FlowGame g{test::full_game_movie()};
  InstanceId main = 0;
  InstanceId chara = 0;
  InstanceId back = 0;

  PlayFromRoot() {
    g.game.game_random.state = 0xC0FFEE;
    tick_frame(g.game);
    tick_frame(g.game);
    goto_label_and_play(g.game, g.root(), "game");
    run_pending_scripts(g.game);
    main = g.child(g.root(), "main_mc");
    chara = g.child(main, "chara_mc");
    back = g.child(main, "back_mc");
  }
  uint16_t frame_of(InstanceId id) { return g.at(id).current_frame; }
  bool has_enter_frame(InstanceId id) const {
    return g.game.clip_runtime.enter_frame_handlers.contains(id);
  }
};

TEST(PlayFromRoot, AGameOpensPansToStandbyAndHandsOverToTheFlightAtFrame45) {
  PlayFromRoot p;
  GameState& game = p.g.game;
  ASSERT_EQ(game.main_clip, p.main);
  EXPECT_EQ(p.frame_of(p.main), 1);
  EXPECT_FALSE(p.g.at(p.main).playing);
  EXPECT_DOUBLE_EQ(scale_rotation_of(game.display_list.slots, p.chara).xscale, 7000);
  ASSERT_TRUE(p.has_enter_frame(p.chara));
  ASSERT_TRUE(p.has_enter_frame(p.back));

  // The zoom pan and the camera ease: 16 ticks, then main_mc waits at "standby".
  for (int tick = 1; tick <= 16; ++tick) {
    EXPECT_EQ(p.frame_of(p.main), 1) << tick;
    tick_frame(game);
  }
  EXPECT_FALSE(p.has_enter_frame(p.chara));
  EXPECT_FALSE(p.has_enter_frame(p.back));
  EXPECT_DOUBLE_EQ(game.play.stage_scales.at(p.back), 100);
  EXPECT_EQ(p.frame_of(p.main), 2);
  EXPECT_FALSE(p.g.at(p.main).playing);
  EXPECT_EQ(game.menu_clip, p.g.child(p.main, "menu_mc"));
  EXPECT_EQ(game.contact_clip, p.g.child(p.main, "contact_mc"));
  tick_frame(game);
  EXPECT_EQ(p.frame_of(p.main), 2) << "it waits for the launch";

  // The launch sends it to "start".
  game.chara.flight.launch_power = 40;
  goto_label_and_play(game, p.main, "start");
  run_pending_scripts(game);
  EXPECT_EQ(p.frame_of(p.chara), 3);
  EXPECT_EQ(p.frame_of(p.back), 3);

  // Frames 4 to 15: at 15 the crash intro starts and the scenery hides.
  for (int tick = 4; tick <= 15; ++tick) tick_frame(game);
  ASSERT_EQ(p.frame_of(p.main), 15);
  EXPECT_FALSE(p.g.at(p.back).visible);
  EXPECT_EQ(game.play.tween_counter, 0);
  EXPECT_EQ(game.flyer_clip, p.g.child(p.chara, "garro_mc")) << "chara_mc's frame 15";

  // Frames 16 to 44: the crash intro counts, the scenery comes back, chara_mc pools the field.
  for (int tick = 16; tick <= 44; ++tick) {
    tick_frame(game);
    EXPECT_EQ(game.play.tween_counter, tick - 15) << tick;
  }
  EXPECT_EQ(p.frame_of(p.main), 44);
  EXPECT_EQ(p.frame_of(p.chara), 44);
  EXPECT_TRUE(p.g.at(p.back).visible);
  ASSERT_EQ(game.chara.flight.spawn_pool.size(), test::FIELD_CHARACTERS.size());
  for (const test::FieldCharacterEntry& field : test::FIELD_CHARACTERS) {
    const InstanceId character = p.g.child(p.chara, field.name);
    EXPECT_NE(std::find(game.chara.flight.spawn_pool.begin(), game.chara.flight.spawn_pool.end(),
                        character),
              game.chara.flight.spawn_pool.end())
        << field.name;
    EXPECT_EQ(game.chara.clip_states.at(character).number, field.number);
  }
  EXPECT_EQ(p.frame_of(p.back), 15) << "the scenery slides for 30 ticks from its frame 15";
  EXPECT_TRUE(p.has_enter_frame(p.back));

  // Frame 45: the crash intro's last tick, then the flight takes main_mc's closure.
  tick_frame(game);
  EXPECT_EQ(p.frame_of(p.main), 45);
  EXPECT_FALSE(p.g.at(p.main).playing);
  EXPECT_EQ(game.play.tween_counter, 30);
  ASSERT_TRUE(p.has_enter_frame(p.main));
  const double height = game.chara.flight.height;
  tick_frame(game);
  EXPECT_EQ(game.play.tween_counter, 30) << "the flight runs instead of the crash intro";
  EXPECT_NE(game.chara.flight.height, height);
  EXPECT_TRUE(p.has_enter_frame(p.main));
  EXPECT_EQ(p.frame_of(p.main), 45);
  EXPECT_EQ(p.frame_of(p.back), 16) << "slid in, it played on to its stop";
  EXPECT_FALSE(p.g.at(p.back).playing);
  EXPECT_FALSE(p.has_enter_frame(p.back));
}

}  // namespace
}  // namespace velmora
