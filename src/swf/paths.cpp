/*
 * Builds the edge stores and paths of shapes and cuts curves into straight pieces. append_edge
 * packs segments into an EdgeStore and starts a new run whenever the styles change or the pen
 * jumps. group_runs then sorts the runs into one path per used fill style and per used line style;
 * each path is a range of run indices in path_runs. group_paths does both steps in turn for a
 * StyleGroup's edge list. curve_steps decides how finely a quadratic curve is cut, and
 * flattened_point_count and flatten_segment must agree on that number.
 */
#include <cmath>
#include <cstdint>

#include "base/saturate.h"
#include "swf/shape.h"

namespace velmora {

namespace {

// These overloads let collect_paths copy either kind of style: a fill's gradient stops are copied
// into the path list's memory, and a line style is copied as is.
FillStyle copy_style(const FillStyle& style, std::pmr::memory_resource* memory) {
  return copy_fill_style(style, memory);
}
LineStyle copy_style(const LineStyle& style, std::pmr::memory_resource*) {
  return style;
}

// For every 1-based style index up to `count` that some run uses, one path in ascending index,
// its runs in store order. Counting first sizes each path's range exactly once.
template <typename Path, typename Style, typename UsesStyle>
void collect_paths(PathGroup& group, std::span<const Style> styles, std::pmr::vector<Path>& paths,
                   std::vector<uint32_t>& uses, UsesStyle for_each_style) {
  const size_t count = styles.size();
  // With no styles there are no paths, since every run's index would be out of range.
  if (count == 0) return;
  // uses[0] is never used, so style index i is counted in uses[i]; index 0 and any index above
  // count belong to no path.
  uses.assign(count + 1, 0);
  for (const EdgeRun& run : group.edges.runs) {
    for_each_style(run, [&](uint16_t index) {
      if (index >= 1 && index <= count) ++uses[index];
    });
  }
  size_t used = 0;
  for (size_t i = 1; i <= count; ++i) used += uses[i] != 0;
  paths.reserve(paths.size() + used);
  std::pmr::memory_resource* memory = paths.get_allocator().resource();
  // uses[i] becomes the next free position of style i's path in path_runs.
  uint32_t next = static_cast<uint32_t>(group.path_runs.size());
  // Example: two styles, runs r0 on style 1, r1 on style 2, r2 on style 1, and path_runs empty.
  // Style 1 gets start 0 with 2 runs and style 2 gets start 2 with 1 run; the second pass then
  // writes path_runs as 0, 2, 1.
  for (size_t i = 1; i <= count; ++i) {
    if (uses[i] == 0) continue;
    const uint32_t runs = uses[i];
    paths.push_back(Path{copy_style(styles[i - 1], memory), next, runs});
    uses[i] = next;
    next += runs;
  }
  group.path_runs.resize(next);
  const uint32_t run_count = static_cast<uint32_t>(group.edges.runs.size());
  // Runs are visited in store order, so each path keeps that order; a run with two usable styles
  // goes into both paths.
  for (uint32_t r = 0; r < run_count; ++r) {
    for_each_style(group.edges.runs[r], [&](uint16_t index) {
      if (index >= 1 && index <= count) group.path_runs[uses[index]++] = r;
    });
  }
}

// Kept from group to group, like the shape reader's other scratch.
std::vector<uint32_t>& uses_scratch() {
  thread_local std::vector<uint32_t> uses;
  return uses;
}

}  // namespace

bool append_edge(EdgeStore& edges, const Segment& segment, uint16_t fill0, uint16_t fill1,
                 uint16_t line) {
  // Room for a new run's start and a curve's two points, and for the edge count.
  if (edges.points.size() > UINT32_MAX - 3 || edges.edge_count == UINT32_MAX) return false;
  const auto* curve = std::get_if<CurveSegment>(&segment);
  const Point from = curve ? curve->from : std::get<LineSegment>(segment).from;
  EdgeRun* run = edges.runs.empty() ? nullptr : &edges.runs.back();
  // A run goes on only while all three styles match and the segment starts at the last stored
  // point. A new run stores its start point once, then each edge adds one point for a line or two
  // for a curve.
  if (run == nullptr || run->fill0 != fill0 || run->fill1 != fill1 || run->line != line ||
      !same_point(edges.points.back(), from)) {
    edges.runs.push_back(EdgeRun{static_cast<uint32_t>(edges.points.size()), edges.edge_count, 0,
                                 fill0, fill1, line});
    run = &edges.runs.back();
    edges.points.push_back(from);
  }
  const uint32_t edge = edges.edge_count++;
  // curves holds one bit per edge, 64 edges per word: a word is added at edges 0, 64, 128 and so
  // on, and a curve sets its edge's bit.
  if ((edge & 63) == 0) edges.curves.push_back(0);
  if (curve) {
    edges.curves.back() |= uint64_t{1} << (edge & 63);
    edges.points.push_back(curve->control);
    edges.points.push_back(curve->to);
  } else {
    edges.points.push_back(std::get<LineSegment>(segment).to);
  }
  ++run->edge_count;
  return true;
}

bool EdgeStore::operator==(const EdgeStore& other) const {
  const size_t count = point_count(*this);
  // Counts, curve bits and runs are compared first because they are cheap; after that, points are
  // compared one by one through point_at.
  if (count != point_count(other) || curves != other.curves || runs != other.runs ||
      edge_count != other.edge_count) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!(point_at(*this, i) == point_at(other, i))) return false;
  }
  return true;
}

PathGroup new_path_group(std::pmr::memory_resource* memory) {
  return PathGroup{
      EdgeStore{std::pmr::vector<TwipPoint16>(memory), std::pmr::vector<Point>(memory),
                std::pmr::vector<uint64_t>(memory), std::pmr::vector<EdgeRun>(memory), 0},
      std::pmr::vector<uint32_t>(memory), std::pmr::vector<FillPath>(memory),
      std::pmr::vector<StrokePath>(memory)};
}

FillStyle copy_fill_style(const FillStyle& style, std::pmr::memory_resource* memory) {
  // Only a gradient owns memory, so its stops are copied into memory; every other fill is copied
  // along with the variant.
  if (const auto* gradient = std::get_if<GradientFill>(&style)) {
    return GradientFill{
        std::pmr::vector<GradientStop>(gradient->stops.begin(), gradient->stops.end(), memory),
        gradient->matrix, gradient->kind, gradient->spread};
  }
  return style;
}

void group_runs(PathGroup& group, std::span<const FillStyle> fill_styles,
                std::span<const LineStyle> line_styles) {
  // Both kinds of path share path_runs: sized once for both.
  const auto in_range = [](uint16_t index, size_t count) { return index >= 1 && index <= count; };
  // total counts one path_runs slot for each usable side of each run that bounds a fill, and one
  // for its line, which matches what the two collect_paths calls add.
  size_t total = 0;
  for (const EdgeRun& run : group.edges.runs) {
    if (run.fill0 != run.fill1) {
      total += in_range(run.fill0, fill_styles.size()) + in_range(run.fill1, fill_styles.size());
    }
    total += in_range(run.line, line_styles.size());
  }
  group.path_runs.reserve(group.path_runs.size() + total);
  std::vector<uint32_t>& uses = uses_scratch();
  // An edge with the same fill on both sides lies inside that fill and bounds nothing.
  collect_paths(group, fill_styles, group.fills, uses, [](const EdgeRun& run, auto&& use) {
    if (run.fill0 == run.fill1) return;
    use(run.fill0);
    use(run.fill1);
  });
  collect_paths(group, line_styles, group.strokes, uses,
                [](const EdgeRun& run, auto&& use) { use(run.line); });
}

PathGroup group_paths(const StyleGroup& group) {
  // result is default-constructed, so its containers take the default memory resource.
  PathGroup result;
  for (const Edge& edge : group.edges) {
    // Only a store past 4 Gi points refuses; no edge list in memory comes near it.
    if (!append_edge(result.edges, edge.segment, edge.fill0, edge.fill1, edge.line)) break;
  }
  group_runs(result, group.fill_styles, group.line_styles);
  return result;
}

namespace {

// How many pieces a curve flattens into: 1 to MAX_CURVE_STEPS, more the more it bends.
unsigned curve_steps(const CurveSegment& curve) {
  const Point p0 = curve.from;
  const Point c = curve.control;
  const Point p1 = curve.to;
  const float dx = p0.x - (c.x + c.x) + p1.x;
  const float dy = p0.y - (c.y + c.y) + p1.y;
  // dx, dy is p0 - 2c + p1. It is zero when the control point lies midway between the ends and
  // grows as the curve bends. The step count grows with the square root of its length, so a bend
  // four times sharper takes about twice the steps.
  const float s = std::ceil(std::sqrt(std::hypot(dx, dy) * CURVE_FACTOR / CURVE_TOLERANCE));
  unsigned n = saturate_cast<unsigned>(s);
  // A straight curve gives zero, but it still needs one piece.
  if (n == 0) n = 1;
  if (n > MAX_CURVE_STEPS) n = MAX_CURVE_STEPS;
  return n;
}

}  // namespace

size_t flattened_point_count(const Segment& segment) {
  // This must match flatten_segment: for a curve, the start point plus one point per step; for a
  // line, its two ends.
  if (const auto* curve = std::get_if<CurveSegment>(&segment)) return curve_steps(*curve) + 1;
  return 2;
}

void flatten_segment(const Segment& segment, std::vector<Point>& points) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) {
    points.push_back(line->from);
    points.push_back(line->to);
    return;
  }
  const auto& curve = std::get<CurveSegment>(segment);
  const Point p0 = curve.from;
  const Point c = curve.control;
  const Point p1 = curve.to;
  const unsigned n = curve_steps(curve);
  points.push_back(p0);
  const float steps = static_cast<float>(n);
  // The weights u², 2ut and t² always add up to 1. With n = 2, the middle point at t = 0.5 is 0.25
  // p0 + 0.5 c + 0.25 p1. At k = n the weights are 0, 0 and 1, so the last point is p1 itself.
  for (unsigned k = 1; k <= n; ++k) {
    const float t = static_cast<float>(k) / steps;
    const float u = 1.0f - t;
    const float wc = (u + u) * t;
    const float w0 = u * u;
    const float w1 = t * t;
    points.push_back(Point{(c.x * wc + p0.x * w0) + p1.x * w1, (c.y * wc + p0.y * w0) + p1.y * w1});
  }
}

}  // namespace velmora
