#pragma once
// The HUD's displays: the speed meter.
#include <optional>
#include <string>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Shows the speed meter's parts for the current meter_setting.
void apply_meter_mode(GameState& game, InstanceId meter);
// Shows value with two decimals unless the display already shows it. With first, the display's
// first call turns it red and moves it one frame on; the text shown is returned then.
std::optional<std::string> show_score_value(GameState& game, InstanceId clip, double value,
                                            bool first);
// The speed meter's figures and arrows for the speeds in m/s (vy up).
void update_speed_meter(GameState& game, InstanceId meter, double vx, double vy);
// Shows which field characters can help now.
void show_field_characters(GameState& game, InstanceId panel);

}  // namespace velmora
