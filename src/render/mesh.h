#pragma once
// Stencil-and-cover geometry of shapes and glyphs: fills as triangle fans from their first
// point (resolved by the even-odd stencil pass), strokes as overlapping quads and round fans
// (resolved by the union stencil pass), each region followed by the cover quad of its bounds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/renderer.h"
#include "render/stroke.h"
#include "swf/records.h"
#include "swf/shape.h"

namespace velmora {

inline constexpr unsigned ROUND_JOIN_STEPS = 12;  // triangles in the fan at every stroke point

// A shape whose geometry would pass this many triangle corners draws nothing:
// a few megabytes of curves in a file could otherwise ask for tens of gigabytes, and indices
// are 32-bit. Real shapes stay many orders of magnitude below it.
inline constexpr size_t MAX_MESH_VERTICES = size_t{1} << 24;

// One region: its stencil triangles and, right after them, its six cover-quad corners, as
// ranges of the index list.
struct MeshCommand {
  FillStyle style;  // a stroke paints with a solid style of its colour
  uint32_t fill_first = 0;
  uint32_t fill_count = 0;  // a multiple of 3, never 0
  uint32_t cover_first = 0;
  uint32_t cover_count = 6;
  StencilMode stencil_mode = StencilMode::Fill;
};

// Every three indices of a stencil range one triangle, drawn in list order. Fill regions index
// vertices, stroke regions stroke_vertices. A round join's fan stores its vertices once and
// reaches them through the indices. Stroke vertices carry their centre and direction rather
// than a finished position, so one mesh serves every transform (see stroke.h).
struct MeshBuilder {
  std::vector<Point> vertices;  // in shape pixels
  std::vector<StrokeVertex> stroke_vertices;
  std::vector<uint32_t> indices;
  std::vector<MeshCommand> commands;
};

// Appends one fill region, or nothing when the segments enclose nothing drawable or the mesh
// would pass MAX_MESH_VERTICES as counted before the lists grow.
void add_fill_path(MeshBuilder& builder, const FillStyle& style, std::span<const Segment> segments);

// A glyph's outline as one solid white fill (drawing gives it the text colour), its lists
// reserved at the length they reach. Empty, with nothing allocated, when it could pass
// MAX_MESH_VERTICES as counted from its segments.
MeshBuilder build_glyph_mesh(std::span<const Segment> segments);

// Per group in order: all its fills, then all its strokes. Empty, with nothing allocated, when
// the whole could pass MAX_MESH_VERTICES as counted from its segments before it is built.
MeshBuilder build_mesh(std::span<const PathGroup> groups);

}  // namespace velmora
