#pragma once
// Screen changes through the transition clip: it plays a label's run while the sound of a chosen
// instance fades out, a press skips to the run's end, and the clip's own finishing frame sends
// its parent on and parks the clip.
#include <string>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Plays the clip from the label, fades the fade target's sound from now on and arms the skip.
void start_transition(GameState& game, InstanceId clip, const std::string& label,
                      InstanceId fade_target);

// Silences the faded sound, drops the clip's handlers, plays the parent from the label and parks
// the clip at "standby". A clip that never started a transition leaves every volume alone.
void finish_transition(GameState& game, InstanceId clip, const std::string& label);

}  // namespace velmora
