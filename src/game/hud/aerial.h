#pragma once
// The aerial control aerial_mc: its gauge and charges, ready during the flight.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// One step of the control: active says whether it may become ready, use_charges whether a
// charge may make it ready, amount the flight's time step.
void update_aerial_gauge(GameState& game, InstanceId control, bool active, bool use_charges,
                         double amount);

}  // namespace velmora
