#include "game/chara/encounters.h"

#include "game/game_state.h"

namespace velmora {

// The field characters' placement and step come with their scripts.
void place_field_character(GameState& /*game*/, InstanceId /*character*/) {}

void step_field_characters(GameState& /*game*/, InstanceId /*chara*/) {}

}  // namespace velmora
