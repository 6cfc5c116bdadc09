#pragma once
// The HUD menu menu_mc: buttons that open while the pointer rests on them, and the two pairs of
// an active button and its inactive look-alike.
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The menu's frame scripts: frame 1 wires the buttons and closes the menu; every frame stops it.
void run_menu_frame(GameState& game, InstanceId menu, uint16_t frame);

// "pauser" and "againr" are the current members of the pairs; any other name is the menu's
// direct child of that name.
std::optional<InstanceId> find_menu_button(const GameState& game, InstanceId menu,
                                           std::string_view name);
// Whether the pointer rests on one of the buttons that keep the menu open.
bool any_menu_button_hovered(const GameState& game, InstanceId menu);
// Shows and enables, or hides and disables, the buttons that fold away.
void show_menu_buttons(GameState& game, InstanceId menu, bool show);
// The sound button's label: what a press switches to.
void refresh_sound_label(GameState& game, InstanceId menu);
// The quality button's label: the current quality and the next one.
void refresh_quality_label(GameState& game, InstanceId menu);
// Puts the primary button where the alternate stood (its visibility, enabled unless the
// alternate was disabled) and hides and disables the alternate; the primary, when it exists.
std::optional<InstanceId> activate_button_pair(GameState& game, InstanceId menu,
                                               std::string_view primary,
                                               std::string_view alternate);

}  // namespace velmora
