#pragma once
// The scenery layers behind the flight.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Scrolls back_mc's layers to the flight's distance; the tree and rail rescale when the zoom
// changed this tick.
void update_parallax(GameState& game, InstanceId back, bool zoom_changed);

}  // namespace velmora
