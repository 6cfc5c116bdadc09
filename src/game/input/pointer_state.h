#pragma once
// The pointer's part of the game state: what it is over, where a press began, and the pad focus.
#include <optional>

#include "base/value_types.h"
#include "display/instance_id.h"

namespace velmora {

// Holds no table per instance: ids are never reused, and every use of a removed one finds its
// slot vacant, so nothing here is purged (clearing `pressed` would end a drag's hold on the
// slots early).
struct PointerState {
  std::optional<InstanceId> hovered;  // the pick target under the pointer, or the pad focus
  std::optional<InstanceId> pressed;  // where the current press began; none between presses
  Point position;                     // stage pixels, as the last move left it
  bool mouse_down = false;
  std::optional<InstanceId> focused;  // the pad focus
};

}  // namespace velmora
