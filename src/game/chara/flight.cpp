#include "game/chara/flight.h"

#include "game/game_state.h"

namespace velmora {

// The flight comes with its own issue.
bool flight_tick(GameState& /*game*/, InstanceId /*main*/) {
  return false;
}

}  // namespace velmora
