/*
 * Erases a removed instance's loader mark and fade target, if present.
 */
#include "game/flow/flow_state.h"

namespace velmora {

void forget_instance(FlowState& flow, InstanceId id) {
  flow.loader_marks.erase(id);
  flow.fade_targets.erase(id);
}

}  // namespace velmora
