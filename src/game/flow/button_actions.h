#pragma once
// What the game's buttons do. The SWF's buttons carry no scripts: a release over a button (or a
// pad key) runs the action of the button's character id with the clip that holds the button.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Ids without an action do nothing. The caller runs the script pump afterwards.
void run_button_action(GameState& game, uint16_t button_character_id, InstanceId holder);

}  // namespace velmora
