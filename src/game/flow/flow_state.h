#pragma once
// The root flow's part of the game state: which state the root rests in, what its selector
// frames do, and where each loader bar last saw its mask.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "display/instance_id.h"
#include "game/as2/sound_state.h"

namespace velmora {

// What a selector frame does to the root.
enum class RootSelector : uint8_t {
  None = 0,        // the root plays on
  FirstFrame = 1,  // to frame 1, stopped
  WaitLabel = 2,   // to root_label, stopped
  Title = 3,       // to "title", stopped
  Game = 4,        // to "game", stopped
};

struct FlowState {
  std::string root_label;  // the "wait" label of the last state frame
  // The first acts at root frames 4, 8, 12, 16, the second at 6, 10, 14, 18.
  std::array<RootSelector, 2> root_selectors{RootSelector::None, RootSelector::None};
  std::unordered_map<InstanceId, double> loader_marks;  // loader bar -> its mask's y
  // The sound each transition clip fades; an entry stays until it is replaced.
  std::unordered_map<InstanceId, SoundTarget> fade_targets;
};

// Drops everything kept for a removed instance.
void forget_instance(FlowState& flow, InstanceId id);

}  // namespace velmora
