#pragma once
// The title screen's frame scripts: the intro, the best record, the start zoom, the how-to
// window with its iris, and (in indicators and info_panels) the option signs and the panels.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The first handler of the pump's chain: every frame of the title's sprites (69, 98, 126, 269,
// 271, 273), with or without a script, and nothing else.
bool run_title_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                            uint16_t frame);

// Enables or disables the title buttons that are children of the holder.
void enable_title_buttons(GameState& game, InstanceId holder, bool enable);

}  // namespace velmora
