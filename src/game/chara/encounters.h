#pragma once
// The field characters on the field: placing one ahead of the flyer, and their step in each
// tick of the flight.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Places the character taken from the spawn pool at the flight's next spawn point.
void place_field_character(GameState& game, InstanceId character);
// Moves, shows and recycles the field characters inside chara_mc, one tick.
void step_field_characters(GameState& game, InstanceId chara);

}  // namespace velmora
