#pragma once
// The flight of the flyer across the field, one tick at a time.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// onEnterFrame of main_mc while a run lasts; never finishes on its own.
bool flight_tick(GameState& game, InstanceId main);

}  // namespace velmora
