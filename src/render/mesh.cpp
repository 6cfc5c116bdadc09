#include "render/mesh.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <numeric>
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

using FanDirections = std::array<Point, ROUND_JOIN_STEPS + 1>;

constexpr int HALF_STEPS = ROUND_JOIN_STEPS / 2;
static_assert(ROUND_JOIN_STEPS % 2 == 0 && ROUND_JOIN_STEPS >= 12,
              "a fan is two halves, and the series below hold for steps of pi / 6 or less");

// A join whose pieces turn by less than this (in radians) takes the uniform fan from the piece
// after it, so the corners of the piece before lie up to that angle off a rim vertex: less than
// 3e-4 of the half width outside the rim.
constexpr float STRAIGHT_TURN = 1e-3f;

// What the rim directions are built from, worked out once.
struct FanTables {
  // (cos a(k), sin a(k)) for a(k) = k / ROUND_JOIN_STEPS x 2 pi, k = 0 to ROUND_JOIN_STEPS.
  FanDirections steps;
  // (cos, sin) of k + 1/2 uniform steps: a turn past it holds k + 1 steps rather than k.
  std::array<Point, HALF_STEPS> half_past;
  std::array<float, HALF_STEPS> twice_inverse;  // 2 / k
  Point straight;                               // (cos, sin) of STRAIGHT_TURN
};

FanTables make_fan_tables() {
  constexpr float TWO_PI = 6.2831855f;
  FanTables tables{};
  for (unsigned k = 0; k <= ROUND_JOIN_STEPS; ++k) {
    const float a = static_cast<float>(k) / static_cast<float>(ROUND_JOIN_STEPS) * TWO_PI;
    tables.steps[k] = Point{std::cos(a), std::sin(a)};
  }
  for (int k = 0; k < HALF_STEPS; ++k) {
    const float a = (static_cast<float>(k) + 0.5f) * std::numbers::pi_v<float> / HALF_STEPS;
    tables.half_past[k] = Point{std::cos(a), std::sin(a)};
    if (k > 0) tables.twice_inverse[k] = 2.0f / static_cast<float>(k);
  }
  tables.straight = Point{std::cos(STRAIGHT_TURN), std::sin(STRAIGHT_TURN)};
  return tables;
}

const FanTables& fan_tables() {
  static const FanTables tables = make_fan_tables();
  return tables;
}

// The unit normal of the piece from p to q, or nothing for a piece of no length or of one past
// the float range.
std::optional<Point> piece_normal(Point p, Point q) {
  const float dx = q.x - p.x;
  const float dy = q.y - p.y;
  float d = std::sqrt(dx * dx + dy * dy);
  // The squares overflow past about 1.8e19 and lose their digits under about 1e-19; hypot
  // keeps both.
  if (!(d > 1e-18f && d < 1e18f)) d = std::hypot(dx, dy);
  if (!(d > 0) || std::isinf(d)) return std::nullopt;
  return Point{-dy / d, dx / d};
}

// v turned by the angle whose cosine and sine by holds, and turned back by it.
Point turned(Point v, Point by) {
  return {v.x * by.x - v.y * by.y, v.x * by.y + v.y * by.x};
}
Point turned_back(Point v, Point by) {
  return {v.x * by.x + v.y * by.y, v.y * by.x - v.x * by.y};
}

Point opposite(Point v) {
  return {-v.x, -v.y};
}

// atan(x) for |x| <= tan(pi / 12): the series to x^13 leaves under 2e-10. Its terms are
// summed in pairs side by side rather than one after another, for a shorter wait on them.
float small_atan(float x) {
  const float x2 = x * x;
  const float x4 = x2 * x2;
  const float x8 = x4 * x4;
  const float low = (1.0f / 3 - x2 * (1.0f / 5)) + x4 * (1.0f / 7 - x2 * (1.0f / 9));
  const float high = 1.0f / 11 - x2 * (1.0f / 13);
  return x - x * x2 * (low + x8 * high);
}

// The cosine and sine of one uniform step plus a, for |a| <= pi / 24: the series leave under
// 2e-10.
Point step_plus(float a) {
  const float a2 = a * a;
  const float a4 = a2 * a2;
  const float c = (1 - 0.5f * a2) + a4 * (1.0f / 24 - a2 * (1.0f / 720));
  const float s = a - a * a2 * (1.0f / 6 - a2 * (1.0f / 120));
  return turned(fan_tables().steps[1], Point{c, s});
}

// The ROUND_JOIN_STEPS uniform steps, turned to start at the unit direction n; closed, the last
// direction being the first.
FanDirections uniform_fan(Point n) {
  const auto& steps = fan_tables().steps;
  FanDirections dirs;
  for (unsigned k = 0; k < ROUND_JOIN_STEPS; ++k) dirs[k] = turned(n, steps[k]);
  dirs[ROUND_JOIN_STEPS] = dirs[0];
  return dirs;
}

// How the rim of a join is laid out. With small 0, the uniform fan from from. Otherwise the fan
// through the unit directions from and to (from turned by 0 to pi) and their opposites: two
// arcs of the turn, each of small steps of small_turn, and two of the rest, each of
// HALF_STEPS - small steps of large_turn, so that the ROUND_JOIN_STEPS steps are shared out by
// arc length, one at least for each arc.
struct JoinTurn {
  Point from;
  Point to;
  Point small_turn;
  Point large_turn;
  int small = 0;
};

JoinTurn uniform_turn(Point from) {
  JoinTurn join;
  join.from = from;
  return join;
}

// The split fan of the turn from from to to; turn holds the cosine and sine of it.
JoinTurn split_turn(Point from, Point to, Point turn) {
  const FanTables& tables = fan_tables();
  // The nearest whole number of uniform steps in the turn, 1 to HALF_STEPS - 1 (NaN: 1).
  int small = 1;
  for (int k = 1; k < HALF_STEPS - 1; ++k) {
    small += turn.y * tables.half_past[k].x > turn.x * tables.half_past[k].y;
  }
  // The turn is off its whole number of steps by an angle off, under one step either way: each
  // of its own steps is off / small longer than a uniform step, each of the rest's
  // off / (HALF_STEPS - small) shorter. off is short enough to come from the tangent of its
  // half by a series, and the steps from it by series too: no trigonometric call per join. (A
  // turn of one step has no use for its small_turn, which then lies past the series' range.)
  const Point off_turn = turned_back(turn, tables.steps[small]);
  const float half_off = small_atan(off_turn.y / (1 + off_turn.x));
  return {from, to, step_plus(half_off * tables.twice_inverse[small]),
          step_plus(-half_off * tables.twice_inverse[HALF_STEPS - small]), small};
}

// How the rim of the round join at points[j] is laid out. Each quad that meets there has its
// two corners at its normal and the opposite, and a widened quad's slanted end meets the join's
// rim just there, so the rim takes those directions, but for a turn under STRAIGHT_TURN: a
// corner between two rim vertices would stand out past their chord and leave a sliver
// uncovered beside it. normals[i] is that of the piece from point i to point i + 1.
JoinTurn join_turn(const std::vector<std::optional<Point>>& normals, size_t j) {
  const std::optional<Point> before = j > 0 ? normals[j - 1] : std::nullopt;
  const std::optional<Point> after = j < normals.size() ? normals[j] : std::nullopt;
  if (!before || !after) return uniform_turn(after ? *after : before ? *before : Point{1, 0});
  // The turn's cosine and sine: the thresholds are compared with them, not with its angle.
  const float cross = before->x * after->y - before->y * after->x;
  const float dot = before->x * after->x + before->y * after->y;
  const Point straight = fan_tables().straight;
  if (dot * straight.y > std::fabs(cross) * straight.x) return uniform_turn(*after);
  // Counterclockwise as atan2 takes it: a half turn with a cross of +0 too, NaN not.
  const bool counterclockwise = cross > 0 || (cross == 0 && !std::signbit(cross));
  return counterclockwise ? split_turn(*before, *after, {dot, cross})
                          : split_turn(*after, *before, {dot, -cross});
}

// The rim directions of the join. Each arc of a split fan starts at its own direction, so
// those four are exact; the arcs from the opposites are the first two turned half round.
FanDirections fan_directions(const JoinTurn& join) {
  if (join.small == 0) return uniform_fan(join.from);
  FanDirections dirs;
  Point d = join.from;
  for (int k = 0; k < HALF_STEPS; ++k) {
    if (k == join.small) d = join.to;
    dirs[k] = d;
    dirs[k + HALF_STEPS] = opposite(d);
    d = turned(d, k + 1 < join.small ? join.small_turn : join.large_turn);
  }
  dirs[ROUND_JOIN_STEPS] = dirs[0];
  return dirs;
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
template <typename Vertex, size_t N>
void add_corners(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                 const std::array<Vertex, N>& corners) {
  std::array<uint32_t, N> numbers;
  std::iota(numbers.begin(), numbers.end(), static_cast<uint32_t>(vertices.size()));
  vertices.insert(vertices.end(), corners.begin(), corners.end());
  indices.insert(indices.end(), numbers.begin(), numbers.end());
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
                std::array{corner(a), corner(b), corner(c), corner(d), corner(e), corner(f)});
  } else {
    const Point box[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    const auto [a, b, c, d, e, f] = COVER_CORNERS;
    add_corners(builder.vertices, builder.indices,
                std::array{box[a], box[b], box[c], box[d], box[e], box[f]});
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
// its argument with every segment of the path in order; points, normals and joins are scratch
// lists for each segment's flattened points, the normals of its pieces and its joins' turns.
template <typename ForEachSegment>
bool add_stroke_path(MeshBuilder& builder, const LineStyle& style, ForEachSegment for_each,
                     std::vector<Point>& points, std::vector<std::optional<Point>>& normals,
                     std::vector<JoinTurn>& joins) {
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
      add_corners(vertices, builder.indices, std::array{a, b, c, a, c, e});
    }
    // The joins' turns in a run of their own, so that the work for one goes on beside the next
    // one's rather than waiting behind its vertices.
    joins.clear();
    for (size_t j = 0; j < points.size(); ++j) joins.push_back(join_turn(normals, j));
    for (size_t j = 0; j < points.size(); ++j) {
      const Point t = points[j];
      // The centre and the ROUND_JOIN_STEPS + 1 rim vertices once, then the ROUND_JOIN_STEPS
      // triangles through the indices, each list grown once.
      const FanDirections rim = fan_directions(joins[j]);
      std::array<StrokeVertex, ROUND_JOIN_STEPS + 2> fan;
      fan[0] = StrokeVertex{t, Point{}, hw, STROKE_CENTRE};
      for (unsigned k = 0; k <= ROUND_JOIN_STEPS; ++k) {
        fan[k + 1] = StrokeVertex{t, rim[k], hw, STROKE_RIM};
      }
      const auto centre = static_cast<uint32_t>(vertices.size());
      vertices.insert(vertices.end(), fan.begin(), fan.end());
      std::array<uint32_t, 3 * ROUND_JOIN_STEPS> triangles;
      for (uint32_t k = 0; k < ROUND_JOIN_STEPS; ++k) {
        triangles[3 * k] = centre;
        triangles[3 * k + 1] = centre + 1 + k;
        triangles[3 * k + 2] = centre + 2 + k;
      }
      builder.indices.insert(builder.indices.end(), triangles.begin(), triangles.end());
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
      add_corners(builder.vertices, builder.indices, std::array{apex, points[i - 1], points[i]});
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

// How long the mesh's lists grow, counted from how many points each segment flattens into
// without flattening it. Quads count as if every piece had a length, and regions with segments
// as if they all drew, so the count is the most the lists can reach.
struct MeshCounts {
  size_t vertices = 0;
  size_t stroke_vertices = 0;
  size_t indices = 0;
  size_t commands = 0;
};

void add_counts(MeshCounts& total, const MeshCounts& part) {
  total.vertices += part.vertices;
  total.stroke_vertices += part.stroke_vertices;
  total.indices += part.indices;
  total.commands += part.commands;
}

// One fill region: a triangle per piece of every segment (each segment flattens into two
// points at least), then the cover quad; nothing for a path without segments.
template <typename ForEachSegment>
MeshCounts count_fill_path(ForEachSegment for_each) {
  size_t corners = 0;
  for_each([&](const Segment& segment) { corners += 3 * (flattened_point_count(segment) - 1); });
  if (corners == 0) return {};
  return {.vertices = corners + 6, .indices = corners + 6, .commands = 1};
}

MeshCounts count_mesh(std::span<const PathGroup> groups) {
  MeshCounts counts;
  for (const PathGroup& group : groups) {
    for (const FillPath& fill : group.fills) {
      add_counts(counts, count_fill_path([&](auto&& f) { for_each_segment(group, fill, f); }));
    }
    for (const StrokePath& stroke : group.strokes) {
      size_t vertices = 0;
      size_t indices = 0;
      for_each_segment(group, stroke, [&](const Segment& segment) {
        const size_t n = flattened_point_count(segment);
        vertices += 6 * (n - 1) + (ROUND_JOIN_STEPS + 2) * n;
        indices += 6 * (n - 1) + 3 * ROUND_JOIN_STEPS * n;
      });
      if (indices == 0) continue;  // no segments: no region
      counts.stroke_vertices += vertices + 6;
      counts.indices += indices + 6;
      ++counts.commands;
    }
  }
  return counts;
}

// A plain list of segments visited the way the builders visit a path's.
auto each_segment_of(std::span<const Segment> segments) {
  return [segments](auto&& f) {
    for (const Segment& segment : segments) f(segment);
  };
}

// Reserves the lists at the length they reach, so that they are not copied over and over as
// they grow.
void reserve_mesh(MeshBuilder& builder, const MeshCounts& counts) {
  builder.vertices.reserve(counts.vertices);
  builder.stroke_vertices.reserve(counts.stroke_vertices);
  builder.indices.reserve(counts.indices);
  builder.commands.reserve(counts.commands);
}

}  // namespace

void add_fill_path(MeshBuilder& builder, const FillStyle& style,
                   std::span<const Segment> segments) {
  const auto for_each = each_segment_of(segments);
  // Refused before the lists grow towards the limit.
  if (builder.indices.size() + count_fill_path(for_each).indices > MAX_MESH_VERTICES) return;
  std::vector<Point> points;
  add_fill_path(builder, style, for_each, points);
}

MeshBuilder build_glyph_mesh(std::span<const Segment> segments) {
  const auto for_each = each_segment_of(segments);
  MeshBuilder builder;
  // As for shapes: a font tag of some hundreds of kilobytes of curves would otherwise have the
  // lists grow to the limit, hundreds of megabytes, before the glyph is refused.
  const MeshCounts counts = count_fill_path(for_each);
  if (counts.indices > MAX_MESH_VERTICES) return builder;
  reserve_mesh(builder, counts);
  std::vector<Point> points;
  add_fill_path(builder, SolidFill{Rgba{1, 1, 1, 1}}, for_each, points);
  return builder;
}

MeshBuilder build_mesh(std::span<const PathGroup> groups) {
  MeshBuilder builder;
  // One point list (and normal and join list) for every segment, so flattening allocates only
  // while it grows.
  std::vector<Point> points;
  std::vector<std::optional<Point>> normals;
  std::vector<JoinTurn> joins;
  // Refused before any of its storage is asked for: a shape tag of some dozens of kilobytes of
  // curves would otherwise have the lists grow to the limit, hundreds of megabytes, first.
  const MeshCounts counts = count_mesh(groups);
  if (counts.indices > MAX_MESH_VERTICES) return builder;
  reserve_mesh(builder, counts);
  for (const PathGroup& group : groups) {
    for (const FillPath& fill : group.fills) {
      const auto segments = [&](auto&& f) { for_each_segment(group, fill, f); };
      // Only a backstop: the count above refuses such a mesh first.
      if (!add_fill_path(builder, fill.style, segments, points)) return {};
    }
    for (const StrokePath& stroke : group.strokes) {
      const auto segments = [&](auto&& f) { for_each_segment(group, stroke, f); };
      // Only a backstop, as for fills.
      if (!add_stroke_path(builder, stroke.style, segments, points, normals, joins)) return {};
    }
  }
  return builder;
}

}  // namespace velmora
