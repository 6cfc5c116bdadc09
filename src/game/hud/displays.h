#pragma once
// The HUD's displays: the speed meter.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Shows the speed meter's parts for the current meter_setting.
void apply_meter_mode(GameState& game, InstanceId meter);

}  // namespace velmora
