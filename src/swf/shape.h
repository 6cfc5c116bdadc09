#pragma once
// Vector content of SWF shapes: fill and line styles (plain and morph), shape records grouped
// into style groups, and the drawable fill and stroke paths built from a group.
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "swf/reader.h"
#include "swf/records.h"

namespace velmora {

struct LineSegment {
  Point from;
  Point to;
  bool operator==(const LineSegment&) const = default;
};

// A quadratic Bezier curve.
struct CurveSegment {
  Point from;
  Point control;
  Point to;
  bool operator==(const CurveSegment&) const = default;
};

using Segment = std::variant<LineSegment, CurveSegment>;

// fill0, fill1 and line are 1-based into the enclosing group's arrays; 0 means none.
struct Edge {
  Segment segment;
  uint16_t fill0 = 0;
  uint16_t fill1 = 0;
  uint16_t line = 0;
  bool operator==(const Edge&) const = default;
};

struct GradientStop {
  float ratio = 0;  // 0..1
  Rgba color;
  bool operator==(const GradientStop&) const = default;
};

struct LinearGradient {
  bool operator==(const LinearGradient&) const = default;
};
struct RadialGradient {
  bool operator==(const RadialGradient&) const = default;
};
struct FocalGradient {
  float focal = 0;
  bool operator==(const FocalGradient&) const = default;
};
using GradientKind = std::variant<LinearGradient, RadialGradient, FocalGradient>;

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };

struct SolidFill {
  Rgba color;
  bool operator==(const SolidFill&) const = default;
};

// matrix maps gradient space (the square -1..1 on both axes) to shape pixels.
struct GradientFill {
  std::pmr::vector<GradientStop> stops;
  Matrix matrix;
  GradientKind kind;
  SpreadMode spread = SpreadMode::Pad;
  bool operator==(const GradientFill&) const = default;
};

// matrix maps bitmap pixels to shape pixels.
struct BitmapFill {
  uint16_t bitmap_id = 0;
  Matrix matrix;
  bool repeating = false;
  bool smoothed = false;
  bool operator==(const BitmapFill&) const = default;
};

using FillStyle = std::variant<SolidFill, GradientFill, BitmapFill>;

struct LineStyle {
  Rgba color;
  float width = 0;  // pixels
  bool operator==(const LineStyle&) const = default;
};

struct StyleGroup {
  std::vector<FillStyle> fill_styles;
  std::vector<LineStyle> line_styles;
  std::vector<Edge> edges;
  bool operator==(const StyleGroup&) const = default;
};

// start is the fill at ratio 0, end the fill at ratio 65535; both are the same variant.
struct MorphFillStyle {
  FillStyle start;
  FillStyle end;
  bool operator==(const MorphFillStyle&) const = default;
};

struct MorphLineStyle {
  Rgba start_color;
  float start_width = 0;
  Rgba end_color;
  float end_width = 0;
  bool operator==(const MorphLineStyle&) const = default;
};

// Consecutive edges that share their styles and follow each other without a gap. Its points
// start at first_point: the run's start, then per edge the control point (curves only) and the
// end point.
struct EdgeRun {
  uint32_t first_point = 0;
  uint32_t first_edge = 0;  // into the curve bits
  uint32_t edge_count = 0;
  uint16_t fill0 = 0;  // the styles of every edge of the run, as in Edge
  uint16_t fill1 = 0;
  uint16_t line = 0;
  bool operator==(const EdgeRun&) const = default;
};

// A point in twips, in a group whose coordinates all fit 16 bits.
struct TwipPoint16 {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const TwipPoint16&) const = default;
};

// The edges of one style group, each stored once whichever paths it bounds. The shape reader
// keeps the points of a group whose coordinates all fit 16 bits in twips, in half the memory;
// any other group keeps them in pixels. At most one of the two holds points.
struct EdgeStore {
  std::pmr::vector<TwipPoint16> twips;
  std::pmr::vector<Point> points;     // pixels
  std::pmr::vector<uint64_t> curves;  // one bit per edge: set for a curve
  std::pmr::vector<EdgeRun> runs;
  uint32_t edge_count = 0;
  // The same edges at the same pixels, whichever form holds them.
  bool operator==(const EdgeStore& other) const;
};

inline size_t point_count(const EdgeStore& edges) {
  return edges.twips.size() + edges.points.size();
}

inline Point point_at(const EdgeStore& edges, size_t index) {
  if (edges.twips.empty()) return edges.points[index];
  const TwipPoint16 p = edges.twips[index];
  return Point{twips_to_pixels(p.x), twips_to_pixels(p.y)};
}

// A path is a range of the group's path_runs, each an index into its edge runs.
struct FillPath {
  FillStyle style;
  uint32_t first_run = 0;
  uint32_t run_count = 0;
  bool operator==(const FillPath&) const = default;
};

struct StrokePath {
  LineStyle style;
  uint32_t first_run = 0;
  uint32_t run_count = 0;
  bool operator==(const StrokePath&) const = default;
};

// The drawable form of one style group: fills and strokes in ascending style index.
struct PathGroup {
  EdgeStore edges;
  std::pmr::vector<uint32_t> path_runs;
  std::pmr::vector<FillPath> fills;
  std::pmr::vector<StrokePath> strokes;
  bool operator==(const PathGroup&) const = default;
};

// An empty group whose containers allocate from memory.
PathGroup new_path_group(std::pmr::memory_resource* memory);
// A copy of the style whose gradient stops allocate from memory.
FillStyle copy_fill_style(const FillStyle& style, std::pmr::memory_resource* memory);

// Bit for bit, so a run never hides a gap between -0 and 0 or between two NaNs.
inline bool same_point(Point a, Point b) {
  return std::memcmp(&a, &b, sizeof(Point)) == 0;
}

inline bool is_curve_edge(const EdgeStore& edges, uint32_t edge) {
  return (edges.curves[edge >> 6] >> (edge & 63)) & 1u;
}

// Calls f(const Segment&) for every segment of the path's runs, in path order.
template <typename F>
void for_each_segment(const PathGroup& group, uint32_t first_run, uint32_t run_count, F&& f) {
  const EdgeStore& edges = group.edges;
  for (uint32_t r = 0; r < run_count; ++r) {
    const EdgeRun& run = edges.runs[group.path_runs[first_run + r]];
    uint32_t p = run.first_point;
    Point from = point_at(edges, p++);
    for (uint32_t e = 0; e < run.edge_count; ++e) {
      if (is_curve_edge(edges, run.first_edge + e)) {
        const Point control = point_at(edges, p);
        const Point to = point_at(edges, p + 1);
        const Segment segment = CurveSegment{from, control, to};
        from = to;
        p += 2;
        f(segment);
      } else {
        const Point to = point_at(edges, p);
        const Segment segment = LineSegment{from, to};
        from = to;
        p += 1;
        f(segment);
      }
    }
  }
}

template <typename Path, typename F>
void for_each_segment(const PathGroup& group, const Path& path, F&& f) {
  for_each_segment(group, path.first_run, path.run_count, f);
}

inline constexpr float GRADIENT_SCALE = 819.2f;  // 16384 / 20
inline constexpr float CURVE_TOLERANCE = 0.02f;
inline constexpr float CURVE_FACTOR = 0.25f;
inline constexpr unsigned MAX_CURVE_STEPS = 64;

// version: 1 for DefineShape (and morph shapes and glyphs), 2 for DefineShape2, 3 for DefineShape3.
// Gradient stops allocate from memory.
std::optional<std::pair<std::vector<FillStyle>, std::vector<LineStyle>>> read_style_arrays(
    SwfReader& reader, int version);
// The same into the given arrays, which are cleared first; false when the data end early.
bool read_style_arrays(SwfReader& reader, int version, std::vector<FillStyle>& fills,
                       std::vector<LineStyle>& lines, std::pmr::memory_resource* memory);
std::optional<FillStyle> read_fill_style(
    SwfReader& reader, int version,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());
std::optional<std::vector<StyleGroup>> read_shape_records(SwfReader& reader, int version,
                                                          std::vector<FillStyle> fill_styles,
                                                          std::vector<LineStyle> line_styles);
// The edges of DefineShape records without new styles (glyphs and morph shapes), in file order,
// into edges (cleared first); false when the data end inside a record.
bool read_shape_edges(SwfReader& reader, std::vector<Edge>& edges);
std::optional<MorphFillStyle> read_morph_fill_style(
    SwfReader& reader, std::pmr::memory_resource* memory = std::pmr::get_default_resource());
std::optional<MorphLineStyle> read_morph_line_style(SwfReader& reader);

// Yields the entries of a DefineFont3 offset table one per call (u16, or u32 when wide).
// A read past the end sets failed and yields 0.
struct GlyphOffsetReader {
  SwfReader* reader = nullptr;
  bool wide = false;
  bool failed = false;
};
uint32_t next_glyph_offset(GlyphOffsetReader& offsets);

// Appends one edge to a store that keeps its points in pixels, extending the last run when the
// styles match and the edge starts where that run ends. Gives false when the store would
// outgrow its 32-bit indices.
bool append_edge(EdgeStore& edges, const Segment& segment, uint16_t fill0, uint16_t fill1,
                 uint16_t line);
// Builds the group's fill and stroke paths from the runs already in group.edges.
// The paths allocate from the group's own memory.
void group_runs(PathGroup& group, std::span<const FillStyle> fill_styles,
                std::span<const LineStyle> line_styles);
PathGroup group_paths(const StyleGroup& group);
// The shape records read straight into path groups, one per style group, edges stored once,
// everything at its exact size in memory.
std::optional<std::pmr::vector<PathGroup>> read_shape_paths(
    SwfReader& reader, int version, std::span<const FillStyle> fill_styles,
    std::span<const LineStyle> line_styles,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());
// Appends the segment's points, its own start point first.
void flatten_segment(const Segment& segment, std::vector<Point>& points);
// How many points flatten_segment appends for the segment.
size_t flattened_point_count(const Segment& segment);

}  // namespace velmora
