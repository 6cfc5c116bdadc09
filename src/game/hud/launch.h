#pragma once
// The launch control: an angle needle swings until the player presses, a power gauge pulses
// until the release, and the release launches the flyer with that angle and power.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The needle's rotation in whole degrees, ms after it began: 0 to -90 in 0.5 s and back by 1 s.
double needle_rotation(double elapsed_ms);
// The gauge's scale in whole percents, ms after it began: 0 to 100 in 1/3 s and back by 2/3 s.
double gauge_scale(double elapsed_ms);

// The control's frame scripts (sprite 514).
void run_launch_frame(GameState& game, InstanceId control, uint16_t frame);

// Its closures: the needle and the gauge (the current task), the press (onMouseDown) and the
// release (onMouseUp).
bool meter_angle_tick(GameState& game, InstanceId control);
bool meter_power_tick(GameState& game, InstanceId control);
bool meter_press(GameState& game, InstanceId control);
bool meter_release(GameState& game, InstanceId control);

}  // namespace velmora
