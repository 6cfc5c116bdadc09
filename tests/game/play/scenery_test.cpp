/*
 * Checks the scenery code on a small synthetic movie: layer scripts that measure tiles into a
 * LayerRecord, tile placement for the tree and the rail, cloud scrolling, the stage's frame
 * scripts and the parallax update driven by the flight state. scenery_movie builds six-tile layer
 * sprites and a stage sprite that names five layers. Each test builds a fresh GameState, places
 * layers, usually runs run_scenery_layer_script first so the record holds period, width and depth
 * fields, then calls a placement function and reads back matrices and visibility. StageFixture
 * runs every layer script under the stage, so frame scripts and their enter-frame handlers can be
 * stepped tick by tick.
 */
#include "game/play/scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/flight_state.h"
#include "game/game_state.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

// Expected value for record fields that a script leaves unset or cannot measure; `same` treats two
// NaNs as equal.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr uint16_t TILE_SHAPE = 900;  // a 40 x 10 rectangle from the origin
constexpr uint16_t TILE = 901;
constexpr uint16_t NO_FIRST_TILE = 902;   // a layer without "unit1_mc"
constexpr uint16_t NO_SECOND_TILE = 903;  // a layer without "unit2_mc"
// Alias for the stage sprite id, so it sits beside the local ids in the movie.
constexpr uint16_t STAGE = SCENERY_STAGE_ID;

// Tile k sits at x = 100 (k - 1) - 300; "unit1_mc" is drawn twice as wide, 80 px.
std::vector<DisplayTag> tiles(bool first, bool second) {
  std::vector<DisplayTag> tags;
  for (uint16_t k = 1; k <= 6; ++k) {
    // Dropping tile 1 or tile 2 builds the two layers that lack a name a script looks up.
    if ((k == 1 && !first) || (k == 2 && !second)) continue;
    // k = 1 gives -300, k = 3 gives -100 and k = 6 gives 200, so the first two tiles are 100
    // apart.
    const float x = 100.0f * static_cast<float>(k - 1) - 300;
    // An x scale of 2 on tile 1 stretches the 40 px shape to the 80 px that the scripts report as
    // unit_width.
    const Matrix m{k == 1 ? 2.0f : 1.0f, 0, 0, 1, x, 0};
    tags.push_back(test::named(test::with_matrix(test::place(k, TILE), m),
                               "unit" + std::to_string(k) + "_mc"));
  }
  return tags;
}

Movie scenery_movie() {
  Movie movie = test::game_movie();
  add_character(movie, TILE_SHAPE, test::filled_shape({{test::square(0, 0, 40, 10)}}));
  add_character(movie, TILE, test::sprite(movie, {test::frame({test::place(1, TILE_SHAPE)})}));
  // The four tiled layers share one identical six-tile frame; only the script run on them differs.
  for (const uint16_t id : {CLOUD1_LAYER_ID, CLOUD2_LAYER_ID, TREE_LAYER_ID, RAIL_LAYER_ID}) {
    add_character(movie, id, test::sprite(movie, {test::frame(tiles(true, true))}));
  }
  // The mount layer has no tiles at all, yet its script still yields a period of 250.
  add_character(movie, MOUNT_LAYER_ID, test::empty_sprite(1));
  add_character(movie, NO_FIRST_TILE, test::sprite(movie, {test::frame(tiles(false, true))}));
  add_character(movie, NO_SECOND_TILE, test::sprite(movie, {test::frame(tiles(true, false))}));
  // The stage places each layer under the name its scripts and the parallax update look up.
  add_character(movie, STAGE,
                test::sprite(movie, {test::frame({
                                        test::named(test::place(1, TREE_LAYER_ID), "tree_mc"),
                                        test::named(test::place(2, RAIL_LAYER_ID), "rail_mc"),
                                        test::named(test::place(3, MOUNT_LAYER_ID), "mount_mc"),
                                        test::named(test::place(4, CLOUD1_LAYER_ID), "cloud1_mc"),
                                        test::named(test::place(5, CLOUD2_LAYER_ID), "cloud2_mc"),
                                    })}));
  // The stage sprite runs 16 frames; only the first places anything.
  find_character<Sprite>(movie, STAGE)->frames.resize(16);
  return movie;
}

// Plain == never matches NaN, so this predicate lets EXPECT_PRED2 check unset fields.
bool same(double expected, double actual) {
  return (std::isnan(expected) && std::isnan(actual)) || expected == actual;
}

// On a failed lookup this reports the name and returns 0, so the calling test fails and keeps
// running.
InstanceId child(const GameState& game, InstanceId parent, const std::string& name) {
  const std::optional<InstanceId> found = find_child(game.display_list.slots, parent, name);
  EXPECT_TRUE(found) << name;
  return found.value_or(0);
}

double x_of(const GameState& game, InstanceId id) {
  // The matrix holds floats, so expected values that went through float arithmetic are cast to
  // float before they are compared.
  return static_cast<double>(test::slot(game, id).matrix.tx);
}

double y_of(const GameState& game, InstanceId id) {
  return static_cast<double>(test::slot(game, id).matrix.ty);
}

// An unscaled layer reads 100 here, the same unit the tests pass as a scale.
double xscale_of(const GameState& game, InstanceId id) {
  return scale_rotation_of(game.display_list.slots, id).xscale;
}

bool visible(const GameState& game, InstanceId layer, const std::string& name) {
  return test::slot(game, child(game, layer, name)).visible;
}

// Writes the tile's tx directly, so the next placement call tests visibility against this
// position.
void move_tile(GameState& game, InstanceId layer, const std::string& name, float x) {
  occupied_slot(game.display_list.slots, child(game, layer, name))->matrix.tx = x;
}

// Truncates toward zero to a multiple of 1/20: -33.333 becomes -666.66 and then -666, giving
// -33.3.
double trunc20(double v) {
  return std::trunc(v * 20) / 20;
}

// Expected record contents after one layer script has run on one sprite.
struct LayerCase {
  std::string name;
  uint16_t sprite;
  uint16_t script;  // the layer script run on it
  double period;
  double unit_width;
  double depth_a;
  double depth_b;
};

// Period is the distance from unit1 to unit2 (100) and width is unit1's drawn width (80). A
// missing tile leaves the matching field NaN, and the rail script measures no width.
TEST(SceneryLayers, EachScriptMeasuresOnlyItsOwnFieldsAndStopsTheLayer) {
  const LayerCase cases[] = {
      {"cloud", CLOUD1_LAYER_ID, CLOUD1_LAYER_ID, 100, 80, NaN, NaN},
      {"far cloud", CLOUD2_LAYER_ID, CLOUD2_LAYER_ID, 100, 80, NaN, NaN},
      {"mount", MOUNT_LAYER_ID, MOUNT_LAYER_ID, 250, NaN, NaN, NaN},
      {"tree", TREE_LAYER_ID, TREE_LAYER_ID, 100, 80, 0.5, 1.0},
      {"rail", RAIL_LAYER_ID, RAIL_LAYER_ID, 100, NaN, NaN, NaN},
      {"no unit1", NO_FIRST_TILE, CLOUD1_LAYER_ID, NaN, NaN, NaN, NaN},
      {"no unit2", NO_SECOND_TILE, TREE_LAYER_ID, NaN, 80, 0.5, 1.0},
  };
  for (const LayerCase& c : cases) {
    GameState game = test::game_state(scenery_movie());
    const InstanceId layer = test::place(game, 0, 1, c.sprite, "layer");
    // Sentinel for a field no script writes; it must survive the script unchanged.
    game.play.layer_records[layer].cached_scale = 42;
    // The script id can differ from the sprite, so the two "no unit" rows run the cloud and tree
    // scripts on layers that lack a tile.
    run_scenery_layer_script(game, layer, c.script);
    const LayerRecord& record = game.play.layer_records.at(layer);
    EXPECT_PRED2(same, c.period, record.period) << c.name;
    EXPECT_PRED2(same, c.unit_width, record.unit_width) << c.name;
    EXPECT_PRED2(same, c.depth_a, record.depth_a) << c.name;
    EXPECT_PRED2(same, c.depth_b, record.depth_b) << c.name;
    EXPECT_EQ(record.cached_scale, 42) << c.name << ": a field the script does not fill stays";
    // Every script also stops its layer's playback.
    EXPECT_FALSE(test::slot(game, layer).playing) << c.name;
  }
}

// child_x_by_name returns the tx of the first live child with that name, and NaN when there is no
// such child or no such parent.
TEST(SceneryLayers, ChildXByNameTakesTheFirstLiveChildAndIsNaNWithoutOne) {
  GameState game = test::game_state(scenery_movie());
  const InstanceId layer = test::place(game, 0, 1, CLOUD1_LAYER_ID, "layer");
  EXPECT_EQ(child_x_by_name(game.display_list.slots, layer, "unit4_mc"), 0);
  EXPECT_EQ(child_x_by_name(game.display_list.slots, layer, "unit2_mc"), -200);
  // A later child of the same name does not count; a removed one is skipped.
  const InstanceId twin = test::place(game, layer, 20, TILE, "unit2_mc");
  occupied_slot(game.display_list.slots, twin)->matrix.tx = 555;
  EXPECT_EQ(child_x_by_name(game.display_list.slots, layer, "unit2_mc"), -200);
  // Removing the first match makes the twin the first live child, so its 555 comes back.
  remove_instance(game.display_list, child(game, layer, "unit2_mc"));
  EXPECT_EQ(child_x_by_name(game.display_list.slots, layer, "unit2_mc"), 555);
  EXPECT_TRUE(std::isnan(child_x_by_name(game.display_list.slots, layer, "unit9_mc")));
  EXPECT_TRUE(std::isnan(child_x_by_name(game.display_list.slots, 999, "unit1_mc")));
}

// Shared setup: the tree layer sits at the root with its record filled, so period is 100, width
// 80, depth_a 0.5 and depth_b 1.
struct TreeFixture {
  GameState game = test::game_state(scenery_movie());
  InstanceId tree = 0;
  TreeFixture() {
    tree = test::place(game, 0, 1, TREE_LAYER_ID, "tree_mc");
    run_scenery_layer_script(game, tree, TREE_LAYER_ID);
  }
};

TEST(SceneryTree, DepthCorrectedScaleFollowsTheCamera) {
  const struct {
    double camera;
    double tree;
  } cases[] = {{100, 100}, {7000, 100 / (100.0 / 7000 + 1) / 0.5}, {50, 100 / (2 + 1.0) / 0.5}};
  for (const auto& c : cases) {
    TreeFixture f;
    place_tree_units(f.game, f.tree, 0, 0, c.camera, true);
    EXPECT_DOUBLE_EQ(xscale_of(f.game, f.tree), c.tree) << c.camera;
    // Both axes get the same scale, and the value is kept in cached_scale for later calls.
    EXPECT_DOUBLE_EQ(scale_rotation_of(f.game.display_list.slots, f.tree).yscale, c.tree);
    EXPECT_DOUBLE_EQ(f.game.play.layer_records.at(f.tree).cached_scale, c.tree);
    if (c.camera == 7000) {
      EXPECT_NEAR(xscale_of(f.game, f.tree), 197.18, 0.005);
    }
  }
}

// Calling with the last argument false makes place_tree_units ignore the passed scale and reuse
// the cached one from the first call.
TEST(SceneryTree, PositionUsesTheCachedScaleWhenTheScaleIsKept) {
  TreeFixture f;
  place_tree_units(f.game, f.tree, 0, 0, 7000, true);
  const double s = f.game.play.layer_records.at(f.tree).cached_scale;
  // Kept: the scale argument is not used, the cached one is.
  place_tree_units(f.game, f.tree, -1150, 1, 1, false);
  EXPECT_DOUBLE_EQ(xscale_of(f.game, f.tree), s);
  // The expected x traces -1150 / 2 = -575, then fmod 100 = -75, then times s / 100, truncated to
  // 1/20 and stored as a float.
  EXPECT_EQ(x_of(f.game, f.tree),
            static_cast<double>(static_cast<float>(trunc20(-75 / 100.0 * s))));
  EXPECT_EQ(y_of(f.game, f.tree), static_cast<double>(static_cast<float>(trunc20(s / 100 * 75))));
  // The layer is marked as moved by script.
  EXPECT_TRUE(test::slot(f.game, f.tree).script_transform);
}

// Visibility edges are strict. A tile shows if tx > -330 and tx < 450, so -331 and 450 hide while
// -329 and 449 show.
TEST(SceneryTree, TilesShowOnlyInsideTheScreenAndTheMiddleOneAlways) {
  TreeFixture f;
  // Scale 100 at x 0: f = 0, left = -250 - 80 = -330, right = 450.
  move_tile(f.game, f.tree, "unit1_mc", -331);
  move_tile(f.game, f.tree, "unit2_mc", -329);
  move_tile(f.game, f.tree, "unit4_mc", 449);
  move_tile(f.game, f.tree, "unit5_mc", 450);
  move_tile(f.game, f.tree, "unit6_mc", 460);
  // The middle tile is hidden first, so the expectation below shows that placement turns it back
  // on whatever its position.
  occupied_slot(f.game.display_list.slots, child(f.game, f.tree, "unit3_mc"))->visible = false;
  place_tree_units(f.game, f.tree, 0, 0, 100, true);
  EXPECT_FALSE(visible(f.game, f.tree, "unit1_mc"));
  EXPECT_TRUE(visible(f.game, f.tree, "unit2_mc"));
  EXPECT_TRUE(visible(f.game, f.tree, "unit3_mc"));
  EXPECT_TRUE(visible(f.game, f.tree, "unit4_mc"));
  EXPECT_FALSE(visible(f.game, f.tree, "unit5_mc"));
  EXPECT_FALSE(visible(f.game, f.tree, "unit6_mc"));
}

TEST(SceneryRail, PlacesAtTheCameraScaleAndShowsTilesWithinTheEdges) {
  GameState game = test::game_state(scenery_movie());
  const InstanceId rail = test::place(game, 0, 1, RAIL_LAYER_ID, "rail_mc");
  run_scenery_layer_script(game, rail, RAIL_LAYER_ID);
  // Scale 200 at x -250: fmod(-250, 100) = -50, x = -100; f = -100,
  // left = (-250 + 100) / 2 - 100 = -175, right = (450 + 100) / 2 = 275.
  move_tile(game, rail, "unit1_mc", -176);
  move_tile(game, rail, "unit2_mc", -174);
  move_tile(game, rail, "unit4_mc", 274);
  move_tile(game, rail, "unit5_mc", 275);
  place_scenery_units(game, rail, -250, 0.5, 200, true);
  // With x -250, y 0.5 and scale 200 these are the exact results, using the arithmetic in the
  // comment above.
  EXPECT_EQ(x_of(game, rail), -100);
  EXPECT_EQ(y_of(game, rail), 150);
  EXPECT_EQ(xscale_of(game, rail), 200);
  EXPECT_FALSE(visible(game, rail, "unit1_mc"));
  EXPECT_TRUE(visible(game, rail, "unit2_mc"));
  EXPECT_TRUE(visible(game, rail, "unit4_mc"));
  EXPECT_FALSE(visible(game, rail, "unit5_mc"));
  EXPECT_TRUE(visible(game, rail, "unit3_mc")) << "the rail has no rule for its middle tile";
}

// With a NaN scale the layer keeps tx 12, y 0 and its unscaled 100. Every edge comparison involves
// NaN, so each tested tile hides, while the untested middle tile keeps its visibility.
TEST(SceneryRail, ANaNScaleMovesNothingAndHidesEveryTileItTests) {
  GameState game = test::game_state(scenery_movie());
  const InstanceId rail = test::place(game, 0, 1, RAIL_LAYER_ID, "rail_mc");
  run_scenery_layer_script(game, rail, RAIL_LAYER_ID);
  occupied_slot(game.display_list.slots, rail)->matrix.tx = 12;
  place_scenery_units(game, rail, 1000, 1, NaN, true);
  EXPECT_EQ(x_of(game, rail), 12);
  EXPECT_EQ(y_of(game, rail), 0);
  EXPECT_EQ(xscale_of(game, rail), 100);
  for (const char* name : {"unit1_mc", "unit2_mc", "unit4_mc", "unit5_mc", "unit6_mc"}) {
    EXPECT_FALSE(visible(game, rail, name)) << name;
  }
  EXPECT_TRUE(visible(game, rail, "unit3_mc"));
}

// The far cloud's x is fmod(floor(1000 / 200), 4) = 1 and the near cloud's is fmod(floor(1000 /
// 300), 4) = 3.
TEST(SceneryClouds, TheFarCloudDriftsAtOneTwoHundredthAndTheOtherAtOneThreeHundredth) {
  GameState game = test::game_state(scenery_movie());
  const InstanceId near = test::place(game, 0, 1, CLOUD1_LAYER_ID, "cloud1_mc");
  const InstanceId far = test::place(game, 0, 2, CLOUD2_LAYER_ID, "cloud2_mc");
  for (const InstanceId layer : {near, far}) {
    // The records are filled by hand, without a script, to pick a period of 4 that makes the wrap
    // visible.
    game.play.layer_records[layer].period = 4;
    game.play.layer_records[layer].unit_width = 80;
  }
  scroll_scenery_layer(game, far, 1000);
  scroll_scenery_layer(game, near, 1000);
  EXPECT_EQ(x_of(game, far), std::fmod(5, 4));
  EXPECT_EQ(x_of(game, near), std::fmod(3, 4));
  // Negative distances keep their sign through floor and fmod.
  scroll_scenery_layer(game, near, -1000);
  // floor(-1000 / 300) = -4, and fmod(-4, 4) is -0, which compares equal to 0.
  EXPECT_EQ(x_of(game, near), std::fmod(-4, 4));
}

TEST(SceneryClouds, TilesFollowTheLayersNewX) {
  GameState game = test::game_state(scenery_movie());
  const InstanceId cloud = test::place(game, 0, 1, CLOUD1_LAYER_ID, "cloud1_mc");
  game.play.layer_records[cloud].period = 10;
  game.play.layer_records[cloud].unit_width = 80;
  // x 1500 gives e = fmod(5, 10) = 5: unit1 shows above -335, unit2 below 445.
  const struct {
    float unit1;
    float unit2;
    bool shown1;
    bool shown2;
  } cases[] = {{-334, 444, true, true}, {-335, 445, false, false}, {-400, 0, false, true}};
  for (const auto& c : cases) {
    move_tile(game, cloud, "unit1_mc", c.unit1);
    move_tile(game, cloud, "unit2_mc", c.unit2);
    // Each case scrolls again, so visibility is recomputed from the tiles just moved.
    scroll_scenery_layer(game, cloud, 1500);
    EXPECT_EQ(x_of(game, cloud), 5);
    EXPECT_EQ(visible(game, cloud, "unit1_mc"), c.shown1) << c.unit1;
    EXPECT_EQ(visible(game, cloud, "unit2_mc"), c.shown2) << c.unit2;
  }
}

TEST(SceneryClouds, WithoutAPeriodTheLayerStaysAndOnlyANaNBoundHidesATile) {
  GameState game = test::game_state(scenery_movie());
  // Without "unit2_mc" the period is NaN but the first tile's width is known: the layer keeps
  // its x and the tile follows its rule against it.
  const InstanceId cloud = test::place(game, 0, 1, NO_SECOND_TILE, "cloud1_mc");
  run_scenery_layer_script(game, cloud, CLOUD1_LAYER_ID);
  ASSERT_TRUE(std::isnan(game.play.layer_records.at(cloud).period));
  // A nonzero x shows that a NaN period leaves the layer where it was instead of moving it.
  occupied_slot(game.display_list.slots, cloud)->matrix.tx = 7;
  scroll_scenery_layer(game, cloud, 1000);
  EXPECT_EQ(x_of(game, cloud), 7);
  EXPECT_TRUE(visible(game, cloud, "unit1_mc")) << "-300 > -250 - 7 - 80";
  // -340 is below -337, so unit1 now hides.
  move_tile(game, cloud, "unit1_mc", -340);
  scroll_scenery_layer(game, cloud, 1000);
  EXPECT_FALSE(visible(game, cloud, "unit1_mc"));

  // Without a record the width is NaN too: the first tile hides wherever it is.
  const InstanceId bare = test::place(game, 0, 2, CLOUD1_LAYER_ID, "cloud2_mc");
  move_tile(game, bare, "unit2_mc", 500);
  scroll_scenery_layer(game, bare, 1000);
  EXPECT_EQ(x_of(game, bare), 0);
  EXPECT_FALSE(visible(game, bare, "unit1_mc"));
  EXPECT_FALSE(visible(game, bare, "unit2_mc")) << "500 is past 450 - 0";
  move_tile(game, bare, "unit2_mc", 449);
  scroll_scenery_layer(game, bare, 1000);
  EXPECT_TRUE(visible(game, bare, "unit2_mc")) << "its bound, 450 - e, holds no NaN";
}

// Places the stage, whose first frame places the five named layers, then runs each layer's script
// with that layer's own character id, as the stage scripts expect.
struct StageFixture {
  GameState game = test::game_state(scenery_movie());
  InstanceId stage = 0;
  InstanceId tree = 0;
  InstanceId rail = 0;
  StageFixture() {
    stage = test::place(game, 0, 1, STAGE, "back_mc");
    tree = child(game, stage, "tree_mc");
    rail = child(game, stage, "rail_mc");
    for (const char* name : {"tree_mc", "rail_mc", "mount_mc", "cloud1_mc", "cloud2_mc"}) {
      const InstanceId layer = child(game, stage, name);
      run_scenery_layer_script(game, layer, *test::slot(game, layer).character_id);
    }
  }
  // One enter-frame event on the stage, which runs whatever handler a stage frame script
  // registered.
  void tick() { invoke_event_handler(game, EventTable::EnterFrame, stage); }
  // True while a stage frame script still has an enter-frame handler registered for the stage.
  bool has_closure() const { return game.clip_runtime.enter_frame_handlers.contains(stage); }
};

// Frame 1 stops the stage, places every layer for a camera of 7000 at distance 86.18, and
// registers an ease that brings the stage scale down to 100 over 16 ticks before removing itself.
TEST(SceneryStage, FrameOnePlacesTheLaunchSpotAndTheCameraEasesOutIn16Ticks) {
  StageFixture f;
  const InstanceId far = child(f.game, f.stage, "cloud2_mc");
  // A nonzero tx on the far cloud shows that frame 1 scrolls it back to 0.
  occupied_slot(f.game.display_list.slots, far)->matrix.tx = 33;
  run_scenery_stage_script(f.game, f.stage, 1);
  EXPECT_FALSE(test::slot(f.game, f.stage).playing);
  EXPECT_EQ(x_of(f.game, far), 0) << "the clouds are scrolled to floor(86 / 200) = 0";
  EXPECT_NEAR(xscale_of(f.game, f.tree), 197.18, 0.005);
  // No ease has run on this stage yet: the rail takes the scale every ease ends at, 100 %, as
  // a later game's stage keeps it, and moves to fmod(86.18, 100).
  EXPECT_EQ(xscale_of(f.game, f.rail), 100);
  // 86.18 truncated to 1/20 is 86.15.
  EXPECT_EQ(x_of(f.game, f.rail), static_cast<double>(86.15f));
  ASSERT_TRUE(f.has_closure());

  // The stage scale after each tick, used to check the start, the midpoint, the end and that every
  // step goes down.
  std::vector<double> scales;
  for (int tick = 1; tick <= 16; ++tick) {
    ASSERT_TRUE(f.has_closure()) << tick;
    f.tick();
    scales.push_back(f.game.play.stage_scales.at(f.stage));
  }
  EXPECT_FALSE(f.has_closure());
  EXPECT_DOUBLE_EQ(scales[0], 7000);
  EXPECT_NEAR(scales[7], 436.8, 0.05);
  EXPECT_DOUBLE_EQ(scales[15], 100);
  for (size_t k = 1; k < scales.size(); ++k) EXPECT_LT(scales[k], scales[k - 1]);
  // The last tick puts the whole field in view: tree at 100, rail at 100, x 200, y 0.
  EXPECT_DOUBLE_EQ(xscale_of(f.game, f.tree), 100);
  EXPECT_DOUBLE_EQ(xscale_of(f.game, f.rail), 100);
  // At the end x is 200, and fmod(200, 100) = 0.
  EXPECT_EQ(x_of(f.game, f.rail), std::fmod(200, 100));
  EXPECT_EQ(y_of(f.game, f.rail), 0);
}

// The first tick of the ease uses scale 7000, the same camera frame 1 used, so the tree does not
// move and the rail jumps to 7000.
TEST(SceneryStage, TheEaseStartsWhereFrameOneLeftTheLayers) {
  StageFixture f;
  run_scenery_stage_script(f.game, f.stage, 1);
  const double tree_x = x_of(f.game, f.tree);
  const double tree_y = y_of(f.game, f.tree);
  f.tick();
  EXPECT_EQ(x_of(f.game, f.tree), tree_x);
  EXPECT_EQ(y_of(f.game, f.tree), tree_y);
  EXPECT_DOUBLE_EQ(xscale_of(f.game, f.rail), 7000);
}

TEST(SceneryStage, FrameFifteenSlidesTheLayersFor30TicksAndPlaysOn) {
  StageFixture f;
  // Starts from the scale an ease leaves behind, since frame 15 does not set one itself.
  f.game.play.stage_scales[f.stage] = 100;
  run_scenery_stage_script(f.game, f.stage, 15);
  EXPECT_FALSE(test::slot(f.game, f.stage).playing);
  for (int k = 1; k <= 30; ++k) {
    ASSERT_TRUE(f.has_closure()) << k;
    f.tick();
    // The slide covers 200 px in 30 steps of 200 / 30. At k = 1 x is 193.33, and fmod 100 gives
    // 93.33, truncated to 93.3.
    const double x = -(6.666666666666667 * k - 200);
    EXPECT_EQ(x_of(f.game, f.rail),
              static_cast<double>(static_cast<float>(trunc20(std::fmod(x, 100)))))
        << k;
    // The stage stays stopped until the thirtieth tick, which restarts it and removes the handler.
    EXPECT_EQ(test::slot(f.game, f.stage).playing, k == 30) << k;
  }
  EXPECT_FALSE(f.has_closure());
}

TEST(SceneryStage, FramesTwoAndSixteenOnlyStop) {
  // For these frames the script only stops the stage: it registers no handler and moves no layer.
  for (const uint16_t frame : {2, 16}) {
    StageFixture f;
    const double rail_x = x_of(f.game, f.rail);
    run_scenery_stage_script(f.game, f.stage, frame);
    EXPECT_FALSE(test::slot(f.game, f.stage).playing) << frame;
    EXPECT_FALSE(f.has_closure()) << frame;
    EXPECT_EQ(x_of(f.game, f.rail), rail_x);
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// In the shown cases each unit of distance is -150 px (10.5 gives -1575 and 2 gives -300). The
// flag set to true recomputes the scales from the zoom.
TEST(SceneryParallax, TheLayersFollowTheDistanceFlown) {
  StageFixture f;
  FlightState& flight = f.game.chara.flight;
  flight.distance = 10.5;  // X = -1575 px
  flight.zoom = 50;
  update_parallax(f.game, f.stage, true);
  const double tree_scale = 100 / (100.0 / 50 + 1) / 0.5;
  EXPECT_DOUBLE_EQ(xscale_of(f.game, f.tree), tree_scale);
  EXPECT_EQ(x_of(f.game, f.tree), static_cast<double>(static_cast<float>(
                                      trunc20(std::fmod(-1575 / 2.0, 100) / 100 * tree_scale))));
  EXPECT_EQ(xscale_of(f.game, f.rail), 50);
  // The rail takes the zoom as its scale: fmod(-1575, 100) = -75, times 50 / 100 gives -37.5.
  EXPECT_EQ(x_of(f.game, f.rail), std::fmod(-1575, 100) * 50 / 100);
  EXPECT_EQ(y_of(f.game, f.rail), 0);
  const InstanceId mount = child(f.game, f.stage, "mount_mc");
  // floor(-5.25) = -6 and fmod(-6, 250) = -6. The mount hides at this zoom.
  EXPECT_EQ(x_of(f.game, mount), std::fmod(std::floor(-1575 / 300.0), 250));
  EXPECT_FALSE(test::slot(f.game, mount).visible);
  EXPECT_EQ(x_of(f.game, child(f.game, f.stage, "cloud2_mc")),
            std::fmod(std::floor(-1575 / 200.0), 100));
  EXPECT_EQ(x_of(f.game, child(f.game, f.stage, "cloud1_mc")),
            std::fmod(std::floor(-1575 / 300.0), 100));
}

TEST(SceneryParallax, AnUnchangedZoomKeepsTheScalesAndTheMountainsShowFarOut) {
  StageFixture f;
  FlightState& flight = f.game.chara.flight;
  flight.zoom = 50;
  update_parallax(f.game, f.stage, true);
  const double tree_scale = xscale_of(f.game, f.tree);
  flight.zoom = 30;
  flight.distance = 2;
  // With the flag false, the tree keeps its cached scale and the rail keeps xscale 50, while
  // positions still follow the new distance and zoom.
  update_parallax(f.game, f.stage, false);
  EXPECT_DOUBLE_EQ(xscale_of(f.game, f.tree), tree_scale);
  EXPECT_EQ(xscale_of(f.game, f.rail), 50);
  // The tree moves with its cached scale; the rail multiplies by the zoom it is given.
  EXPECT_EQ(x_of(f.game, f.tree), static_cast<double>(static_cast<float>(
                                      trunc20(std::fmod(-300 / 2.0, 100) / 100 * tree_scale))));
  // fmod(-300, 100) is -0, so the rail sits at 0 whatever the zoom.
  EXPECT_EQ(x_of(f.game, f.rail), std::fmod(-300, 100) * 30 / 100);
  const InstanceId mount = child(f.game, f.stage, "mount_mc");
  // The mount shows at zoom 30 and hides at 40, so it shows only while the zoom is below 40.
  EXPECT_TRUE(test::slot(f.game, mount).visible);
  flight.zoom = 40;
  update_parallax(f.game, f.stage, false);
  EXPECT_FALSE(test::slot(f.game, mount).visible) << "strictly below 40";
}

// Without a layer record the mount is neither moved nor hidden, even at a zoom of 20 and distance
// 100.
TEST(SceneryParallax, AMountWithoutARecordStaysWhereItIs) {
  StageFixture f;
  const InstanceId mount = child(f.game, f.stage, "mount_mc");
  f.game.play.layer_records.erase(mount);
  occupied_slot(f.game.display_list.slots, mount)->matrix.tx = 21;
  f.game.chara.flight.distance = 100;
  f.game.chara.flight.zoom = 20;
  update_parallax(f.game, f.stage, true);
  EXPECT_EQ(x_of(f.game, mount), 21);
  EXPECT_TRUE(test::slot(f.game, mount).visible);
}

}  // namespace
}  // namespace velmora
