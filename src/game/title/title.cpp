#include "game/title/title.h"

#include "game/game_state.h"

namespace velmora {

void enable_title_buttons(GameState& /*game*/, InstanceId /*holder*/, bool /*enable*/) {}

}  // namespace velmora
