#pragma once
// The HUD's frame scripts: the menu, the displays, and the launch, aerial and prompt controls of
// the play screen.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// True for the HUD's sprites, at every frame.
bool run_hud_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                          uint16_t frame);

}  // namespace velmora
