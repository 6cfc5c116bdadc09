#pragma once
// The script-facing transform properties (_x, _y, _xscale, _yscale, _rotation) and world
// matrices.
#include <vector>

#include "display/display_list.h"

namespace velmora {

// Each takes the current triple, replaces one component and rebuilds the matrix's linear part
// from the triple, which it keeps so later reads and writes do not drift. The translation
// stays. Marks the transform as script-owned. Non-finite values are ignored.
void set_xscale(std::vector<InstanceSlot>& slots, InstanceId id, double value);
void set_yscale(std::vector<InstanceSlot>& slots, InstanceId id, double value);
// Normalised into [-180, 180).
void set_rotation(std::vector<InstanceSlot>& slots, InstanceId id, double degrees);

// _x and _y: the translation, truncated to 1/20 pixel as the SWF stores positions. Marks the
// transform as script-owned. Non-finite values, and those past the range of a float, are ignored.
void set_x(std::vector<InstanceSlot>& slots, InstanceId id, double value);
void set_y(std::vector<InstanceSlot>& slots, InstanceId id, double value);
// _x and _y as scripts read them: the translation in whole twips, as every writer stores it, so
// a float lying just below a twip reads as that twip and repeated steps do not drift. 0 for a
// missing instance.
double x_of(const std::vector<InstanceSlot>& slots, InstanceId id);
double y_of(const std::vector<InstanceSlot>& slots, InstanceId id);

// The triple last set, else derived from the matrix; (100, 100, 0) for a missing instance.
ScaleRotation scale_rotation_of(const std::vector<InstanceSlot>& slots, InstanceId id);

// root x ... x parent x own matrix.
Matrix world_matrix(const std::vector<InstanceSlot>& slots, InstanceId id);

}  // namespace velmora
