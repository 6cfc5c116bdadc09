#pragma once
// Small clip helpers the title's files share; a clip that is gone takes no writes.
#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

#include "display/display_list.h"

namespace velmora::title_clips {

inline void set_visible(std::vector<InstanceSlot>& slots, InstanceId id, bool visible) {
  if (Instance* slot = occupied_slot(slots, id)) slot->visible = visible;
}

// The direct children that are sprites, newest first.
inline std::vector<InstanceId> sprite_children(const std::vector<InstanceSlot>& slots,
                                               InstanceId id) {
  std::vector<InstanceId> children = child_indices(slots, id);
  std::erase_if(children,
                [&slots](InstanceId child) { return sprite_payload(slots, child) == nullptr; });
  std::sort(children.begin(), children.end(), std::greater<>());
  return children;
}

}  // namespace velmora::title_clips
