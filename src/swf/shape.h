#pragma once
// Vector content of SWF shapes: fill and line styles (plain and morph), shape records grouped
// into style groups, and the drawable fill and stroke paths built from a group.
#include <cstdint>
#include <optional>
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
  std::vector<GradientStop> stops;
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

struct FillPath {
  FillStyle style;
  std::vector<Segment> segments;
  bool operator==(const FillPath&) const = default;
};

struct StrokePath {
  LineStyle style;
  std::vector<Segment> segments;
  bool operator==(const StrokePath&) const = default;
};

// The drawable form of one style group: fills and strokes in ascending style index.
struct PathGroup {
  std::vector<FillPath> fills;
  std::vector<StrokePath> strokes;
  bool operator==(const PathGroup&) const = default;
};

inline constexpr float GRADIENT_SCALE = 819.2f;  // 16384 / 20
inline constexpr float CURVE_TOLERANCE = 0.02f;
inline constexpr float CURVE_FACTOR = 0.25f;
inline constexpr unsigned MAX_CURVE_STEPS = 64;

// version: 1 for DefineShape (and morph shapes and glyphs), 2 for DefineShape2, 3 for DefineShape3.
std::optional<std::pair<std::vector<FillStyle>, std::vector<LineStyle>>> read_style_arrays(
    SwfReader& reader, int version);
std::optional<FillStyle> read_fill_style(SwfReader& reader, int version);
std::optional<std::vector<StyleGroup>> read_shape_records(SwfReader& reader, int version,
                                                          std::vector<FillStyle> fill_styles,
                                                          std::vector<LineStyle> line_styles);
std::optional<MorphFillStyle> read_morph_fill_style(SwfReader& reader);
std::optional<MorphLineStyle> read_morph_line_style(SwfReader& reader);

// Yields the entries of a DefineFont3 offset table one per call (u16, or u32 when wide).
// A read past the end sets failed and yields 0.
struct GlyphOffsetReader {
  SwfReader* reader = nullptr;
  bool wide = false;
  bool failed = false;
};
uint32_t next_glyph_offset(GlyphOffsetReader& offsets);

PathGroup group_paths(const StyleGroup& group);
// Appends the segment's points, its own start point first.
void flatten_segment(const Segment& segment, std::vector<Point>& points);

}  // namespace velmora
