#pragma once
// The play screen's HUD refresh and the closures that end a run.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The score, height inset, record and speed meter of the play screen.
void refresh_hud(GameState& game, double score, double height, bool record, double vx, double vy);
// onEnterFrame of score_mc after a run: zooms the score in; tween_counter counts its frames.
bool score_zoom_tick(GameState& game, InstanceId score);
// onEnterFrame of main_mc after a run: fades the play screen's sound out.
bool sound_fade_tick(GameState& game, InstanceId main);

}  // namespace velmora
