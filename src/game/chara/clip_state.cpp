#include "game/chara/clip_state.h"

#include "main/stage.h"

namespace velmora {

ClipState& clip_state(Stage& stage, InstanceId id) {
  return stage.clip_states[id];
}

}  // namespace velmora
