/*
 * Erases a removed instance from every per-instance character map; the flight state stays.
 */
#include "game/chara/chara_state.h"

namespace velmora {

void forget_instance(CharaState& chara, InstanceId id) {
  chara.marker_positions.erase(id);
  chara.clip_states.erase(id);
  chara.kicker_states.erase(id);
  chara.flyer_states.erase(id);
  chara.prompt_numbers.erase(id);
  chara.motion_steps.erase(id);
}

}  // namespace velmora
