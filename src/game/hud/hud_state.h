#pragma once
// The HUD's part of the game state.
#include <string>
#include <unordered_map>

#include "display/instance_id.h"

namespace velmora {

struct HudState {
  bool menu_shown = false;        // the collapsible menu buttons are shown
  bool menu_any_hovered = false;  // one of the menu's hover-set buttons is under the pointer
  std::unordered_map<InstanceId, double> out_heights;       // the height in the inset's text
  std::unordered_map<InstanceId, std::string> score_texts;  // what a high-score text shows
};

// Drops everything kept for a removed instance.
void forget_instance(HudState& hud, InstanceId id);

}  // namespace velmora
