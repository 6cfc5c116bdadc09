#include "game/title/title_state.h"

namespace velmora {

void forget_instance(TitleState& title, InstanceId id) {
  title.digit_clips.erase(id);
}

}  // namespace velmora
