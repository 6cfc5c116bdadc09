#pragma once
// The HUD's part of the game state.
#include "display/instance_id.h"

namespace velmora {

struct HudState {
  bool menu_shown = false;        // the collapsible menu buttons are shown
  bool menu_any_hovered = false;  // one of the menu's hover-set buttons is under the pointer
};

// Drops everything kept for a removed instance; the HUD keeps no table per instance yet.
void forget_instance(HudState& hud, InstanceId id);

}  // namespace velmora
