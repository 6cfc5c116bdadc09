#pragma once
// Whether a stage point touches an instance subtree, a button, a character or a shape's fills.
#include <cstdint>
#include <span>
#include <vector>

#include "display/display_list.h"
#include "swf/character.h"

namespace velmora {

// Visible instances only; masks are skipped and do not clip what they mask.
bool hit_test(const DisplayList& list, InstanceId id, float x, float y);

// The definition's hit-test records decide, drawn under world.
bool button_hit_test(const DisplayList& list, std::span<const ButtonRecord> records,
                     const Matrix& world, float x, float y);

// Does the stage point hit the character drawn under m. Sprites are entered through their first
// frame's place tags, no deeper than the instance nesting bound.
bool character_hit_test(const Movie& movie, uint16_t character_id, const Matrix& m, float x,
                        float y);

// Even-odd per fill path in shape-local coordinates; strokes never hit.
bool shape_hit_test(std::span<const PathGroup> groups, float x, float y);

}  // namespace velmora
