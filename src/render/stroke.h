#pragma once
// What the stroke vertex shader needs to widen strokes on the device: the vertex it reads and
// the measure of the viewport it widens them for.
//
// A stroke is its width times the whole transform wide, and never thinner than
// STROKE_MIN_WIDTH framebuffer pixels. The vertex shader moves each stroke vertex out from its
// centre point on the line by its transformed offset, then, where that leaves it less than
// half the least width from the line, further across the transformed line (never along it),
// so one mesh serves every transform and a squashed line keeps its own length.
#include <array>
#include <cstddef>

#include "swf/records.h"

namespace velmora {

// In framebuffer pixels, after every transform: a stroke thinner than this (a zero width
// included) is drawn this wide.
inline constexpr float STROKE_MIN_WIDTH = 1.0f;

// What a stroke vertex is; the shader tells them apart by StrokeVertex::role.
inline constexpr float STROKE_CENTRE = 0;  // a round join's centre: drawn where it is
inline constexpr float STROKE_SIDE = 1;    // a quad corner; direction: the unit normal to its side
inline constexpr float STROKE_RIM = 2;     // a round join's rim; direction: its unit rim direction
// STROKE_COVER + corner, corner 0 to 3 = (min x, min y), (max x, min y), (max x, max y),
// (min x, max y) of the device box of the widened stroke. pos holds the minimum and direction
// the maximum of the stroke's centre points.
inline constexpr float STROKE_COVER = 3;

struct StrokeVertex {
  Point pos;             // the centre point on the line, in shape pixels
  Point direction;       // in shape space, by role
  float half_width = 0;  // the stroke's half width in shape pixels
  float role = STROKE_CENTRE;
  bool operator==(const StrokeVertex&) const = default;
};
// The shader reads pos as one attribute and direction, half width and role as a second one of
// four floats.
static_assert(offsetof(StrokeVertex, pos) == 0);
static_assert(offsetof(StrokeVertex, direction) == 8);
static_assert(offsetof(StrokeVertex, half_width) == 16);
static_assert(offsetof(StrokeVertex, role) == 20);
static_assert(sizeof(StrokeVertex) == 24);

// The shader's device uniform for a viewport of that many framebuffer pixels: pixels per clip
// unit on x and y (half the viewport's size), and the least half width in pixels.
inline std::array<float, 4> stroke_device_uniform(float viewport_width, float viewport_height) {
  return {viewport_width * 0.5f, viewport_height * 0.5f, STROKE_MIN_WIDTH * 0.5f, 0};
}

}  // namespace velmora
