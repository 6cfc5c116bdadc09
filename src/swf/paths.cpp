#include <cmath>

#include "base/saturate.h"
#include "swf/shape.h"

namespace velmora {

namespace {

// For every 1-based style index up to `count`, the position of its path in the output, or -1
// when no edge uses it. Counting first lets each path's segment list be sized exactly once.
template <typename Styles, typename Path, typename UsesStyle>
void collect_paths(const StyleGroup& group, const Styles& styles, std::vector<Path>& paths,
                   UsesStyle for_each_style) {
  const size_t count = styles.size();
  if (count == 0) return;
  std::vector<uint32_t> uses(count + 1, 0);
  for (const Edge& edge : group.edges) {
    for_each_style(edge, [&](uint16_t index) {
      if (index >= 1 && index <= count) ++uses[index];
    });
  }
  std::vector<int64_t> slot(count + 1, -1);
  for (size_t i = 1; i <= count; ++i) {
    if (uses[i] == 0) continue;
    slot[i] = static_cast<int64_t>(paths.size());
    Path path;
    path.style = styles[i - 1];
    path.segments.reserve(uses[i]);
    paths.push_back(std::move(path));
  }
  for (const Edge& edge : group.edges) {
    for_each_style(edge, [&](uint16_t index) {
      if (index >= 1 && index <= count) {
        paths[static_cast<size_t>(slot[index])].segments.push_back(edge.segment);
      }
    });
  }
}

}  // namespace

PathGroup group_paths(const StyleGroup& group) {
  PathGroup result;
  // An edge with the same fill on both sides lies inside that fill and bounds nothing.
  collect_paths(group, group.fill_styles, result.fills, [](const Edge& edge, auto&& use) {
    if (edge.fill0 == edge.fill1) return;
    use(edge.fill0);
    use(edge.fill1);
  });
  collect_paths(group, group.line_styles, result.strokes,
                [](const Edge& edge, auto&& use) { use(edge.line); });
  return result;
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
  const float dx = p0.x - (c.x + c.x) + p1.x;
  const float dy = p0.y - (c.y + c.y) + p1.y;
  const float s = std::ceil(std::sqrt(std::hypot(dx, dy) * CURVE_FACTOR / CURVE_TOLERANCE));
  unsigned n = saturate_cast<unsigned>(s);
  if (n == 0) n = 1;
  if (n > MAX_CURVE_STEPS) n = MAX_CURVE_STEPS;
  points.push_back(p0);
  const float steps = static_cast<float>(n);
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
