#pragma once
// The field characters' part of the game state.
#include <unordered_map>
#include <utility>

#include "display/instance_id.h"
#include "game/chara/clip_state.h"
#include "game/chara/flight_state.h"
#include "game/chara/kicker_flyer.h"

namespace velmora {

struct CharaState {
  FlightState flight;
  std::unordered_map<InstanceId, ClipState> clip_states;  // field characters
  // Each marker's place when it was created: its parent's x and 370 - y.
  std::unordered_map<InstanceId, std::pair<double, double>> marker_positions;
  std::unordered_map<InstanceId, KickerState> kicker_states;
  std::unordered_map<InstanceId, FlyerState> flyer_states;
  // A prompt clip ("dova_mc" inside a field character) to the number of the character holding it.
  std::unordered_map<InstanceId, double> prompt_numbers;
  std::unordered_map<InstanceId, MotionStep> motion_steps;  // by carried flyer image
};

// Drops everything kept for a removed instance.
void forget_instance(CharaState& chara, InstanceId id);

}  // namespace velmora
