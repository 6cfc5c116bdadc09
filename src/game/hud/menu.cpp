#include "game/hud/menu.h"

#include "game/game_state.h"

namespace velmora {

void show_menu_buttons(GameState& /*game*/, InstanceId /*menu*/, bool /*show*/) {}

bool any_menu_button_hovered(const GameState& /*game*/, InstanceId /*menu*/) {
  return false;
}

void refresh_sound_label(GameState& /*game*/, InstanceId /*menu*/) {}

void refresh_quality_label(GameState& /*game*/, InstanceId /*menu*/) {}

}  // namespace velmora
