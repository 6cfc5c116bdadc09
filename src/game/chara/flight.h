#pragma once
// The flight of the flyer garro_mc: one tick of ballistic flight with the special moves, ground
// bounces, the end of the run, zoom and spin, spawning, the record and the HUD, and the camera.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Adds a kick of power m/s at angle degrees (0 forward, 90 up) with the special's modifiers. A
// kick always starts from the vertical speed's absolute value, so a falling flyer turns upward.
void kick_flyer(GameState& game, double power, double angle);
// One tick of the flight.
void update_flight(GameState& game);
// main_mc's onEnterFrame while the run lasts; never finishes by itself.
bool flight_tick(GameState& game, InstanceId main);

}  // namespace velmora
