#pragma once
// The play screen's part of the game state.
#include "display/instance_id.h"

namespace velmora {

struct PlayState {
  double tween_counter = 0;  // frames of the crash intro and of the score zoom
};

// Drops everything kept for a removed instance; the play screen keeps no table per instance
// yet.
void forget_instance(PlayState& play, InstanceId id);

}  // namespace velmora
