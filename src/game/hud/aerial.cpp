#include "game/hud/aerial.h"

#include "game/game_state.h"

namespace velmora {

// The control's gauge comes with its frame scripts.
void update_aerial_gauge(GameState& /*game*/, InstanceId /*control*/, bool /*active*/,
                         bool /*use_charges*/, double /*amount*/) {}

}  // namespace velmora
