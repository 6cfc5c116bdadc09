#pragma once
// The parallax scenery behind the play screen: the tree, rail, mount and cloud layers with their
// repeating tiles, the scenery stage sprite's scripts and the camera that eases it in.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// One scenery layer's tiles. Every field stays NaN until the layer's own script measures it, so
// a layer without its tiles moves nowhere.
struct LayerRecord {
  double period = std::numeric_limits<double>::quiet_NaN();        // px, the tiles' repeat
  double unit_width = std::numeric_limits<double>::quiet_NaN();    // px, the first tile's width
  double cached_scale = std::numeric_limits<double>::quiet_NaN();  // percent, the tree's last
  double depth_a = std::numeric_limits<double>::quiet_NaN();       // the tree's depth factors
  double depth_b = std::numeric_limits<double>::quiet_NaN();
};

// The camera ease of the scenery stage sprite: the reciprocal of the scale moves linearly with
// the eased time h = n^2 / N^2.
struct CameraEase {
  double frame = 0;
  double frames = 0;
  double x_end = 0;
  double x_start = 0;
  double y_end = 0;
  double y_start = 0;
  double scale_end = 0;
  double scale_start = 0;
};

// The layer sprites 277, 279, 282, 283 and 287.
bool is_scenery_layer(uint16_t character_id);
// Every frame of the layer sprites 277, 279, 282, 283 and 287: stopped, their tiles measured.
void run_scenery_layer_script(GameState& game, InstanceId layer, uint16_t character_id);
// Frames 1, 2, 15 and 16 of the scenery stage sprite 288.
void run_scenery_stage_script(GameState& game, InstanceId stage_clip, uint16_t frame);

// The x of the first live child with that name, in depth order; NaN when there is none.
double child_x_by_name(const std::vector<InstanceSlot>& slots, InstanceId parent,
                       const std::string& name);

// Places the tree and rail layers of the stage clip, and with_clouds the two cloud layers.
void update_scenery(GameState& game, InstanceId stage_clip, double x, double y, double tree_scale,
                    double rail_scale, bool with_clouds);
// The tree layer, scaled for its depth, and its tiles shown only where they can be seen.
void place_tree_units(GameState& game, InstanceId layer, double x, double y, double scale,
                      bool set_scale);
// The rail layer at the camera's scale, and its tiles shown only where they can be seen.
void place_scenery_units(GameState& game, InstanceId layer, double x, double y, double scale,
                         bool set_scale);
// A cloud layer, drifting at a fraction of x (1/200 for sprite 279, 1/300 otherwise).
void scroll_scenery_layer(GameState& game, InstanceId layer, double x);

// onEnterFrame of the scenery stage sprite while the camera eases in; true on its last tick.
bool camera_ease_tick(GameState& game, InstanceId stage_clip, CameraEase& ease);
// onEnterFrame of the scenery stage sprite while it slides to the launch position over 30 ticks;
// true on the last, which lets the sprite play on.
bool scenery_slide_tick(GameState& game, InstanceId stage_clip, double& counter);

// The flight's last step each tick: back_mc's layers follow the distance flown; the tree and
// rail rescale only when the zoom changed this tick.
void update_parallax(GameState& game, InstanceId back, bool zoom_changed);

}  // namespace velmora
