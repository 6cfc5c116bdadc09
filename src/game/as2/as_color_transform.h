#pragma once
// Color.setTransform's and Color.getTransform's value, and the reading of a slot's colour
// transform in those terms.
#include <optional>
#include <vector>

#include "display/display_list.h"

namespace velmora {

// Percentage multipliers (a) and offsets in 0..255 (b).
struct AsColorTransform {
  std::optional<double> ra;
  std::optional<double> rb;
  std::optional<double> ga;
  std::optional<double> gb;
  std::optional<double> ba;
  std::optional<double> bb;
  std::optional<double> aa;
  std::optional<double> ab;
};

// Color.getTransform of a colour transform, all eight present: each multiplier x 100 in steps of
// 1/256, each offset x 255 to the nearest whole number.
AsColorTransform as_color_transform(const ColorTransform& transform);
// The same of an instance's colour transform; the identity for a vacant slot.
AsColorTransform read_color_transform(const std::vector<InstanceSlot>& slots, InstanceId id);

}  // namespace velmora
