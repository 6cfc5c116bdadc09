#pragma once
// Bounding rectangles of characters and of instance subtrees.
#include <cstdint>

#include "display/display_list.h"

namespace velmora {

// In the character's own coordinates; empty for characters without a drawn area of their own.
Rect character_bounds(const Movie& movie, uint16_t character_id);

// m maps the instance's own coordinates (its matrix already included) to the wanted space.
// Invisible children and masks count; buttons count their up-state parts.
Rect instance_bounds(const DisplayList& list, InstanceId id, const Matrix& m);

}  // namespace velmora
