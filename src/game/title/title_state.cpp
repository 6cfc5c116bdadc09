/*
 * Clears a removed instance's entries from all five per-instance maps in TitleState; an id without
 * entries changes nothing.
 */
#include "game/title/title_state.h"

namespace velmora {

void forget_instance(TitleState& title, InstanceId id) {
  title.digit_clips.erase(id);
  title.quality_indicators.erase(id);
  title.sound_indicators.erase(id);
  title.iris_steps.erase(id);
  title.panel_groups.erase(id);
}

}  // namespace velmora
