#include "game/play/play_state.h"

namespace velmora {

void forget_instance(PlayState& /*play*/, InstanceId /*id*/) {}

}  // namespace velmora
