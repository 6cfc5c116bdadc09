/*
 * Converts a colour transform's fractional multipliers and offsets into the percentage and 0..255
 * figures a script reads.
 */
#include "game/as2/as_color_transform.h"

#include <cmath>

namespace velmora {
namespace {

double percent_of(float multiplier) {
  // Multiplying by 256 before rounding keeps steps of 1/256: 0.333 gives 8524.8, which rounds to
  // 8525, so 33.30078125.
  return std::round(static_cast<double>(multiplier) * 100 * 256) / 256;
}

double offset_of(float offset) {
  // 0.5 gives 127.5, which rounds away from zero to 128.
  return std::round(static_cast<double>(offset) * 255);
}

}  // namespace

AsColorTransform as_color_transform(const ColorTransform& transform) {
  return AsColorTransform{percent_of(transform.mult.r), offset_of(transform.add.r),
                          percent_of(transform.mult.g), offset_of(transform.add.g),
                          percent_of(transform.mult.b), offset_of(transform.add.b),
                          percent_of(transform.mult.a), offset_of(transform.add.a)};
}

AsColorTransform read_color_transform(const std::vector<InstanceSlot>& slots, InstanceId id) {
  const Instance* slot = occupied_slot(slots, id);
  return as_color_transform(slot != nullptr ? slot->color_transform : IDENTITY_COLOR_TRANSFORM);
}

}  // namespace velmora
