/*
 * Places the parallax scenery layers and shows only the tiles near the screen. A layer's own frame
 * script, or the stage's frame 1 for a new layer, stores its tile period and width in
 * play.layer_records; the placing functions read them and place a layer at NaN when its record is
 * missing. The stage sprite's frame 1 places the layers at the launch pose and registers
 * camera_ease_tick, which writes the eased scale to play.stage_scales each tick. Frame 15
 * registers scenery_slide_tick, which reads that scale back. During flight, update_parallax places
 * the same layers from the flight distance and zoom.
 */
#include "game/play/scenery.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "display/bounds.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/sprite_ids.h"

namespace velmora {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Where frame 1 of the scenery stage sprite puts the layers, and the ease that follows: from
// 7000 % on the launch spot to 100 % on the whole field in 15 frames.
constexpr double STAGE_START_X = 86.17857142857143;
constexpr double STAGE_START_Y = 1.980952380952381;
constexpr double STAGE_START_SCALE = 7000;
constexpr CameraEase STAGE_EASE{0, 15, -200, -86.17857142857143, 0, 297.14285714285717, 100, 7000};
// The slide moves the scenery x from 193.3 at tick 1 to 0 at tick 30.
constexpr double SLIDE_STEP = 6.666666666666667;  // px per tick, 200 px in 30 ticks
constexpr double SLIDE_TICKS = 30;
// The mountain layer's period is fixed, not measured from its tiles.
constexpr double MOUNT_PERIOD = 250;

// The screen's edges in a layer's space, before its scale: tiles past them cannot be seen.
constexpr double LEFT_EDGE = -250;
constexpr double RIGHT_EDGE = 450;

const LayerRecord* layer_record(const GameState& game, InstanceId layer) {
  const auto found = game.play.layer_records.find(layer);
  return found == game.play.layer_records.end() ? nullptr : &found->second;
}

// A vacant id is ignored.
void set_visible(std::vector<InstanceSlot>& slots, InstanceId id, bool visible) {
  if (Instance* slot = occupied_slot(slots, id)) slot->visible = visible;
}

// A tile is visible exactly when its x passes the test; a NaN bound hides it.
template <typename Test>
void show_tile_when(GameState& game, InstanceId layer, const char* name, Test test) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  const std::optional<InstanceId> tile = find_child(slots, layer, name);
  if (!tile) return;
  // Comparisons with NaN are false, so a tile whose bound or x is NaN is hidden.
  set_visible(slots, *tile, test(x_of(slots, *tile)));
}

// unit3_mc is in neither list: only place_tree_units shows it, and always.
constexpr std::array<const char*, 2> LEFT_TILES{"unit1_mc", "unit2_mc"};
constexpr std::array<const char*, 3> RIGHT_TILES{"unit4_mc", "unit5_mc", "unit6_mc"};

void show_tiles_within(GameState& game, InstanceId layer, double left, double right) {
  for (const char* name : LEFT_TILES) {
    // Left tiles stay visible while strictly right of the left bound, right tiles while strictly
    // left of the right bound.
    show_tile_when(game, layer, name, [left](double x) { return x > left; });
  }
  for (const char* name : RIGHT_TILES) {
    show_tile_when(game, layer, name, [right](double x) { return x < right; });
  }
}

// The width of the first tile under its own matrix: 0 when it draws nothing, NaN without it.
double first_tile_width(const GameState& game, InstanceId layer) {
  const std::vector<InstanceSlot>& slots = game.display_list.slots;
  const std::optional<InstanceId> tile = find_child(slots, layer, "unit1_mc");
  if (!tile) return NaN;
  const Rect bounds =
      instance_bounds(game.display_list, *tile, occupied_slot(slots, *tile)->matrix);
  // An empty box (xmin above xmax) counts as width 0, not a negative width.
  if (bounds.xmin > bounds.xmax) return 0;
  return static_cast<double>(bounds.xmax) - static_cast<double>(bounds.xmin);
}

double tile_period(const GameState& game, InstanceId layer) {
  const std::vector<InstanceSlot>& slots = game.display_list.slots;
  // NaN when either tile is missing.
  return child_x_by_name(slots, layer, "unit2_mc") - child_x_by_name(slots, layer, "unit1_mc");
}

void set_scale(GameState& game, InstanceId id, double scale) {
  set_yscale(game.display_list.slots, id, scale);
  set_xscale(game.display_list.slots, id, scale);
}

void with_child(GameState& game, InstanceId parent, const char* name, auto action) {
  if (const std::optional<InstanceId> child = find_child(game.display_list.slots, parent, name)) {
    action(*child);
  }
}

// What a layer's own script records of its tiles; other fields of the record are kept.
void measure_scenery_layer(GameState& game, InstanceId layer, uint16_t character_id) {
  // operator[] gives a layer without a record a default one, whose unset fields keep their
  // defaults.
  LayerRecord& record = game.play.layer_records[layer];
  switch (character_id) {
    case CLOUD1_LAYER_ID:
    case CLOUD2_LAYER_ID:
      record.period = tile_period(game, layer);
      record.unit_width = first_tile_width(game, layer);
      break;
    case MOUNT_LAYER_ID:
      record.period = MOUNT_PERIOD;
      break;
    case TREE_LAYER_ID:
      record.period = tile_period(game, layer);
      record.unit_width = first_tile_width(game, layer);
      // With depth_a 0.5 and depth_b 1 the trees move at half the camera's x and scale as
      // place_tree_units works out.
      record.depth_a = 0.5;
      record.depth_b = 1.0;
      break;
    case RAIL_LAYER_ID:
      record.period = tile_period(game, layer);
      break;
    default:
      break;
  }
}

// On a new stage clip the layers' own frame 1 runs after the stage's (a parent's frame event
// comes before its new children's), so the stage measures the layers that have no record yet,
// as their scripts will: the first game's scenery starts where a later game's does.
void measure_new_layers(GameState& game, InstanceId stage_clip) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  for (const InstanceId child : child_indices(slots, stage_clip)) {
    const Instance* slot = occupied_slot(slots, child);
    if (slot == nullptr || !slot->character_id || !is_scenery_layer(*slot->character_id)) continue;
    // Layers already recorded are skipped, so a record from an earlier game is not measured again
    // here.
    if (game.play.layer_records.contains(child)) continue;
    measure_scenery_layer(game, child, *slot->character_id);
  }
}

}  // namespace

bool is_scenery_layer(uint16_t character_id) {
  switch (character_id) {
    case CLOUD1_LAYER_ID:
    case CLOUD2_LAYER_ID:
    case MOUNT_LAYER_ID:
    case TREE_LAYER_ID:
    case RAIL_LAYER_ID:
      return true;
    default:
      return false;
  }
}

void run_scenery_layer_script(GameState& game, InstanceId layer, uint16_t character_id) {
  stop_instance(game, layer);
  // Measures again on each run, overwriting the fields this layer's case sets.
  measure_scenery_layer(game, layer, character_id);
}

void run_scenery_stage_script(GameState& game, InstanceId stage_clip, uint16_t frame) {
  switch (frame) {
    case 1: {
      stop_instance(game, stage_clip);
      // Must come before update_scenery so the first game's layers have periods when placed.
      measure_new_layers(game, stage_clip);
      // The rail keeps the scale the last ease left; before any ease, the one every ease ends at.
      const auto scale = game.play.stage_scales.find(stage_clip);
      const double rail_scale =
          scale == game.play.stage_scales.end() ? STAGE_EASE.scale_end : scale->second;
      // The trees take the launch scale directly; only the rail takes rail_scale.
      update_scenery(game, stage_clip, STAGE_START_X, STAGE_START_Y, STAGE_START_SCALE, rail_scale,
                     true);
      game.clip_runtime.enter_frame_handlers.insert_or_assign(
          stage_clip, InstanceClosure([ease = STAGE_EASE](GameState& g, InstanceId id) mutable {
            return camera_ease_tick(g, id, ease);
          }));
      break;
    }
    case 2:
    case 16:
      stop_instance(game, stage_clip);
      break;
    case 15:
      stop_instance(game, stage_clip);
      game.clip_runtime.enter_frame_handlers.insert_or_assign(
          stage_clip, InstanceClosure([counter = 0.0](GameState& g, InstanceId id) mutable {
            return scenery_slide_tick(g, id, counter);
          }));
      break;
    default:
      break;
  }
}

double child_x_by_name(const std::vector<InstanceSlot>& slots, InstanceId parent,
                       const std::string& name) {
  const std::optional<InstanceId> child = find_child(slots, parent, name);
  return child ? x_of(slots, *child) : NaN;
}

void update_scenery(GameState& game, InstanceId stage_clip, double x, double y, double tree_scale,
                    double rail_scale, bool with_clouds) {
  with_child(game, stage_clip, "tree_mc",
             [&](InstanceId tree) { place_tree_units(game, tree, x, y, tree_scale, true); });
  with_child(game, stage_clip, "rail_mc",
             [&](InstanceId rail) { place_scenery_units(game, rail, x, y, rail_scale, true); });
  // The ease and the slide pass false, so the clouds are placed only by frame 1 and
  // update_parallax.
  if (!with_clouds) return;
  with_child(game, stage_clip, "cloud1_mc",
             [&](InstanceId cloud) { scroll_scenery_layer(game, cloud, x); });
  with_child(game, stage_clip, "cloud2_mc",
             [&](InstanceId cloud) { scroll_scenery_layer(game, cloud, x); });
}

void place_tree_units(GameState& game, InstanceId layer, double x, double y, double scale,
                      bool set_scale_too) {
  LayerRecord record;
  // Without a record the defaults are used, and nothing is written back unless the scale is set.
  if (const LayerRecord* found = layer_record(game, layer)) record = *found;
  double s = record.cached_scale;
  const double a = record.depth_a;
  const double b = record.depth_b;
  if (set_scale_too) {
    // Nearer layers grow faster than the camera's zoom.
    s = 100 / (100 / scale + b) / a;
    game.play.layer_records[layer].cached_scale = s;
    set_scale(game, layer, s);
  }
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // The layer moves at 1 / (depth_b + 1) of the camera's x, wrapped by the period so the same
  // tiles repeat.
  set_x(slots, layer, std::fmod(x / (b + 1), record.period) / 100 * s);
  set_y(slots, layer, s / 100 * (y * a * 150));
  const double f = x_of(slots, layer);
  // The screen edges are taken into the layer's own space, (edge - x) × 100 / scale; with x 0 and
  // scale 200 the right bound is 225. The left bound is widened by a tile's width so a tile
  // reaching in from the left still shows.
  const double left = (LEFT_EDGE - f) * 100 / s - record.unit_width;
  const double right = (RIGHT_EDGE - f) * 100 / s;
  show_tiles_within(game, layer, left, right);
  with_child(game, layer, "unit3_mc",
             [&](InstanceId middle) { set_visible(game.display_list.slots, middle, true); });
}

void place_scenery_units(GameState& game, InstanceId layer, double x, double y, double scale,
                         bool set_scale_too) {
  const LayerRecord* record = layer_record(game, layer);
  const double period = record ? record->period : NaN;
  // When the scale is not set, the positions below still use the scale passed in.
  if (set_scale_too) set_scale(game, layer, scale);
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  set_x(slots, layer, std::fmod(x, period) * scale / 100);
  set_y(slots, layer, y * 150 * scale / 100);
  const double f = x_of(slots, layer);
  // The left bound is widened by a whole period instead of a tile width.
  const double left = (LEFT_EDGE - f) * 100 / scale - period;
  const double right = (RIGHT_EDGE - f) * 100 / scale;
  show_tiles_within(game, layer, left, right);
}

void scroll_scenery_layer(GameState& game, InstanceId layer, double x) {
  const LayerRecord* record = layer_record(game, layer);
  const double period = record ? record->period : NaN;
  const double width = record ? record->unit_width : NaN;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  const Instance* slot = occupied_slot(slots, layer);
  const bool far = slot != nullptr && slot->character_id == CLOUD2_LAYER_ID;
  // cloud2 divides by 200 and every other layer here by 300; the clouds are never scaled, so their
  // tile bounds use the edges as they are.
  const double divisor = far ? 200 : 300;
  // Floored and wrapped by the period; a missing record gives NaN and hides both tiles.
  set_x(slots, layer, std::fmod(std::floor(x / divisor), period));
  const double e = x_of(slots, layer);
  show_tile_when(game, layer, "unit1_mc",
                 [&](double tile) { return tile > LEFT_EDGE - e - width; });
  show_tile_when(game, layer, "unit2_mc", [&](double tile) { return tile < RIGHT_EDGE - e; });
}

bool camera_ease_tick(GameState& game, InstanceId stage_clip, CameraEase& ease) {
  const double n = ease.frame;
  const double h = n * n / ease.frames / ease.frames;
  // The same easing as zoom_pan_tick: the reciprocal of the scale moves linearly with h.
  const double s = 1 / ((1 / ease.scale_end - 1 / ease.scale_start) * h + 1 / ease.scale_start);
  // Stored each tick so the slide and the next frame 1 find the scale the ease left.
  game.play.stage_scales[stage_clip] = s;
  const double x = -((ease.x_end - ease.x_start) * h + ease.x_start);
  const double y = ((ease.y_end - ease.y_start) * h + ease.y_start) / 150;
  update_scenery(game, stage_clip, x, y, s, s, false);
  ease.frame = n + 1;
  // True on the tick after drawing h = 1, the 16th.
  return ease.frame > ease.frames;
}

bool scenery_slide_tick(GameState& game, InstanceId stage_clip, double& counter) {
  counter += 1;
  const auto found = game.play.stage_scales.find(stage_clip);
  const double s = found == game.play.stage_scales.end() ? NaN : found->second;
  // The slide keeps the ease's last scale; a stage the ease never ran on gets NaN.
  update_scenery(game, stage_clip, -(SLIDE_STEP * counter - 200), 0, s, s, false);
  // The counter goes up by exactly 1 from 0, so the equality is met on tick 30; play_instance then
  // resumes the stage's timeline.
  if (counter != SLIDE_TICKS) return false;
  play_instance(game, stage_clip);
  return true;
}

void update_parallax(GameState& game, InstanceId back, bool zoom_changed) {
  // The flight distance times -150 is the camera x; y is always 0.
  const double x = game.chara.flight.distance * -150;
  const double zoom = game.chara.flight.zoom;
  with_child(game, back, "tree_mc",
             [&](InstanceId tree) { place_tree_units(game, tree, x, 0, zoom, zoom_changed); });
  with_child(game, back, "rail_mc",
             [&](InstanceId rail) { place_scenery_units(game, rail, x, 0, zoom, zoom_changed); });
  with_child(game, back, "mount_mc", [&](InstanceId mount) {
    const LayerRecord* record = layer_record(game, mount);
    // The mountain period comes from its record, MOUNT_PERIOD once the layer's script has run,
    // else NaN.
    const double period = record ? record->period : NaN;
    set_x(game.display_list.slots, mount, std::fmod(std::floor(x / 300), period));
    // The mountains show only once the camera is far out.
    set_visible(game.display_list.slots, mount, zoom < 40);
  });
  with_child(game, back, "cloud1_mc",
             [&](InstanceId cloud) { scroll_scenery_layer(game, cloud, x); });
  with_child(game, back, "cloud2_mc",
             [&](InstanceId cloud) { scroll_scenery_layer(game, cloud, x); });
}

}  // namespace velmora
