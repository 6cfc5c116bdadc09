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
  std::optional<double> number;     // kesra 1, tamsi 2, vorn 3, lisk 4, dova 5, odrell 6, bruhn 7
  std::optional<InstanceId> flyer;  // the flyer's picture, "garro_mc" inside the flyer
  std::optional<InstanceId> indicator;  // the character's marker in contact_mc
};

// The instance's record, created with every number unset and every flag false when absent. The
// reference lives until the entry is erased.
ClipState& clip_state(GameState& game, InstanceId id);

}  // namespace velmora
