#pragma once
// The title screen.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Takes the title's five buttons under holder out of the pick and the focus, or puts them back.
void enable_title_buttons(GameState& game, InstanceId holder, bool enable);

}  // namespace velmora
