#pragma once
// The play screen's part of the game state: the scenery layers' tile records, the scale the
// camera last gave the scenery, the type indicators' numbers and the screen tweens' counter.
#include <limits>
#include <optional>
#include <unordered_map>

#include "display/instance_id.h"
#include "game/play/scenery.h"

namespace velmora {

struct PlayState {
  std::unordered_map<InstanceId, double> stage_scales;  // percent, set by the camera ease
  std::unordered_map<InstanceId, LayerRecord> layer_records;
  std::unordered_map<InstanceId, std::optional<double>> type_numbers;  // what an indicator shows
  // Counts the frames of the crash intro and of the score zoom; each resets it first.
  double tween_counter = std::numeric_limits<double>::quiet_NaN();
};

// Drops everything kept for a removed instance.
void forget_instance(PlayState& play, InstanceId id);

}  // namespace velmora
