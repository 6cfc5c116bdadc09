#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/movie_fixture.h"
#include "swf/shape.h"

namespace velmora {
namespace {

Segment line(float x0, float y0, float x1, float y1) {
  return LineSegment{{x0, y0}, {x1, y1}};
}

Edge edge(Segment s, uint16_t fill0, uint16_t fill1, uint16_t line_style) {
  return Edge{s, fill0, fill1, line_style};
}

// A path as its style and its segments read back through the group's runs.
template <typename Path, typename Style>
void expect_path(const PathGroup& group, const Path& path, const Style& style,
                 const std::vector<Segment>& segments) {
  EXPECT_EQ(path.style, style);
  EXPECT_EQ(test::segments_of(group, path), segments);
}

const FillStyle kRed = SolidFill{{1, 0, 0, 1}};
const FillStyle kGreen = SolidFill{{0, 1, 0, 1}};
const FillStyle kBlue = SolidFill{{0, 0, 1, 1}};
const LineStyle kThin{{0, 0, 0, 1}, 1};
const LineStyle kThick{{0, 0, 0, 1}, 4};

TEST(GroupPaths, FillSidesInFileOrder) {
  const Segment a = line(0, 0, 1, 0);
  const Segment b = line(1, 0, 1, 1);
  const Segment c = line(1, 1, 0, 0);
  const Segment d = line(5, 5, 6, 6);
  StyleGroup group{{kRed, kGreen, kBlue}, {}, {}};
  group.edges = {
      edge(a, 0, 2, 0),  // style 2 on the right
      edge(b, 2, 1, 0),  // a boundary of both 1 and 2
      edge(d, 1, 1, 0),  // inside style 1: bounds nothing
      edge(c, 2, 0, 0),  // style 2 on the left
  };
  const PathGroup paths = group_paths(group);
  ASSERT_EQ(paths.fills.size(), 2u);  // style 3 is unused
  expect_path(paths, paths.fills[0], kRed, {b});
  expect_path(paths, paths.fills[1], kGreen, {a, b, c});
  EXPECT_TRUE(paths.strokes.empty());
}

TEST(GroupPaths, OnlyUsedStylesInAscendingOrder) {
  const Segment a = line(0, 0, 1, 0);
  const Segment b = line(0, 0, 0, 1);
  StyleGroup group{{kRed, kGreen, kBlue}, {kThin, kThick}, {}};
  group.edges = {edge(a, 3, 0, 2), edge(b, 2, 0, 0)};
  const PathGroup paths = group_paths(group);
  ASSERT_EQ(paths.fills.size(), 2u);
  expect_path(paths, paths.fills[0], kGreen, {b});
  expect_path(paths, paths.fills[1], kBlue, {a});
  ASSERT_EQ(paths.strokes.size(), 1u);
  expect_path(paths, paths.strokes[0], kThick, {a});
}

TEST(GroupPaths, StrokesAndDroppedIndices) {
  const Segment a = line(0, 0, 1, 0);
  const Segment b = line(1, 0, 2, 0);
  const Segment c = line(2, 0, 3, 0);
  StyleGroup group{{kRed}, {kThin}, {}};
  group.edges = {
      edge(a, 0, 0, 1),                    // a stroke only
      edge(b, 5, 0, 9),                    // indices beyond the arrays
      edge(c, 0, 1, 0), edge(a, 0, 0, 0),  // no style at all
  };
  const PathGroup paths = group_paths(group);
  ASSERT_EQ(paths.fills.size(), 1u);
  expect_path(paths, paths.fills[0], kRed, {c});
  ASSERT_EQ(paths.strokes.size(), 1u);
  expect_path(paths, paths.strokes[0], kThin, {a});

  // Without line styles no edge can be stroked, whatever its index.
  group.line_styles.clear();
  EXPECT_TRUE(group_paths(group).strokes.empty());
}

TEST(GroupPaths, PathsShareTheEdgesTheyBound) {
  const Segment a = line(0, 0, 1, 0);
  const Segment b = CurveSegment{{1, 0}, {2, 1}, {1, 1}};
  const Segment c = line(1, 1, 0, 0);
  const Segment d = line(5, 5, 6, 6);
  const Segment e = line(6, 6, 7, 7);
  StyleGroup group{{kRed, kGreen}, {kThin}, {}};
  group.edges = {
      edge(a, 1, 2, 1), edge(b, 1, 2, 1),  // one run: same styles, b starts where a ends
      edge(c, 0, 2, 1),                    // new styles: a new run
      edge(d, 0, 2, 1),                    // a gap: a new run
      edge(e, 1, 1, 1),                    // inside fill 1: stroked only
  };
  const PathGroup paths = group_paths(group);
  ASSERT_EQ(paths.fills.size(), 2u);
  expect_path(paths, paths.fills[0], kRed, {a, b});
  expect_path(paths, paths.fills[1], kGreen, {a, b, c, d});
  ASSERT_EQ(paths.strokes.size(), 1u);
  expect_path(paths, paths.strokes[0], kThin, {a, b, c, d, e});
  // Every edge is stored once: each run's start, then one point per line and two per curve.
  EXPECT_EQ(paths.edges.edge_count, 5u);
  EXPECT_EQ(paths.edges.runs.size(), 4u);
  EXPECT_EQ(paths.edges.points.size(), 10u);
}

TEST(GroupPaths, CopiesGradientStops) {
  const FillStyle gradient = GradientFill{
      {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, {}, RadialGradient{}, SpreadMode::Reflect};
  StyleGroup group{{gradient}, {}, {edge(line(0, 0, 1, 1), 1, 0, 0)}};
  const PathGroup paths = group_paths(group);
  group.fill_styles.clear();  // the paths own their styles
  ASSERT_EQ(paths.fills.size(), 1u);
  EXPECT_EQ(paths.fills[0].style, gradient);
}

// A curve from (0, 0) to (2, 0) whose control point lies `bend` / 2 above the chord midpoint,
// so that |P0 - 2C + P1| = bend.
CurveSegment bent_curve(float bend) {
  return CurveSegment{{0, 0}, {1, -bend / 2}, {2, 0}};
}

TEST(FlattenSegment, LineGivesItsEnds) {
  std::vector<Point> points{{9, 9}};
  flatten_segment(line(1, 2, 3, 4), points);
  EXPECT_EQ(points, (std::vector<Point>{{9, 9}, {1, 2}, {3, 4}}));  // appended, not replaced
  EXPECT_EQ(flattened_point_count(line(1, 2, 3, 4)), 2u);
}

TEST(FlattenSegment, StepCountFollowsTheBend) {
  // n = ceil(sqrt(bend * 0.25 / 0.02)) clamped to 1..64, so n steps at bend = 0.08 * n^2.
  struct Case {
    float bend;
    size_t steps;
  };
  const Case cases[] = {
      {0, 1},      {0.05f, 1}, {0.079f, 1}, {0.081f, 2}, {0.2f, 2},    {0.319f, 2},
      {0.321f, 3}, {327, 64},  {328, 64},   {1e6f, 64},  {-0.321f, 3}, {std::nanf(""), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bend);
    std::vector<Point> points;
    flatten_segment(bent_curve(c.bend), points);
    EXPECT_EQ(points.size(), c.steps + 1);
    // The count meshes reserve by.
    EXPECT_EQ(flattened_point_count(bent_curve(c.bend)), c.steps + 1);
  }
}

TEST(FlattenSegment, PointsLieOnTheCurve) {
  const CurveSegment straight{{1, 1}, {2, 3}, {3, 5}};  // control on the chord's midpoint
  std::vector<Point> points;
  flatten_segment(straight, points);
  EXPECT_EQ(points, (std::vector<Point>{{1, 1}, {3, 5}}));

  // Fifteen steps at |d| = 16, each point on the parabola at t = k / 15.
  const CurveSegment curve{{0, 0}, {4, 8}, {8, 0}};  // |d| = 16
  ASSERT_EQ(std::ceil(std::sqrt(16 * 0.25f / 0.02f)), 15.0f);
  points.clear();
  flatten_segment(curve, points);
  ASSERT_EQ(points.size(), 16u);
  for (size_t k = 0; k < points.size(); ++k) {
    const float t = static_cast<float>(k) / 15.0f;
    EXPECT_NEAR(points[k].x, 8 * t, 1e-5f) << k;
    EXPECT_NEAR(points[k].y, 16 * t * (1 - t), 1e-5f) << k;
  }

  const CurveSegment odd{{0.1f, -7.3f}, {1e3f, 3.3f}, {-2.7f, 1.9f}};
  points.clear();
  flatten_segment(odd, points);
  EXPECT_EQ(points.size(), 65u);
  EXPECT_EQ(points.front(), odd.from);
  EXPECT_EQ(points.back(), odd.to);  // exactly, not approximately
}

TEST(FlattenSegment, NanCurveStillGivesOneStep) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Point> points;
  flatten_segment(CurveSegment{{0, 0}, {nan, 0}, {1, 1}}, points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (Point{0, 0}));
}

}  // namespace
}  // namespace velmora
