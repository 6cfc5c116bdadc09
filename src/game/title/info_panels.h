#pragma once
// The how-to window's info panels (sprite 269): four buttons, each with a panel. Rolling over a
// button slides the current panel out, fading it to white, and the button's panel in.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

void run_panel_group(GameState& game, InstanceId group, uint16_t frame);

// The panel's slide value; NaN when the group or the panel has none.
double panel_value(const GameState& game, InstanceId group, InstanceId panel);

// Shows the panel at its slide value: in place at 0, 2 px further right per step and fading to
// white, gone (hidden at frame 1) at +-5.
void apply_panel_slide(GameState& game, InstanceId group, InstanceId panel);

}  // namespace velmora
