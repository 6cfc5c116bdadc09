#include "game/hud/displays.h"

#include "game/game_state.h"

namespace velmora {

void apply_meter_mode(GameState& /*game*/, InstanceId /*meter*/) {}

// The displays come with the HUD.
std::optional<std::string> show_score_value(GameState& /*game*/, InstanceId /*clip*/,
                                            double /*value*/, bool /*first*/) {
  return std::nullopt;
}

void update_speed_meter(GameState& /*game*/, InstanceId /*meter*/, double /*vx*/, double /*vy*/) {}

void show_field_characters(GameState& /*game*/, InstanceId /*panel*/) {}

}  // namespace velmora
