#pragma once
// The root flow's part of the game state.
#include <unordered_map>

#include "display/instance_id.h"
#include "game/as2/sound_state.h"

namespace velmora {

struct FlowState {
  // The sound each transition clip fades; an entry stays until it is replaced.
  std::unordered_map<InstanceId, SoundTarget> fade_targets;
};

// Drops everything kept for a removed instance.
void forget_instance(FlowState& flow, InstanceId id);

}  // namespace velmora
