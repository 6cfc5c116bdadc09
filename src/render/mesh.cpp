#include "render/mesh.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>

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

// The unit normal of the piece from p to q, or nothing for a piece of no length.
std::optional<Point> piece_normal(Point p, Point q) {
  const float dx = q.x - p.x;
  const float dy = q.y - p.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (!(d > 0)) return std::nullopt;
  return Point{-dy / d, dx / d};
}

using FanDirections = std::array<Point, ROUND_JOIN_STEPS + 1>;

// v turned by the angle whose cosine and sine by holds.
Point turned(Point v, Point by) {
  return {v.x * by.x - v.y * by.y, v.x * by.y + v.y * by.x};
}

// The 12 uniform steps, turned to start at the unit direction n; closed, the last direction
// being the first.
FanDirections uniform_fan(Point n) {
  const auto& steps = fan_directions();
  FanDirections dirs{};
  for (unsigned k = 0; k < ROUND_JOIN_STEPS; ++k) dirs[k] = turned(n, steps[k]);
  dirs[ROUND_JOIN_STEPS] = dirs[0];
  return dirs;
}

// A fan through the unit directions from and to = from turned by turn (0 to pi), and their
// opposites: two arcs of the turn and two of the rest, the 12 steps shared out by arc length,
// one at least for each. Each arc starts at its own direction, so those four are exact.
FanDirections split_fan(Point from, Point to, float turn) {
  constexpr float PI = std::numbers::pi_v<float>;
  constexpr int HALF = ROUND_JOIN_STEPS / 2;
  // The nearest whole number of uniform steps in the turn, 1 to HALF - 1 (NaN: 1).
  int small = 1;
  for (int k = 1; k < HALF - 1; ++k) small += turn > (static_cast<float>(k) + 0.5f) * PI / HALF;
  const float small_step = turn / static_cast<float>(small);
  const float large_step = (PI - turn) / static_cast<float>(HALF - small);
  // A turn of one step has no step inside it.
  const Point small_turn =
      small > 1 ? Point{std::cos(small_step), std::sin(small_step)} : Point{1, 0};
  const Point large_turn{std::cos(large_step), std::sin(large_step)};
  const Point keys[4] = {from, to, {-from.x, -from.y}, {-to.x, -to.y}};
  FanDirections dirs{};
  unsigned k = 0;
  for (int i = 0; i < 4; ++i) {
    const bool turn_arc = i % 2 == 0;
    const int steps = turn_arc ? small : HALF - small;
    Point d = keys[i];
    for (int t = 0; t < steps; ++t, ++k) {
      dirs[k] = d;
      d = turned(d, turn_arc ? small_turn : large_turn);
    }
  }
  dirs[ROUND_JOIN_STEPS] = dirs[0];
  return dirs;
}

// The rim directions of the round join at points[j]. Each quad that meets there has its two
// corners at its normal and the opposite, and a widened quad's slanted end meets the join's
// rim just there, so the rim takes those directions exactly: a corner between two rim
// vertices would stand out past their chord and leave a sliver uncovered beside it.
// normals[i] is that of the piece from point i to point i + 1.
FanDirections fan_directions_at(const std::vector<std::optional<Point>>& normals, size_t j) {
  const std::optional<Point> before = j > 0 ? normals[j - 1] : std::nullopt;
  const std::optional<Point> after = j < normals.size() ? normals[j] : std::nullopt;
  if (!before || !after) return uniform_fan(after ? *after : before ? *before : Point{1, 0});
  const float turn = std::atan2(before->x * after->y - before->y * after->x,
                                before->x * after->x + before->y * after->y);
  if (std::fabs(turn) < 1e-3f) return uniform_fan(*after);
  return turn > 0 ? split_fan(*before, *after, turn) : split_fan(*after, *before, -turn);
}

// Where a region begins, so that it can be rolled back.
struct RegionStart {
  size_t vertices = 0;
  size_t stroke_vertices = 0;
  size_t indices = 0;
};

RegionStart region_start(const MeshBuilder& builder) {
  return {builder.vertices.size(), builder.stroke_vertices.size(), builder.indices.size()};
}

void roll_back(MeshBuilder& builder, RegionStart start) {
  builder.vertices.resize(start.vertices);
  builder.stroke_vertices.resize(start.stroke_vertices);
  builder.indices.resize(start.indices);
}

// Appends corners that are vertices of their own, to the list of their kind.
template <typename Vertex>
void add_corners(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                 std::initializer_list<Vertex> corners) {
  auto next = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), corners);
  for (size_t k = 0; k < corners.size(); ++k) indices.push_back(next++);
}

// The six corners of a cover quad, by corner number 0 to 3 = (min x, min y), (max x, min y),
// (max x, max y), (min x, max y).
constexpr std::array<int, 6> COVER_CORNERS = {0, 1, 2, 0, 2, 3};

// Closes a region: its cover quad and its command, or, when it drew nothing, no trace of it.
// A fill's cover is the quad of its bounds. A stroke's bounds hold its centre points: its
// cover corners carry them whole, and the shader makes each corner its corner of the device
// box of the widened stroke.
void finish_region(MeshBuilder& builder, RegionStart start, const Bounds& bounds,
                   const FillStyle& style, StencilMode mode, float stroke_half_width = 0) {
  const size_t end = builder.indices.size();
  if (end == start.indices || bounds.empty()) {
    roll_back(builder, start);
    return;
  }
  const Point lo{bounds.min_x, bounds.min_y};
  const Point hi{bounds.max_x, bounds.max_y};
  if (mode == StencilMode::Stroke) {
    const auto corner = [&](int k) {
      return StrokeVertex{lo, hi, stroke_half_width, STROKE_COVER + static_cast<float>(k)};
    };
    const auto [a, b, c, d, e, f] = COVER_CORNERS;
    add_corners(builder.stroke_vertices, builder.indices,
                {corner(a), corner(b), corner(c), corner(d), corner(e), corner(f)});
  } else {
    const Point box[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    const auto [a, b, c, d, e, f] = COVER_CORNERS;
    add_corners(builder.vertices, builder.indices,
                {box[a], box[b], box[c], box[d], box[e], box[f]});
  }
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
// its argument with every segment of the path in order; points and normals are scratch lists
// for each segment's flattened points and the normals of its pieces.
template <typename ForEachSegment>
bool add_stroke_path(MeshBuilder& builder, const LineStyle& style, ForEachSegment for_each,
                     std::vector<Point>& points, std::vector<std::optional<Point>>& normals) {
  // A NaN width counts as a hairline; the shader draws it STROKE_MIN_WIDTH wide.
  const float hw = std::fmax(style.width, 0.0f) * 0.5f;
  std::vector<StrokeVertex>& vertices = builder.stroke_vertices;
  const RegionStart start = region_start(builder);
  Bounds bounds;
  bool fits = true;
  for_each([&](const Segment& segment) {
    if (!fits) return;
    points.clear();
    flatten_segment(segment, points);
    normals.clear();
    for (size_t i = 1; i < points.size(); ++i) {
      const Point p0 = points[i - 1];
      const Point p1 = points[i];
      const std::optional<Point> normal = piece_normal(p0, p1);
      normals.push_back(normal);
      if (!normal) continue;
      const Point n = *normal;
      const Point m{-n.x, -n.y};
      const StrokeVertex a{p0, n, hw, STROKE_SIDE};
      const StrokeVertex b{p1, n, hw, STROKE_SIDE};
      const StrokeVertex c{p1, m, hw, STROKE_SIDE};
      const StrokeVertex e{p0, m, hw, STROKE_SIDE};
      add_corners(vertices, builder.indices, {a, b, c, a, c, e});
    }
    for (size_t j = 0; j < points.size(); ++j) {
      const Point t = points[j];
      // The centre and the 13 rim vertices once, then the 12 triangles through the indices.
      const auto centre = static_cast<uint32_t>(vertices.size());
      vertices.push_back(StrokeVertex{t, Point{}, hw, STROKE_CENTRE});
      const FanDirections rim = fan_directions_at(normals, j);
      for (unsigned k = 0; k <= ROUND_JOIN_STEPS; ++k) {
        vertices.push_back(StrokeVertex{t, rim[k], hw, STROKE_RIM});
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
      add_corners(builder.vertices, builder.indices, {apex, points[i - 1], points[i]});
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
  // One point list (and normal list) for every segment, so flattening allocates only while it
  // grows.
  std::vector<Point> points;
  std::vector<std::optional<Point>> normals;
  for (const PathGroup& group : groups) {
    for (const FillPath& fill : group.fills) {
      const auto segments = [&](auto&& f) { for_each_segment(group, fill, f); };
      if (!add_fill_path(builder, fill.style, segments, points)) return {};
    }
    for (const StrokePath& stroke : group.strokes) {
      const auto segments = [&](auto&& f) { for_each_segment(group, stroke, f); };
      if (!add_stroke_path(builder, stroke.style, segments, points, normals)) return {};
    }
  }
  return builder;
}

}  // namespace velmora
