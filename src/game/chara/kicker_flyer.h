#pragma once
// The kicker pell_mc and the flyer garro_mc: their per-instance records, and the tints of the
// flyer image that the flight puts back when a special ends.
#include <cmath>
#include <limits>
#include <optional>

#include "display/instance_id.h"

namespace velmora {

struct GameState;
struct AsColorTransform;

// One per kicker instance; the defaults are what the kicker's frame 1 sets.
struct KickerState {
  std::optional<double> special_number;  // the field character whose prompt was answered
  double world_x = -2.0 / 3;             // m, the kicker's place on the field
  double screen_margin = 103;            // px, right edge for the flight's visibility test
  double aerial_counter = std::numeric_limits<double>::quiet_NaN();  // ticks of aerial_tick
  double kick_power = std::numeric_limits<double>::quiet_NaN();      // m/s, the special's kick
  double kick_angle = std::numeric_limits<double>::quiet_NaN();      // degrees
};

// One per flyer instance; the defaults are what the flyer's frame 1 sets.
struct FlyerState {
  std::optional<double> counter;    // the glide's swing counter, and the boost's
  bool special_was_active = false;  // a special was running when the last one started
  bool kind_changed = false;        // ... and it was of another kind
};

// Gives the flyer image in the off-screen inset the tint.
void tint_offscreen_flyer(GameState& game, const AsColorTransform& tint);
// Fades the flyer image's tint to the given one over that many frames.
void tween_flyer_tint(GameState& game, const AsColorTransform& tint, double frames);

}  // namespace velmora
