#include "game/play/play.h"

#include "game/game_state.h"

namespace velmora {

// The play screen's refresh and closures come with its scripts.
void refresh_hud(GameState& /*game*/, double /*score*/, double /*height*/, bool /*record*/,
                 double /*vx*/, double /*vy*/) {}

bool score_zoom_tick(GameState& /*game*/, InstanceId /*score*/) {
  return false;
}

bool sound_fade_tick(GameState& /*game*/, InstanceId /*main*/) {
  return false;
}

}  // namespace velmora
