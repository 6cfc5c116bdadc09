/*
 * Finds a field character's record, creating a default one on first use.
 */
#include "game/chara/clip_state.h"

#include "game/game_state.h"

namespace velmora {

ClipState& clip_state(GameState& game, InstanceId id) {
  return game.chara.clip_states[id];
}

}  // namespace velmora
