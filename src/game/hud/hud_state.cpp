#include "game/hud/hud_state.h"

namespace velmora {

void forget_instance(HudState& /*hud*/, InstanceId /*id*/) {}

}  // namespace velmora
