/*
 * Erases one instance's entries from the HUD's four per-instance maps.
 */
#include "game/hud/hud_state.h"

namespace velmora {

void forget_instance(HudState& hud, InstanceId id) {
  hud.number_displays.erase(id);
  hud.out_heights.erase(id);
  hud.score_texts.erase(id);
  hud.menu_hover.erase(id);
}

}  // namespace velmora
