#pragma once
// The per-instance record of a field character: where its collision span lies and which of its
// one-shot reactions have fired. Numbers stay unset until something measures them.
#include <optional>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

struct ClipState {
  bool collidable = false;
  bool passed = false;
  bool prompt_pending = false;
  bool parity = false;
  std::optional<double> local_xmin;  // horizontal extent in the clip's own space
  std::optional<double> local_xmax;
};

// The instance's record, created with every number unset and every flag false when absent. The
// reference lives until the entry is erased.
ClipState& clip_state(GameState& game, InstanceId id);

}  // namespace velmora
