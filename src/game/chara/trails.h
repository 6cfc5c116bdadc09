#pragma once
// The closures that animate the field characters' catches, combos and throws, and the prompt
// clip's wait for the special prompt's answer.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Per-instance closures of a character: the trail clips follow one another, the first moving by
// the record's anim_counter, then the carried image moves and the counter counts on. They never
// finish by themselves.
bool vorn_catch_tick(GameState& game, InstanceId character);
bool vorn_lisk_combo_tick(GameState& game, InstanceId character);
bool lisk_catch_tick(GameState& game, InstanceId character);
bool lisk_vorn_combo_tick(GameState& game, InstanceId character);
// Only moves the carried image and counts.
bool carried_flyer_tick(GameState& game, InstanceId character);

// The deflector's three thrown clips, each flying its distance in px over 30 ticks.
struct CurryThrow {
  double d1 = 0;
  double d2 = 0;
  double d3 = 0;
};
// Finished when the counter reaches 30.
bool curry_tick(GameState& game, InstanceId character, const CurryThrow& curry);
// Three distances from the next three unit values of the game's generator.
CurryThrow draw_curry_throw(GameState& game);

// The prompt clip's onEnterFrame: a yes sends the kicker into the special of the character
// holding the clip; a no lets the clip play on.
bool prompt_wait(GameState& game, InstanceId prompt);

}  // namespace velmora
