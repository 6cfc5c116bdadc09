#pragma once
// The frame scripts of the field characters (vorn 343, lisk 350, kesra 369, tamsi 421, dova
// 428, the deflector 388 and the damper 399), of their prompt clip 334 and of the clip 352.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// What a character's frame 1 sets in its record; NaN leaves a number unset.
struct FieldConstants {
  uint16_t sprite = 0;
  double hit_offset;
  double hit_height;
  double bump_power;
  double bump_angle;
  double release_power;
  double release_angle;
  double crash_extent;
  double block_extent;
  double special_extent;
  double combo_extent;
  double speed_factor;
};

// The constants of a field character's sprite; nothing for another sprite.
const FieldConstants* field_constants(uint16_t sprite);

// True for the sprites above, at every frame.
bool run_field_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                            uint16_t frame);

}  // namespace velmora
