/*
 * Reads and writes an instance's script-visible transform and composes world matrices. Scale and
 * rotation go through a cached triple: a write takes the current triple, cached or derived from
 * the matrix, changes one part and rebuilds the linear part from it. The triple is kept, so reads
 * return exactly what was written. Positions are stored truncated to twentieths and read back
 * rounded to them. Every setter marks the transform script-owned, so timeline tags stop
 * overwriting matrix and colour.
 */
#include "display/transform.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "base/geometry.h"

namespace velmora {

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

ScaleRotation derived_from(const Matrix& m) {
  // Example: a = 2, b = 0, c = 0, d = -1 gives xscale 200, yscale -100 because a * d < b * c, and
  // rotation 0.
  const double a = m.a, b = m.b, c = m.c, d = m.d;
  ScaleRotation triple;
  triple.xscale = std::hypot(a, b) * 100;
  triple.yscale = std::hypot(c, d) * 100;
  // A mirrored matrix carries its sign in yscale.
  if (a * d < b * c) triple.yscale = -triple.yscale;
  // Rotation comes from the first column alone, so any skew is lost on the way back.
  triple.rotation = std::atan2(b, a) * DEGREES_PER_RADIAN;
  return triple;
}

void store_triple(Instance& slot, const ScaleRotation& triple) {
  slot.cached_scale_rotation = triple;
  slot.script_transform = true;
  // Rebuilds an unskewed matrix. Example: (100, 50, 90) gives a about 0, b = 1, c = -0.5 and d
  // about 0.
  const double t = triple.rotation * RADIANS_PER_DEGREE;
  const double sx = triple.xscale / 100;
  const double sy = triple.yscale / 100;
  slot.matrix.a = static_cast<float>(sx * std::cos(t));
  slot.matrix.b = static_cast<float>(sx * std::sin(t));
  slot.matrix.c = static_cast<float>(-sy * std::sin(t));
  slot.matrix.d = static_cast<float>(sy * std::cos(t));
}

template <typename Change>
void change_triple(std::vector<InstanceSlot>& slots, InstanceId id, double value, Change change) {
  Instance* slot = occupied_slot(slots, id);
  // A missing instance or a non-finite value changes nothing, the cache included.
  if (slot == nullptr || !std::isfinite(value)) return;
  ScaleRotation triple = scale_rotation_of(slots, id);
  change(triple, value);
  store_triple(*slot, triple);
}

// The value truncated to 1/20 pixel, when it is finite and fits a float.
std::optional<float> position_value(double value) {
  // Truncation goes toward zero: 3.07 becomes 3.05 and -3.07 becomes -3.05.
  const double truncated = std::trunc(value * 20) / 20;
  // Checked after scaling, so a value that overflows when multiplied by 20 is rejected as well.
  if (!std::isfinite(truncated) || std::fabs(truncated) > FLT_MAX) return std::nullopt;
  return static_cast<float>(truncated);
}

double in_twips(float position) {
  // Rounds to the nearest twentieth: a stored 3.0499999 reads as 3.05.
  return std::round(static_cast<double>(position) * 20) / 20;
}

}  // namespace

void set_x(std::vector<InstanceSlot>& slots, InstanceId id, double value) {
  Instance* slot = occupied_slot(slots, id);
  const std::optional<float> x = position_value(value);
  if (slot == nullptr || !x) return;
  slot->matrix.tx = *x;
  slot->script_transform = true;
}

void set_y(std::vector<InstanceSlot>& slots, InstanceId id, double value) {
  Instance* slot = occupied_slot(slots, id);
  const std::optional<float> y = position_value(value);
  if (slot == nullptr || !y) return;
  slot->matrix.ty = *y;
  slot->script_transform = true;
}

double x_of(const std::vector<InstanceSlot>& slots, InstanceId id) {
  const Instance* slot = occupied_slot(slots, id);
  return slot ? in_twips(slot->matrix.tx) : 0;
}

double y_of(const std::vector<InstanceSlot>& slots, InstanceId id) {
  const Instance* slot = occupied_slot(slots, id);
  return slot ? in_twips(slot->matrix.ty) : 0;
}

void set_xscale(std::vector<InstanceSlot>& slots, InstanceId id, double value) {
  change_triple(slots, id, value, [](ScaleRotation& t, double v) { t.xscale = v; });
}

void set_yscale(std::vector<InstanceSlot>& slots, InstanceId id, double value) {
  change_triple(slots, id, value, [](ScaleRotation& t, double v) { t.yscale = v; });
}

void set_rotation(std::vector<InstanceSlot>& slots, InstanceId id, double degrees) {
  change_triple(slots, id, degrees, [](ScaleRotation& t, double v) {
    // Example: 190 gives fmod(370, 360) = 10, hence -170; -190 gives -10, plus 360 is 350, hence
    // 170; 180 gives -180.
    double r = std::fmod(v + 180, 360);
    if (r < 0) r += 360;
    // A tiny negative remainder plus 360 can round up to 360 itself.
    if (r >= 360) r -= 360;
    t.rotation = r - 180;
  });
}

ScaleRotation scale_rotation_of(const std::vector<InstanceSlot>& slots, InstanceId id) {
  const Instance* slot = occupied_slot(slots, id);
  if (slot == nullptr) return ScaleRotation{};
  // The cached triple stands until a timeline tag replaces the matrix and clears it.
  if (slot->cached_scale_rotation) return *slot->cached_scale_rotation;
  return derived_from(slot->matrix);
}

Matrix world_matrix(const std::vector<InstanceSlot>& slots, InstanceId id) {
  Matrix world = IDENTITY_MATRIX;
  // Parent ids always name older slots in a tree the list built; the step bound only keeps a
  // hand-made parent loop from spinning.
  for (size_t steps = 0; steps < slots.size(); ++steps) {
    const Instance* slot = occupied_slot(slots, id);
    if (slot == nullptr) break;
    // Each step puts the ancestor's matrix in front: own, then parent times own, up to the root.
    world = concat_matrix(slot->matrix, world);
    // A missing parent, or one past the slab, ends the walk with what has been composed so far.
    if (!slot->parent || *slot->parent >= slots.size()) break;
    id = *slot->parent;
  }
  return world;
}

}  // namespace velmora
