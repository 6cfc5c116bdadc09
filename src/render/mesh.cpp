#include "render/mesh.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace velmora {

namespace {

struct Bounds {
  float min_x = FLT_MAX;
  float min_y = FLT_MAX;
  float max_x = -FLT_MAX;
  float max_y = -FLT_MAX;

  // fmin and fmax let the other operand win over a NaN.
  void extend(Point p) {
    min_x = std::fmin(min_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_x = std::fmax(max_x, p.x);
    max_y = std::fmax(max_y, p.y);
  }
  bool empty() const { return min_x > max_x || min_y > max_y; }
};

// The fan directions (cos a(k), sin a(k)) for a(k) = k / 12 x 2 pi, k = 0 to 12.
std::array<Point, ROUND_JOIN_STEPS + 1> make_fan_directions() {
  std::array<Point, ROUND_JOIN_STEPS + 1> dirs{};
  constexpr float TWO_PI = 6.2831855f;
  for (unsigned k = 0; k <= ROUND_JOIN_STEPS; ++k) {
    const float a = static_cast<float>(k) / static_cast<float>(ROUND_JOIN_STEPS) * TWO_PI;
    dirs[k] = Point{std::cos(a), std::sin(a)};
  }
  return dirs;
}

const std::array<Point, ROUND_JOIN_STEPS + 1>& fan_directions() {
  static const std::array<Point, ROUND_JOIN_STEPS + 1> dirs = make_fan_directions();
  return dirs;
}

// Where a region begins, so that it can be rolled back.
struct RegionStart {
  size_t vertices = 0;
  size_t indices = 0;
};

RegionStart region_start(const MeshBuilder& builder) {
  return {builder.vertices.size(), builder.indices.size()};
}

void roll_back(MeshBuilder& builder, RegionStart start) {
  builder.vertices.resize(start.vertices);
  builder.indices.resize(start.indices);
}

// A vertex drawn where it is, never widened: fills and the centres of round joins.
MeshVertex plain_vertex(Point p) {
  return MeshVertex{p, Point{}, 0, 0};
}

// Appends corners that are vertices of their own.
void add_corners(MeshBuilder& builder, std::initializer_list<MeshVertex> corners) {
  auto next = static_cast<uint32_t>(builder.vertices.size());
  builder.vertices.insert(builder.vertices.end(), corners);
  for (size_t k = 0; k < corners.size(); ++k) builder.indices.push_back(next++);
}

// Closes a region: its cover quad and its command, or, when it drew nothing, no trace of it.
// A stroke's bounds hold its centre points; its cover corners reach out by the half width as
// the shader widens it, on both axes.
void finish_region(MeshBuilder& builder, RegionStart start, const Bounds& bounds,
                   const FillStyle& style, StencilMode mode, float stroke_half_width = 0) {
  const size_t end = builder.indices.size();
  if (end == start.indices || bounds.empty()) {
    roll_back(builder, start);
    return;
  }
  const bool stroke = mode == StencilMode::Stroke;
  const float out = stroke ? 1.0f : 0.0f;
  const auto corner = [&](float x, float y, float sx, float sy) {
    return MeshVertex{Point{x, y}, Point{sx * out, sy * out}, stroke_half_width, out};
  };
  const float x0 = bounds.min_x;
  const float y0 = bounds.min_y;
  const float x1 = bounds.max_x;
  const float y1 = bounds.max_y;
  add_corners(builder, {corner(x0, y0, -1, -1), corner(x1, y0, 1, -1), corner(x1, y1, 1, 1),
                        corner(x0, y0, -1, -1), corner(x1, y1, 1, 1), corner(x0, y1, -1, 1)});
  MeshCommand command;
  command.style = style;
  command.fill_first = static_cast<uint32_t>(start.indices);
  command.fill_count = static_cast<uint32_t>(end - start.indices);
  command.cover_first = static_cast<uint32_t>(end);
  command.cover_count = 6;
  command.stencil_mode = mode;
  builder.commands.push_back(std::move(command));
}

bool too_large(const MeshBuilder& builder) {
  return builder.indices.size() > MAX_MESH_VERTICES;
}

// Gives false, with the region rolled back, when the mesh grew past its limit. for_each calls
// its argument with every segment of the path in order.
template <typename ForEachSegment>
bool add_stroke_path(MeshBuilder& builder, const LineStyle& style, ForEachSegment for_each,
                     std::vector<Point>& points) {
  // A NaN width counts as a hairline; the shader draws it STROKE_MIN_WIDTH wide.
  const float hw = std::fmax(style.width, 0.0f) * 0.5f;
  const auto& dirs = fan_directions();
  const RegionStart start = region_start(builder);
  Bounds bounds;
  bool fits = true;
  for_each([&](const Segment& segment) {
    if (!fits) return;
    points.clear();
    flatten_segment(segment, points);
    for (size_t i = 1; i < points.size(); ++i) {
      const Point p0 = points[i - 1];
      const Point p1 = points[i];
      const float dx = p1.x - p0.x;
      const float dy = p1.y - p0.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (!(d > 0)) continue;
      const Point n{-dy / d, dx / d};
      const Point m{-n.x, -n.y};
      const MeshVertex a{p0, n, hw, 0};
      const MeshVertex b{p1, n, hw, 0};
      const MeshVertex c{p1, m, hw, 0};
      const MeshVertex e{p0, m, hw, 0};
      add_corners(builder, {a, b, c, a, c, e});
    }
    for (const Point t : points) {
      // The centre and the 13 rim vertices once (the last rim direction is computed from
      // 2 pi and need not equal the first), then the 12 triangles through the indices.
      const auto centre = static_cast<uint32_t>(builder.vertices.size());
      builder.vertices.push_back(plain_vertex(t));
      for (unsigned k = 0; k <= ROUND_JOIN_STEPS; ++k) {
        builder.vertices.push_back(MeshVertex{t, dirs[k], hw, 0});
      }
      for (uint32_t k = 0; k < ROUND_JOIN_STEPS; ++k) {
        builder.indices.insert(builder.indices.end(), {centre, centre + 1 + k, centre + 2 + k});
      }
      bounds.extend(t);
    }
    fits = !too_large(builder);
  });
  if (!fits) {
    roll_back(builder, start);
    return false;
  }
  finish_region(builder, start, bounds, SolidFill{style.color}, StencilMode::Stroke, hw);
  return true;
}

template <typename ForEachSegment>
bool add_fill_path(MeshBuilder& builder, const FillStyle& style, ForEachSegment for_each,
                   std::vector<Point>& points) {
  const RegionStart start = region_start(builder);
  bool first = true;
  Point apex;
  Bounds bounds;
  bool fits = true;
  for_each([&](const Segment& segment) {
    if (!fits) return;
    if (first) {
      apex = std::visit([](const auto& s) { return s.from; }, segment);
      first = false;
    }
    points.clear();
    flatten_segment(segment, points);
    for (size_t i = 1; i < points.size(); ++i) {
      add_corners(builder,
                  {plain_vertex(apex), plain_vertex(points[i - 1]), plain_vertex(points[i])});
      bounds.extend(points[i - 1]);
      bounds.extend(points[i]);
    }
    fits = !too_large(builder);
  });
  if (!fits) {
    roll_back(builder, start);
    return false;
  }
  if (first) return true;  // no segments
  finish_region(builder, start, bounds, style, StencilMode::Fill);
  return true;
}

}  // namespace

void add_fill_path(MeshBuilder& builder, const FillStyle& style,
                   std::span<const Segment> segments) {
  std::vector<Point> points;
  add_fill_path(
      builder, style,
      [&](auto&& f) {
        for (const Segment& segment : segments) f(segment);
      },
      points);
}

MeshBuilder build_mesh(std::span<const PathGroup> groups) {
  MeshBuilder builder;
  // One point list for every segment, so flattening allocates only while it grows.
  std::vector<Point> points;
  for (const PathGroup& group : groups) {
    for (const FillPath& fill : group.fills) {
      const auto segments = [&](auto&& f) { for_each_segment(group, fill, f); };
      if (!add_fill_path(builder, fill.style, segments, points)) return {};
    }
    for (const StrokePath& stroke : group.strokes) {
      const auto segments = [&](auto&& f) { for_each_segment(group, stroke, f); };
      if (!add_stroke_path(builder, stroke.style, segments, points)) return {};
    }
  }
  return builder;
}

}  // namespace velmora
