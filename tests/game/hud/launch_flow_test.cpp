// The launch inside the whole game-shaped movie: from the root's "game" frame to the flight.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/flow_game.h"
#include "support/game_movie.h"
#include "swf/text.h"

namespace velmora {
namespace {

void no_action(GameState&, uint16_t, InstanceId) {}

// The child of that character; 0 and a failure when there is none.
InstanceId child_of_character(GameState& game, InstanceId parent, uint16_t character_id) {
  for (const InstanceId id : child_indices(game.display_list.slots, parent)) {
    const Instance* slot = occupied_slot(game.display_list.slots, id);
    if (slot && slot->character_id == character_id) return id;
  }
  ADD_FAILURE() << "no child of character " << character_id;
  return 0;
}

// What the edit text bound to the variable shows.
std::string bound_text(GameState& game, InstanceId owner, const std::string& variable) {
  for (const InstanceId id : child_indices(game.display_list.slots, owner)) {
    const Instance* slot = occupied_slot(game.display_list.slots, id);
    const auto* text = slot ? std::get_if<EditTextInstance>(&slot->kind) : nullptr;
    if (text == nullptr || !slot->character_id) continue;
    const auto* definition = find_character<EditText>(*game.movie, *slot->character_id);
    if (definition && std::string_view(definition->variable_name) == variable) {
      return text->current_text;
    }
  }
  ADD_FAILURE() << "no text bound to " << variable;
  return "";
}

TEST(LaunchFromRoot, TheNeedleAndTheGaugeLaunchTheRun) {
  test::FlowGame g{test::full_game_movie()};
  GameState& game = g.game;
  game.game_random.state = 0xC0FFEE;
  tick_frame(game);
  tick_frame(game);
  goto_label_and_play(game, g.root(), "game");
  run_pending_scripts(game);
  const InstanceId main = g.child(g.root(), "main_mc");
  // The pan to standby, where main_mc's frame 2 brings the HUD and the launch control.
  for (int tick = 0; tick < 16; ++tick) tick_frame(game);
  ASSERT_EQ(g.at(main).current_frame, 2);
  const InstanceId control = child_of_character(game, main, LAUNCH_CONTROL_ID);
  ASSERT_TRUE(game.clip_runtime.current_task);
  EXPECT_EQ(game.clip_runtime.current_task->instance, control);
  EXPECT_EQ(game.aerial_clip, g.child(main, "aerial_mc"));
  EXPECT_EQ(game.special_clip, g.child(main, "special_mc"));
  const InstanceId kicker = g.child(g.child(main, "chara_mc"), "pell_mc");
  EXPECT_TRUE(game.chara.kicker_states.contains(kicker));

  // The needle at -45, then the gauge at 50.
  game.clock_ms = game.hud.meter_clock_start + 250;
  tick_frame(game);
  pointer_pressed(game);
  game.clock_ms = game.hud.meter_clock_start + 500.0 / 3;
  pointer_released(game, no_action);
  EXPECT_EQ(game.chara.flight.launch_angle, 45);
  EXPECT_EQ(game.chara.flight.launch_power, 50);
  EXPECT_NEAR(game.chara.flight.vx, 10.6066, 1e-4);
  EXPECT_EQ(g.at(main).current_frame, 3);  // "start"

  // The control shows the choice in its own texts and stops at its frame 5.
  tick_frame(game);
  EXPECT_EQ(bound_text(game, control, "angle"), "45\u00B0");
  EXPECT_EQ(bound_text(game, control, "power"), "50%");
  for (int tick = 0; tick < 4; ++tick) tick_frame(game);
  EXPECT_EQ(g.at(control).current_frame, 5);
  EXPECT_FALSE(g.at(control).playing);

  // From main_mc's frame 45 the flight flies with the launch's speed.
  for (int tick = 0; tick < 60 && g.at(main).current_frame < 45; ++tick) tick_frame(game);
  ASSERT_EQ(g.at(main).current_frame, 45);
  tick_frame(game);
  EXPECT_GT(game.chara.flight.distance, 0);
  EXPECT_NEAR(game.chara.flight.vx, 10.6066, 1e-4);
  EXPECT_EQ(game.hud.aerial.gauge, 100);
  EXPECT_FALSE(game.hud.aerial.ready);  // not armed this low
}

}  // namespace
}  // namespace velmora
