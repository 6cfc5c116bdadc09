#pragma once
// The frame scripts of the small sprites the pump runs itself: the digit clip, the loader bar,
// the three-digit number, the arrow-cursor area, the transition clip, the music clip and the
// two sound-effect clips.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

void run_inline_sprite_script(GameState& game, InstanceId instance, uint16_t character_id,
                              uint16_t frame);

}  // namespace velmora
