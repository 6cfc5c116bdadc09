#pragma once
// The kicker pell_mc and the flyer garro_mc: their per-instance records and frame scripts, the
// start of a special move, the kicker's aerial move, the flyer's boost and the tints of the
// flyer image.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "display/instance_id.h"
#include "game/as2/as_color_transform.h"

namespace velmora {

struct GameState;
struct FlightState;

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

// A fade of the flyer image's colour from start to target.
struct ColorTween {
  AsColorTransform target;  // absent values are left alone
  AsColorTransform start;   // all eight present
  double frames = 0;
  double counter = 0;
};

// What a special gives when it starts: gauge points and the offsets of the flyer's tint.
struct SpecialStart {
  double gauge = 0;
  double red = 0;
  double green = 0;
  double blue = 0;
};

// The kind (0..3) of a special number 1..4; nothing for any other value, NaN included.
std::optional<uint8_t> special_kind_of(std::optional<double> number);
// Kind 0 kesra, 1 tamsi, 2 vorn, 3 lisk.
SpecialStart special_start_of(uint8_t kind);

// Slow motion for that many ticks, with a step that lets the flyer travel about `travel` m in
// them, never above 1/30 s; an infinite or NaN speed gives 1/30.
void start_slow_motion(FlightState& flight, double frames, double travel);

// The frame scripts of the kicker (sprite 310) and the flyer (sprite 328).
void run_kicker_frame(GameState& game, InstanceId kicker, uint16_t frame);
void run_flyer_frame(GameState& game, InstanceId flyer, uint16_t frame);

// The special of the kicker's special_number starts (the kicker's frame 167).
void start_special(GameState& game, InstanceId kicker);

// The kicker's aerial move, its per-instance closure: a squash over 10 ticks, then the kicker
// stands below the flyer and plays "aerialu" (variant true) or "aeriald".
bool aerial_tick(GameState& game, InstanceId kicker, bool variant);
// The flyer's onEnterFrame from its frame 80: a squash and stretch over 20 ticks.
bool boost_tick(GameState& game, InstanceId flyer);
// The flyer image's onEnterFrame while its tint fades: on target at tick `frames`, finished on
// the tick after.
bool color_tween_tick(GameState& game, InstanceId image, ColorTween& tween);

// Gives the flyer image in the off-screen inset the tint.
void tint_offscreen_flyer(GameState& game, const AsColorTransform& tint);
// Fades the flyer image's tint to the given one over that many frames.
void tween_flyer_tint(GameState& game, const AsColorTransform& tint, double frames);

}  // namespace velmora
