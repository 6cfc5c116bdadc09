#include "game/play/scenery.h"

#include "game/game_state.h"

namespace velmora {

// The layers come with the play screen.
void update_parallax(GameState& /*game*/, InstanceId /*back*/, bool /*zoom_changed*/) {}

}  // namespace velmora
