// The play screen inside the whole game-shaped movie, from the root's "game" frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/flow_game.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"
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

// The cloud layers authored off the place their scroll gives them at the start (x 0), with
// their first tile just inside the screen's left edge, so both the scroll and the first tile's
// rule show on screen.
constexpr float CLOUD_AUTHORED_X = 37;
constexpr float CLOUD_FIRST_TILE_X = -260;
test::GameMovie clouds_off_their_places() {
  test::GameMovie game = test::full_game_movie();
  Movie& movie = game.movie;
  using test::named;
  using test::place;
  using test::translated;
  test::set_frame(
      movie, *find_character<Sprite>(movie, SCENERY_STAGE_ID), 0,
      test::frame({
          named(place(1, TREE_LAYER_ID), "tree_mc"),
          named(place(2, RAIL_LAYER_ID), "rail_mc"),
          named(place(3, MOUNT_LAYER_ID), "mount_mc"),
          translated(named(place(4, CLOUD1_LAYER_ID), "cloud1_mc"), CLOUD_AUTHORED_X, 0),
          translated(named(place(5, CLOUD2_LAYER_ID), "cloud2_mc"), CLOUD_AUTHORED_X, 0),
      }));
  for (const uint16_t cloud : {CLOUD1_LAYER_ID, CLOUD2_LAYER_ID}) {
    std::vector<DisplayTag> tiles;
    for (uint16_t k = 1; k <= 6; ++k) {
      const float x = k == 1 ? CLOUD_FIRST_TILE_X
                             : test::UNIT_SPACING * static_cast<float>(k - 1) + test::FIRST_UNIT_X;
      tiles.push_back(
          translated(named(place(k, game.play.tile), "unit" + std::to_string(k) + "_mc"), x, 0));
    }
    test::set_frame(movie, *find_character<Sprite>(movie, cloud), 0, test::frame(std::move(tiles)));
  }
  return game;
}

// What the player sees of one scenery layer: its place and scale, which tiles show, and the
// tree's depth-corrected scale that the next placements start from.
struct LayerView {
  std::string name;
  float x = 0;
  float y = 0;
  double xscale = 0;
  double yscale = 0;
  std::vector<bool> tiles;             // unit1_mc to unit6_mc
  std::optional<double> cached_scale;  // none when not a number
  bool operator==(const LayerView&) const = default;
};

std::vector<LayerView> scenery_view(const test::FlowGame& g, InstanceId back) {
  const GameState& game = g.game;
  std::vector<LayerView> view;
  for (const char* name : {"tree_mc", "rail_mc", "mount_mc", "cloud1_mc", "cloud2_mc"}) {
    const InstanceId layer = g.child(back, name);
    const Instance& slot = test::slot(game, layer);
    const ScaleRotation scales = scale_rotation_of(game.display_list.slots, layer);
    LayerView layer_view{name, slot.matrix.tx, slot.matrix.ty, scales.xscale, scales.yscale, {}, {}};
    for (int k = 1; k <= 6; ++k) {
      const std::optional<InstanceId> tile =
          find_child(game.display_list.slots, layer, "unit" + std::to_string(k) + "_mc");
      if (tile) layer_view.tiles.push_back(test::slot(game, *tile).visible);
    }
    const auto record = game.play.layer_records.find(layer);
    if (record != game.play.layer_records.end() && !std::isnan(record->second.cached_scale)) {
      layer_view.cached_scale = record->second.cached_scale;
    }
    view.push_back(layer_view);
  }
  return view;
}

void PrintTo(const LayerView& v, std::ostream* os) {
  *os << v.name << " at (" << v.x << ", " << v.y << ") scaled (" << v.xscale << ", " << v.yscale
      << ") tiles";
  for (const bool shown : v.tiles) *os << (shown ? " on" : " off");
  if (v.cached_scale) *os << " cached scale " << *v.cached_scale;
}

TEST(PlayFromRoot, TheFirstGameShowsItsSceneryAsALaterGameDoes) {
  test::FlowGame g{clouds_off_their_places()};
  GameState& game = g.game;
  tick_frame(game);
  tick_frame(game);
  goto_label_and_play(game, g.root(), "game");
  run_pending_scripts(game);
  const InstanceId main = g.child(g.root(), "main_mc");
  const InstanceId back = g.child(main, "back_mc");
  // The first drawn frame of the play screen, as the zoom pan starts; then the pan's end.
  const std::vector<LayerView> first_start = scenery_view(g, back);
  for (int tick = 0; tick < 16; ++tick) tick_frame(game);
  const std::vector<LayerView> first_standby = scenery_view(g, back);

  // The game started again: the root's game frame sends main_mc back to its start.
  goto_label_and_play(game, g.root(), "game");
  run_pending_scripts(game);
  ASSERT_EQ(g.child(g.root(), "main_mc"), main);
  ASSERT_EQ(g.child(main, "back_mc"), back) << "a later game keeps the scenery it had";
  ASSERT_EQ(g.at(main).current_frame, 1);
  EXPECT_EQ(first_start, scenery_view(g, back));
  for (int tick = 0; tick < 16; ++tick) tick_frame(game);
  EXPECT_EQ(first_standby, scenery_view(g, back));

  // The clouds scrolled to their start and their first tiles show; nothing took a NaN.
  for (const LayerView& layer : first_start) {
    SCOPED_TRACE(layer.name);
    EXPECT_TRUE(std::isfinite(layer.xscale) && std::isfinite(layer.yscale));
    if (layer.name == "cloud1_mc" || layer.name == "cloud2_mc") {
      EXPECT_EQ(layer.x, 0);
      EXPECT_TRUE(layer.tiles.at(0));
    }
    if (layer.name == "tree_mc") {
      EXPECT_TRUE(layer.cached_scale);
    }
  }
}

}  // namespace
}  // namespace velmora
