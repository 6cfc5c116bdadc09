#include "game/hud/hud_state.h"

namespace velmora {

void forget_instance(HudState& hud, InstanceId id) {
  hud.out_heights.erase(id);
  hud.score_texts.erase(id);
}

}  // namespace velmora
