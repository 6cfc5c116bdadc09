#pragma once
// Drawing one shape, morph shape (at one ratio) or font glyph through the renderer's mesh
// cache: built and uploaded on the first draw of its key, then only passes and uniforms.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "render/renderer.h"
#include "swf/character.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/shape.h"

namespace velmora {

// Replaces the colour of solid paints: the text colour of glyphs.
using OverrideColor = std::optional<Rgba>;

inline constexpr float MORPH_RATIO_SCALE = 65535.0f;
inline constexpr size_t GRADIENT_RAMP_WIDTH = 256;

inline MeshKey shape_key(uint16_t id) {
  return MeshKey{MeshKind::Shape, id, 0, 0};
}
inline MeshKey morph_key(uint16_t id, uint16_t ratio) {
  return MeshKey{MeshKind::Morph, id, ratio, 0};
}
inline MeshKey glyph_key(uint16_t font_id, uint64_t glyph_index) {
  return MeshKey{MeshKind::Glyph, font_id, 0, glyph_index};
}

// The morph shape's one style group at t in 0..1 (0 the start shapes, 1 the end shapes).
StyleGroup morph_at_ratio(const MorphShape& morph, float t);

// 256 RGBA8 texels of straight colour sampled at i / 255.
std::array<uint8_t, GRADIENT_RAMP_WIDTH * 4> build_gradient_ramp(
    std::span<const GradientStop> stops);

// Draws with the passes of the renderer's mask mode; a missing character, a character of
// the wrong kind or an empty geometry draws nothing (and is remembered as such).
void draw_character(Renderer& renderer, const Movie& movie, const MeshKey& key,
                    const Matrix& matrix, const ColorTransform& cxform,
                    const OverrideColor& override_color);

}  // namespace velmora
