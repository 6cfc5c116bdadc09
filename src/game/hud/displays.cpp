#include "game/hud/displays.h"

#include "game/game_state.h"

namespace velmora {

void apply_meter_mode(GameState& /*game*/, InstanceId /*meter*/) {}

}  // namespace velmora
