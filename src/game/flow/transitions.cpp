#include "game/flow/transitions.h"

#include "game/game_state.h"

namespace velmora {

void start_transition(GameState& /*game*/, InstanceId /*clip*/, const std::string& /*label*/,
                      InstanceId /*fade_target*/) {}

void finish_transition(GameState& /*game*/, InstanceId /*clip*/, const std::string& /*label*/) {}

}  // namespace velmora
