#pragma once
// Screen changes through the transition clip: a labelled run that fades one clip's sound out
// and that a press skips to its end.
#include <string>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Plays the transition clip from label while fade_target's volume fades out.
void start_transition(GameState& game, InstanceId clip, const std::string& label,
                      InstanceId fade_target);
// The end of a run (the clip's own frame scripts): the faded sound silent, the clip's handlers
// gone, its parent playing from label and the clip parked at "standby".
void finish_transition(GameState& game, InstanceId clip, const std::string& label);

}  // namespace velmora
