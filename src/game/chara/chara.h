#pragma once
// The frame scripts of the characters in chara_mc: the kicker, the flyer and the field
// characters.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The last handler of the pump's chain: true for the characters' sprites, at every frame.
bool run_chara_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                            uint16_t frame);

}  // namespace velmora
