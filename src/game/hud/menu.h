#pragma once
// The HUD's collapsible menu and its labels.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Shows the collapsible buttons of the menu and puts them back into the pick, or hides and
// disables them.
void show_menu_buttons(GameState& game, InstanceId menu, bool show);
// Whether the pointer rests on one of the menu's hover-set buttons.
bool any_menu_button_hovered(const GameState& game, InstanceId menu);
// The menu's "stxt" and "qtxt" labels after a sound or quality change.
void refresh_sound_label(GameState& game, InstanceId menu);
void refresh_quality_label(GameState& game, InstanceId menu);

}  // namespace velmora
