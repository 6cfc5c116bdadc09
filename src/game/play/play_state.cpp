/*
 * Erases a removed instance's entries from all three PlayState maps.
 */
#include "game/play/play_state.h"

namespace velmora {

void forget_instance(PlayState& play, InstanceId id) {
  play.stage_scales.erase(id);
  play.layer_records.erase(id);
  play.type_numbers.erase(id);
}

}  // namespace velmora
