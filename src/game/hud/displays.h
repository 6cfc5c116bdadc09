#pragma once
// The HUD's displays: the score, the high-score text, the out-of-screen height inset, the speed
// meter and the panel of the field characters that can help.
#include <optional>
#include <string>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Frame scripts of the displays (every frame unless the name says otherwise).
void run_out_inset_frame(GameState& game, InstanceId inset);
void run_high_score_frame(GameState& game, InstanceId display);
void run_score_display_frame(GameState& game, InstanceId display, uint16_t frame);
void run_speed_meter_frame(GameState& game, InstanceId meter);

// Shows value with two decimals unless the display already shows it. With first, the display's
// first call turns it red and moves it one frame on; the text shown is returned then.
std::optional<std::string> show_score_value(GameState& game, InstanceId clip, double value,
                                            bool first);
// The speed meter's figures and arrows for the speeds in m/s (vy up); what has not changed is
// not written again.
void update_speed_meter(GameState& game, InstanceId meter, double vx, double vy);
// Shows the figure and arrow of the meter mode (0 horizontal, 1 vertical, 2 total), or only the
// blind text while the meter is blind. A mode other than these changes nothing.
void apply_meter_mode(GameState& game, InstanceId meter);
// Shows which field characters can help now.
void show_field_characters(GameState& game, InstanceId panel);

}  // namespace velmora
