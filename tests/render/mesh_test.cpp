#include "render/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "main/load_movie.h"
#include "render/draw_character.h"
#include "support/address_space.h"
#include "support/definition_writer.h"
#include "support/fake_backend.h"
#include "support/movie_fixture.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"

namespace velmora {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

Segment line(float x0, float y0, float x1, float y1) {
  return LineSegment{{x0, y0}, {x1, y1}};
}

std::vector<Point> cover_quad(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
}

// Where a stroke vertex lies under a transform that widens nothing: moved out from its centre
// by its half width, or, for a cover corner, its corner of the centre box grown by it.
Point unwidened(const StrokeVertex& v) {
  if (v.role < STROKE_COVER) {
    return {v.pos.x + v.direction.x * v.half_width, v.pos.y + v.direction.y * v.half_width};
  }
  const int corner = static_cast<int>(v.role - STROKE_COVER);
  const bool max_x = corner == 1 || corner == 2;
  const bool max_y = corner >= 2;
  return {max_x ? v.direction.x + v.half_width : v.pos.x - v.half_width,
          max_y ? v.direction.y + v.half_width : v.pos.y - v.half_width};
}

// The triangle corners of every command in index order, each from the vertex list of its
// kind (plain for fills, stroke vertices unwidened for strokes).
std::vector<Point> corners(const MeshBuilder& b) {
  std::vector<Point> out;
  for (const MeshCommand& c : b.commands) {
    for (uint32_t i = c.fill_first; i < c.cover_first + c.cover_count; ++i) {
      const uint32_t index = b.indices.at(i);
      out.push_back(c.stencil_mode == StencilMode::Stroke ? unwidened(b.stroke_vertices.at(index))
                                                          : b.vertices.at(index));
    }
  }
  return out;
}

// The stroke vertices of the triangle corners, as stored.
std::vector<StrokeVertex> corner_vertices(const MeshBuilder& b, uint32_t first, uint32_t count) {
  std::vector<StrokeVertex> out;
  for (uint32_t i = first; i < first + count; ++i) {
    out.push_back(b.stroke_vertices.at(b.indices.at(i)));
  }
  return out;
}

std::vector<Point> slice(const MeshBuilder& b, uint32_t first, uint32_t count) {
  const std::vector<Point> all = corners(b);
  return {all.begin() + first, all.begin() + first + count};
}

PathGroup stroke_group(float width, std::vector<Segment> segments, Rgba color = {0, 0, 1, 1}) {
  PathGroup g;
  test::add_stroke(g, LineStyle{color, width}, segments);
  return g;
}

// The 12 fan triangles around t, its rim hw from t. Every rim vertex keeps its unit direction
// from t, so the shader can widen a thin stroke's fan too. The directions turn once around,
// counterclockwise, and pass through each normal in through and its opposite: where the quads
// of the pieces meeting at t have their corners. With uniform, in 12 equal steps from the
// first normal.
void expect_round_fan(const MeshBuilder& b, size_t first, Point t, float hw,
                      const std::vector<Point>& through, bool uniform = true) {
  const std::vector<Point> all = corners(b);
  ASSERT_LE(first + 36, all.size());
  const std::vector<StrokeVertex> stored = corner_vertices(b, static_cast<uint32_t>(first), 36);
  std::vector<Point> rim;
  for (unsigned k = 0; k < 12; ++k) {
    SCOPED_TRACE(testing::Message() << "fan at " << t.x << "," << t.y << " step " << k);
    const Point* tri = &all[first + 3 * k];
    EXPECT_EQ(tri[0], t);
    EXPECT_EQ(stored[3 * k].direction, (Point{0, 0}));
    EXPECT_EQ(stored[3 * k].role, STROKE_CENTRE);
    for (unsigned j = 0; j < 2; ++j) {
      const StrokeVertex& v = stored[3 * k + 1 + j];
      EXPECT_EQ(v.pos, t);
      EXPECT_EQ(v.role, STROKE_RIM);
      EXPECT_NEAR(std::hypot(v.direction.x, v.direction.y), 1, 1e-6);
      EXPECT_NEAR(tri[1 + j].x, t.x + hw * v.direction.x, 1e-5);
      EXPECT_NEAR(tri[1 + j].y, t.y + hw * v.direction.y, 1e-5);
    }
    // Each triangle's second rim vertex is the next one's first.
    if (k > 0) {
      EXPECT_EQ(stored[3 * k + 1].direction, rim.back());
    }
    rim.push_back(stored[3 * k + 2].direction);
  }
  const Point start = stored[1].direction;
  double turned = 0;
  Point from = start;
  for (unsigned k = 0; k < 12; ++k) {
    const Point to = rim[k];
    const double step = std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
    EXPECT_GT(step, 0) << "step " << k;
    EXPECT_LE(step, std::numbers::pi / 2 + 1e-6) << "step " << k;
    turned += step;
    from = to;
  }
  EXPECT_NEAR(turned, 2 * std::numbers::pi, 1e-5);
  for (const Point n : through) {
    for (const Point want : {n, Point{-n.x, -n.y}}) {
      const bool found = std::any_of(rim.begin(), rim.end(), [&](Point d) {
        return std::hypot(d.x - want.x, d.y - want.y) < 1e-5;
      });
      EXPECT_TRUE(found) << "no rim vertex at " << want.x << "," << want.y;
    }
  }
  if (uniform) {
    ASSERT_FALSE(through.empty());
    const double base = std::atan2(through[0].y, through[0].x);
    for (unsigned k = 0; k < 12; ++k) {
      const double a = base + (k + 1) / 12.0 * 2 * std::numbers::pi;
      EXPECT_NEAR(rim[k].x, std::cos(a), 1e-5) << "step " << k;
      EXPECT_NEAR(rim[k].y, std::sin(a), 1e-5) << "step " << k;
    }
  }
}

TEST(MeshBuilding, LineOfWidthTwoGivesQuadFansAndCover) {
  const PathGroup g = stroke_group(2, {line(0, 0, 10, 0)}, Rgba{0.2f, 0.4f, 0.6f, 0.8f});
  const MeshBuilder b = build_mesh(std::span(&g, 1));
  ASSERT_EQ(b.commands.size(), 1u);
  const MeshCommand& c = b.commands[0];
  EXPECT_EQ(c.stencil_mode, StencilMode::Stroke);
  EXPECT_EQ(c.style, (FillStyle{SolidFill{Rgba{0.2f, 0.4f, 0.6f, 0.8f}}}));
  EXPECT_EQ(c.fill_first, 0u);
  EXPECT_EQ(c.fill_count, 6u + 2 * 36);
  EXPECT_EQ(c.cover_first, c.fill_count);
  EXPECT_EQ(c.cover_count, 6u);
  ASSERT_EQ(b.indices.size(), c.fill_count + 6);
  EXPECT_EQ(slice(b, 0, 6),
            (std::vector<Point>{{0, 1}, {10, 1}, {10, -1}, {0, 1}, {10, -1}, {0, -1}}));
  expect_round_fan(b, 6, {0, 0}, 1, {{0, 1}});
  expect_round_fan(b, 42, {10, 0}, 1, {{0, 1}});
  EXPECT_EQ(slice(b, c.cover_first, 6), cover_quad(-1, -1, 11, 1));
}

TEST(MeshBuilding, SquareIsAFanFromItsFirstCorner) {
  MeshBuilder b;
  const FillStyle style = SolidFill{Rgba{1, 0, 0, 1}};
  const std::vector<Segment> square = {line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10),
                                       line(0, 10, 0, 0)};
  add_fill_path(b, style, square);
  ASSERT_EQ(b.commands.size(), 1u);
  const MeshCommand& c = b.commands[0];
  EXPECT_EQ(c.stencil_mode, StencilMode::Fill);
  EXPECT_EQ(c.style, style);
  EXPECT_EQ(c.fill_first, 0u);
  EXPECT_EQ(c.fill_count, 12u);
  EXPECT_EQ(c.cover_first, 12u);
  EXPECT_EQ(c.cover_count, 6u);
  // clang-format off
  const std::vector<Point> expected = {
      {0, 0}, {0, 0},   {10, 0},   // degenerate
      {0, 0}, {10, 0},  {10, 10},
      {0, 0}, {10, 10}, {0, 10},
      {0, 0}, {0, 10},  {0, 0},    // degenerate
      {0, 0}, {10, 0},  {10, 10}, {0, 0}, {10, 10}, {0, 10},  // cover
  };
  // clang-format on
  EXPECT_EQ(corners(b), expected);
  // Fills, cover included, are plain positions: nothing of them is widened.
  EXPECT_EQ(b.vertices.size(), 18u);
  EXPECT_TRUE(b.stroke_vertices.empty());
}

TEST(MeshBuilding, CommandsFollowOnWithoutGaps) {
  MeshBuilder b;
  add_fill_path(b, SolidFill{}, std::vector<Segment>{line(0, 0, 4, 2)});
  // A single line: one degenerate triangle, still a region with a cover of its bounds.
  ASSERT_EQ(b.commands.size(), 1u);
  EXPECT_EQ(slice(b, 0, 3), (std::vector<Point>{{0, 0}, {0, 0}, {4, 2}}));
  EXPECT_EQ(slice(b, 3, 6), cover_quad(0, 0, 4, 2));
  add_fill_path(b, SolidFill{}, std::vector<Segment>{line(1, 1, 2, 1), line(2, 1, 2, 3)});
  ASSERT_EQ(b.commands.size(), 2u);
  EXPECT_EQ(b.commands[1].fill_first, 9u);
  EXPECT_EQ(b.commands[1].fill_count, 6u);
  EXPECT_EQ(b.commands[1].cover_first, 15u);
  EXPECT_EQ(slice(b, 15, 6), cover_quad(1, 1, 2, 3));
}

TEST(MeshBuilding, EmptyRegionsLeaveNoTrace) {
  MeshBuilder b;
  add_fill_path(b, SolidFill{}, std::vector<Segment>{line(0, 0, 1, 1)});
  const MeshBuilder before = b;
  struct Case {
    const char* what;
    std::vector<Segment> segments;
  };
  const Case cases[] = {
      {"no segments", {}},
      // Triangles are added, then taken back because the bounds stay empty.
      {"only NaN points", {line(NaN, NaN, NaN, NaN), line(NaN, NaN, NaN, NaN)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    add_fill_path(b, SolidFill{}, c.segments);
    EXPECT_EQ(corners(b), corners(before));
    EXPECT_EQ(b.vertices, before.vertices);
    EXPECT_EQ(b.indices, before.indices);
    EXPECT_EQ(b.commands.size(), before.commands.size());

    const PathGroup g = stroke_group(2, c.segments);
    const MeshBuilder s = build_mesh(std::span(&g, 1));
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_TRUE(s.stroke_vertices.empty());
    EXPECT_TRUE(s.indices.empty());
    EXPECT_TRUE(s.commands.empty());
  }
  // A NaN point beside real ones is ignored by the bounds.
  add_fill_path(b, SolidFill{}, std::vector<Segment>{line(2, 2, NaN, 5), line(NaN, 5, 6, 7)});
  ASSERT_EQ(b.commands.size(), 2u);
  EXPECT_EQ(slice(b, b.commands[1].cover_first, 6), cover_quad(2, 2, 6, 7));
}

TEST(MeshBuilding, ZeroLengthStrokeIsADotOfTwoFans) {
  const PathGroup g = stroke_group(3, {line(5, 5, 5, 5)});
  const MeshBuilder b = build_mesh(std::span(&g, 1));
  ASSERT_EQ(b.commands.size(), 1u);
  EXPECT_EQ(b.commands[0].fill_count, 72u);
  // With no piece to follow, the rim starts at (1, 0).
  expect_round_fan(b, 0, {5, 5}, 1.5f, {{1, 0}});
  expect_round_fan(b, 36, {5, 5}, 1.5f, {{1, 0}});
  EXPECT_EQ(slice(b, 72, 6), cover_quad(3.5f, 3.5f, 6.5f, 6.5f));
}

// The mesh keeps a stroke's own width, a hairline's zero included: the one-pixel least width
// is in framebuffer pixels and applied by the shader, so every corner carries its centre and
// unit direction, and the cover's corners are marked to reach as far as the widened stroke.
TEST(MeshBuilding, StrokesKeepTheirWidthAndCarryDirectionsToWiden) {
  struct Case {
    float width;
    float half_width;
  };
  const Case cases[] = {{0.4f, 0.2f}, {0, 0}, {NaN, 0}, {1, 0.5f}, {3, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PathGroup g = stroke_group(c.width, {line(0, 0, 4, 0)});
    const MeshBuilder b = build_mesh(std::span(&g, 1));
    ASSERT_EQ(b.commands.size(), 1u);
    const float hw = c.half_width;
    EXPECT_EQ(slice(b, 0, 6),
              (std::vector<Point>{{0, hw}, {4, hw}, {4, -hw}, {0, hw}, {4, -hw}, {0, -hw}}));
    const Point up{0, 1};
    const Point down{0, -1};
    const float side = STROKE_SIDE;
    EXPECT_EQ(corner_vertices(b, 0, 6), (std::vector<StrokeVertex>{{{0, 0}, up, hw, side},
                                                                   {{4, 0}, up, hw, side},
                                                                   {{4, 0}, down, hw, side},
                                                                   {{0, 0}, up, hw, side},
                                                                   {{4, 0}, down, hw, side},
                                                                   {{0, 0}, down, hw, side}}));
    expect_round_fan(b, 6, {0, 0}, hw, {up});
    EXPECT_EQ(slice(b, b.commands[0].cover_first, 6), cover_quad(-hw, -hw, 4 + hw, hw));
    EXPECT_EQ(corner_vertices(b, b.commands[0].cover_first, 6),
              (std::vector<StrokeVertex>{{{0, 0}, {4, 0}, hw, STROKE_COVER},
                                         {{0, 0}, {4, 0}, hw, STROKE_COVER + 1},
                                         {{0, 0}, {4, 0}, hw, STROKE_COVER + 2},
                                         {{0, 0}, {4, 0}, hw, STROKE_COVER},
                                         {{0, 0}, {4, 0}, hw, STROKE_COVER + 2},
                                         {{0, 0}, {4, 0}, hw, STROKE_COVER + 3}}));
  }
}

TEST(MeshBuilding, CurveInNPiecesGivesNQuadsAndNPlusOneFans) {
  // Bent one way and the other, so the pieces turn clockwise and counterclockwise.
  for (const float bend : {40.0f, -40.0f}) {
    SCOPED_TRACE(bend);
    const Segment curve = CurveSegment{{0, 0}, {20, bend}, {40, 0}};
    std::vector<Point> points;
    flatten_segment(curve, points);
    const size_t n = points.size() - 1;
    ASSERT_GT(n, 2u);

    const PathGroup g = stroke_group(2, {curve});
    const MeshBuilder b = build_mesh(std::span(&g, 1));
    ASSERT_EQ(b.commands.size(), 1u);
    EXPECT_EQ(b.commands[0].fill_count, 6 * n + 36 * (n + 1));
    const std::vector<Point> all = corners(b);
    // The quads come first, one per piece, each across its piece.
    std::vector<Point> normals;
    for (size_t i = 0; i < n; ++i) {
      const Point p0 = points[i];
      const Point p1 = points[i + 1];
      const Point* q = &all[6 * i];
      const float dx = p1.x - p0.x;
      const float dy = p1.y - p0.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      normals.push_back(Point{-dy / d, dx / d});
      EXPECT_NEAR(q[0].x, p0.x - dy / d, 1e-5);
      EXPECT_NEAR(q[0].y, p0.y + dx / d, 1e-5);
      EXPECT_NEAR(q[1].x, p1.x - dy / d, 1e-5);
      EXPECT_NEAR(q[1].y, p1.y + dx / d, 1e-5);
      EXPECT_NEAR(q[2].x, p1.x + dy / d, 1e-5);
      EXPECT_NEAR(q[2].y, p1.y - dx / d, 1e-5);
      EXPECT_NEAR(q[5].x, p0.x + dy / d, 1e-5);
      EXPECT_NEAR(q[5].y, p0.y - dx / d, 1e-5);
      EXPECT_EQ(q[3], q[0]);
      EXPECT_EQ(q[4], q[2]);
    }
    // The ends follow their one piece; a point within has the corners of both pieces.
    expect_round_fan(b, 6 * n, points[0], 1, {normals[0]});
    for (size_t i = 1; i < n; ++i) {
      expect_round_fan(b, 6 * n + 36 * i, points[i], 1, {normals[i - 1], normals[i]}, false);
    }
    expect_round_fan(b, 6 * n + 36 * n, points[n], 1, {normals[n - 1]});

    // As a fill the same curve is n triangles from its start.
    MeshBuilder f;
    add_fill_path(f, SolidFill{}, std::vector<Segment>{curve});
    ASSERT_EQ(f.commands.size(), 1u);
    EXPECT_EQ(f.commands[0].fill_count, 3 * n);
    EXPECT_EQ(slice(f, 3, 3), (std::vector<Point>{{0, 0}, points[1], points[2]}));
  }
}

// The angle that turns the unit direction a to b, counterclockwise positive.
double angle_between(Point a, Point b) {
  const double x = a.x;
  const double y = a.y;
  return std::atan2(x * b.y - y * b.x, x * b.x + y * b.y);
}

Point piece_normal_of(Point p, Point q) {
  const float dx = q.x - p.x;
  const float dy = q.y - p.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  return {-dy / d, dx / d};
}

// The rim of the fan at first, at a join whose pieces' normals turn from before to after: from
// the normal where the turn starts counterclockwise, four arcs run through the normals and
// their opposites, each starting exactly there and going on in equal steps, the two arcs of
// the turn in turn_steps steps and the other two in the rest of the 12.
void expect_split_fan(const MeshBuilder& b, size_t first, Point before, Point after,
                      unsigned turn_steps) {
  const std::vector<StrokeVertex> stored = corner_vertices(b, static_cast<uint32_t>(first), 36);
  std::vector<Point> rim;  // rim direction k, k = 0 to 12
  for (unsigned k = 0; k < 12; ++k) rim.push_back(stored[3 * k + 1].direction);
  rim.push_back(stored[35].direction);
  const bool counterclockwise = angle_between(before, after) > 0;
  const Point from = counterclockwise ? before : after;
  const Point to = counterclockwise ? after : before;
  const unsigned starts[5] = {0, turn_steps, 6, 6 + turn_steps, 12};
  const Point keys[5] = {from, to, {-from.x, -from.y}, {-to.x, -to.y}, from};
  for (unsigned arc = 0; arc < 4; ++arc) {
    SCOPED_TRACE(testing::Message() << "arc " << arc);
    EXPECT_EQ(rim[starts[arc]], keys[arc]);
    const double step = angle_between(keys[arc], keys[arc + 1]) / (starts[arc + 1] - starts[arc]);
    for (unsigned k = starts[arc]; k < starts[arc + 1]; ++k) {
      EXPECT_NEAR(angle_between(rim[k], rim[k + 1]), step, 1e-5) << "step " << k;
    }
  }
}

// A curve that flattens into two pieces of one length meeting at the origin, the second turned
// from the first by each angle, either way: the join's rim runs through both pieces' normals,
// each arc between them in equal steps, the turn's arcs in the nearest whole number of the 12
// steps (one at least, five at most). A turn under a thousandth of a radian keeps the uniform
// fan of the piece after it.
TEST(MeshBuilding, JoinsShareTheirRimStepsOutByTheTurn) {
  struct Case {
    double degrees;
    unsigned turn_steps;  // 0: uniform
  };
  const Case cases[] = {{0.03, 0}, {0.12, 1}, {10, 1},  {40, 1},  {50, 2},
                        {60, 2},   {90, 3},   {120, 4}, {140, 5}, {179, 5}};
  // One join at a time, so that a failed assertion ends only its own.
  const auto check = [](double turn, unsigned turn_steps) {
    const double along = 0.3;
    const double length = 0.05 / std::sin(std::fabs(turn) / 2);
    const Point p0{static_cast<float>(-length * std::cos(along)),
                   static_cast<float>(-length * std::sin(along))};
    const Point p1{static_cast<float>(length * std::cos(along + turn)),
                   static_cast<float>(length * std::sin(along + turn))};
    const Segment curve = CurveSegment{p0, {-(p0.x + p1.x) / 2, -(p0.y + p1.y) / 2}, p1};
    std::vector<Point> points;
    flatten_segment(curve, points);
    ASSERT_EQ(points.size(), 3u);
    const Point before = piece_normal_of(points[0], points[1]);
    const Point after = piece_normal_of(points[1], points[2]);

    const PathGroup g = stroke_group(2, {curve});
    const MeshBuilder b = build_mesh(std::span(&g, 1));
    ASSERT_EQ(b.commands.size(), 1u);
    ASSERT_EQ(b.commands[0].fill_count, 2 * 6 + 3 * 36u);
    const size_t join = 12 + 36;
    if (turn_steps == 0) {
      expect_round_fan(b, join, points[1], 1, {after});
    } else {
      expect_split_fan(b, join, before, after, turn_steps);
      expect_round_fan(b, join, points[1], 1, {before, after}, false);
    }
  };
  for (const Case& c : cases) {
    for (const double sign : {1.0, -1.0}) {
      const double turn = sign * c.degrees * std::numbers::pi / 180;
      SCOPED_TRACE(testing::Message() << "turn " << turn);
      check(turn, c.turn_steps);
    }
  }
}

// A piece's normal holds at lengths whose squares leave the float range either way; a piece
// whose length itself is past it has none, and draws only its end fans.
TEST(MeshBuilding, PiecesPastTheRangeOfTheirSquaresKeepTheirNormals) {
  struct Case {
    const char* what;
    Segment piece;
    std::optional<Point> normal;
  };
  const Case cases[] = {
      {"long", line(0, 0, 4e19f, 0), Point{0, 1}},
      {"tiny", line(0, 0, 0, 1e-25f), Point{-1, 0}},
      {"longer than a float", line(-3e38f, 0, 3e38f, 0), std::nullopt},
  };
  // One case at a time, so that a failed assertion ends only its own.
  const auto check = [](const Case& c) {
    const PathGroup g = stroke_group(2, {c.piece});
    const MeshBuilder b = build_mesh(std::span(&g, 1));
    ASSERT_EQ(b.commands.size(), 1u);
    const Point p0 = std::get<LineSegment>(c.piece).from;
    const Point p1 = std::get<LineSegment>(c.piece).to;
    if (c.normal) {
      const Point n = *c.normal;
      const Point m{-n.x, -n.y};
      const float side = STROKE_SIDE;
      ASSERT_EQ(b.commands[0].fill_count, 6 + 2 * 36u);
      EXPECT_EQ(corner_vertices(b, 0, 6), (std::vector<StrokeVertex>{{p0, n, 1, side},
                                                                     {p1, n, 1, side},
                                                                     {p1, m, 1, side},
                                                                     {p0, n, 1, side},
                                                                     {p1, m, 1, side},
                                                                     {p0, m, 1, side}}));
      expect_round_fan(b, 6, p0, 1, {n});
      expect_round_fan(b, 42, p1, 1, {n});
    } else {
      ASSERT_EQ(b.commands[0].fill_count, 2 * 36u);
      expect_round_fan(b, 0, p0, 1, {{1, 0}});
      expect_round_fan(b, 36, p1, 1, {{1, 0}});
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check(c);
  }
}

TEST(MeshBuilding, GroupsGiveFillsThenStrokesInOrder) {
  GradientFill gradient;
  gradient.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  gradient.kind = FocalGradient{0.25f};
  const std::vector<Segment> box = {line(0, 0, 2, 0), line(2, 0, 2, 2),
                                    CurveSegment{{2, 2}, {0, 2}, {0, 0}}};
  PathGroup first;
  test::add_fill(first, SolidFill{{1, 0, 0, 1}}, box);
  test::add_fill(first, gradient, box);
  test::add_stroke(first, LineStyle{{0, 1, 0, 1}, 1}, {});  // no segments: skipped
  test::add_stroke(first, LineStyle{{0, 1, 0, 1}, 1}, box);
  PathGroup second;
  test::add_fill(second, SolidFill{{0, 0, 1, 1}}, {});
  test::add_fill(second, SolidFill{{0, 0, 1, 1}}, box);
  test::add_stroke(second, LineStyle{{1, 1, 0, 1}, 2}, box);
  const std::vector<PathGroup> groups = {first, second};

  const MeshBuilder b = build_mesh(groups);
  // Five regions, so that a command list grown by doubling would end at a capacity of 8.
  ASSERT_EQ(b.commands.size(), 5u);
  EXPECT_EQ(b.commands[0].style, (FillStyle{SolidFill{{1, 0, 0, 1}}}));
  EXPECT_EQ(b.commands[1].style, FillStyle{gradient});
  EXPECT_EQ(b.commands[2].style, (FillStyle{SolidFill{{0, 1, 0, 1}}}));
  EXPECT_EQ(b.commands[3].style, (FillStyle{SolidFill{{0, 0, 1, 1}}}));
  EXPECT_EQ(b.commands[4].style, (FillStyle{SolidFill{{1, 1, 0, 1}}}));
  const StencilMode modes[] = {StencilMode::Fill, StencilMode::Fill, StencilMode::Stroke,
                               StencilMode::Fill, StencilMode::Stroke};
  uint32_t next = 0;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(b.commands[i].stencil_mode, modes[i]);
    EXPECT_EQ(b.commands[i].fill_first, next);
    EXPECT_EQ(b.commands[i].fill_count % 3, 0u);
    EXPECT_EQ(b.commands[i].cover_first, next + b.commands[i].fill_count);
    next = b.commands[i].cover_first + 6;
  }
  EXPECT_EQ(b.indices.size(), next);
  // Every list was reserved once at the length it reached: counted short, it would have grown
  // past its count; counted long, it would hold room it never used.
  EXPECT_EQ(b.vertices.capacity(), b.vertices.size());
  EXPECT_EQ(b.stroke_vertices.capacity(), b.stroke_vertices.size());
  EXPECT_EQ(b.indices.capacity(), b.indices.size());
  EXPECT_EQ(b.commands.capacity(), b.commands.size());
}

// A glyph's mesh is the one fill region its outline gives, white for the text colour to
// replace, with every list reserved once at the length it reaches (a box's 30 corners, where a
// list grown by doubling would hold 32); a glyph past the vertex limit reserves nothing.
TEST(MeshBuilding, GlyphMeshIsOneWhiteFillReservedAtItsLength) {
  const Segment tight = CurveSegment{{0, 0}, {5000, 5000}, {1, 0}};
  struct Case {
    const char* what;
    std::vector<Segment> segments;
    size_t indices;
  };
  const Case cases[] = {
      {"a box of two lines and a curve in 6 pieces",
       {line(0, 0, 2, 0), line(2, 0, 2, 2), CurveSegment{{2, 2}, {0, 2}, {0, 0}}},
       30},
      {"33 curves of 64 pieces", std::vector<Segment>(33, tight), 33 * 192 + 6},
      {"no segments", {}, 0},
      {"90000 curves of 64 pieces", std::vector<Segment>(90000, tight), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MeshBuilder b = build_glyph_mesh(c.segments);
    EXPECT_EQ(b.indices.size(), c.indices);
    EXPECT_EQ(b.vertices.capacity(), b.vertices.size());
    EXPECT_EQ(b.stroke_vertices.capacity(), 0u);
    EXPECT_EQ(b.indices.capacity(), b.indices.size());
    EXPECT_EQ(b.commands.capacity(), b.commands.size());
    MeshBuilder want;
    add_fill_path(want, SolidFill{{1, 1, 1, 1}}, c.segments);
    EXPECT_EQ(corners(b), corners(want));
    ASSERT_EQ(b.commands.size(), want.commands.size());
    for (size_t i = 0; i < b.commands.size(); ++i) {
      EXPECT_EQ(b.commands[i].style, want.commands[i].style);
      EXPECT_EQ(b.commands[i].fill_first, want.commands[i].fill_first);
      EXPECT_EQ(b.commands[i].fill_count, want.commands[i].fill_count);
      EXPECT_EQ(b.commands[i].cover_first, want.commands[i].cover_first);
      EXPECT_EQ(b.commands[i].stencil_mode, StencilMode::Fill);
    }
  }
}

// Each tight curve flattens into 65 points, so a stroke of 7,000 of them needs about 19 million
// vertices: more than any real shape, and a mesh the builder refuses whole.
TEST(MeshBuilding, GeometryPastTheVertexLimitGivesAnEmptyMesh) {
  std::vector<Segment> curves;
  for (int i = 0; i < 7000; ++i) curves.push_back(CurveSegment{{0, 0}, {5000, 5000}, {1, 0}});
  const std::vector<PathGroup> groups = {stroke_group(2, curves)};
  const MeshBuilder b = build_mesh(groups);
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_TRUE(b.stroke_vertices.empty());
  EXPECT_TRUE(b.indices.empty());
  EXPECT_TRUE(b.commands.empty());

  MeshBuilder fill;
  add_fill_path(fill, SolidFill{}, std::vector<Segment>(100000, curves[0]));
  EXPECT_TRUE(fill.vertices.empty());
  EXPECT_TRUE(fill.indices.empty());
  EXPECT_TRUE(fill.commands.empty());
  // Refused as counted, before its lists grew towards the limit.
  EXPECT_EQ(fill.vertices.capacity(), 0u);
  EXPECT_EQ(fill.indices.capacity(), 0u);
}

// A DefineShape tag of curves that each bend back to where they start, so that each flattens
// into the most pieces there are: the cheapest way for a file to ask for a large mesh. So many
// curves with each line style, then so many with each fill style.
struct TightCurves {
  unsigned line_styles = 0;
  int stroked_each = 0;
  unsigned fill_styles = 0;
  int filled_each = 0;
};

test::Bytes tight_curves_movie(const TightCurves& shape) {
  test::BitWriter w;
  w.u16(1).rect(0, 10000, 0, 10000);
  test::write_style_arrays(w, 1,
                           std::vector<test::FillSpec>(shape.fill_styles, test::SolidFillSpec{}),
                           std::vector<test::LineSpec>(shape.line_styles, test::LineSpec{}));
  test::ShapeRecordWriter records(w, 1, 8, 8);
  const auto curves = [&](int count) {
    for (int i = 0; i < count; ++i) records.curve(5000, 5000, -5000, -5000);
  };
  for (uint32_t k = 1; k <= shape.line_styles; ++k) {
    records.change({.move_to = std::pair{0, 0}, .fill0 = 0, .line = k});
    curves(shape.stroked_each);
  }
  for (uint32_t k = 1; k <= shape.fill_styles; ++k) {
    records.change({.move_to = std::pair{0, 0}, .fill0 = k, .line = 0});
    curves(shape.filled_each);
  }
  records.end();
  return test::movie(500, 500, {test::tag(2, w.finish()), test::end_tag()});
}

// A DefineFont3 tag of one glyph (id 1, code 'A') of count such curves on its one fill side.
test::Bytes tight_glyph_movie(int count) {
  test::BitWriter w;
  test::ShapeRecordWriter records(w, 1, 1, 0);
  records.change({.move_to = std::pair{0, 0}, .fill0 = 1});
  for (int i = 0; i < count; ++i) records.curve(5000, 5000, -5000, -5000);
  records.end();
  test::FontFields font;
  font.wide_offsets = true;  // a glyph of more than 64 KiB
  font.glyph_shapes = {w.finish()};
  font.codes = {u'A'};
  return test::movie(500, 500, {test::tag(75, test::define_font3_body(1, font)), test::end_tag()});
}

// A shape or glyph whose mesh would pass the vertex limit is refused before its lists ask for
// any of that storage: drawn in a process that can map only 64 MiB more, where those lists
// (hundreds of MiB) could not be had, it draws nothing, uploads nothing and nothing fails to
// allocate. The limit holds for the whole mesh, however it is shared out over strokes and fills.
TEST(MeshBuilding, AFilePastTheVertexLimitAsksForNoStorage) {
  if (test::SANITIZED) GTEST_SKIP() << "the sanitizers need their address space";
  struct Case {
    const char* what;
    test::Bytes movie;
    MeshKey key;
    std::string outcome;
  };
  // A curve flattened into 64 pieces takes 2724 indices stroked and 192 filled; the limit is
  // 16.8 million. The glyph of 90,000 curves is some 0.7 MB of font tag.
  const Case cases[] = {
      {"one stroke of 7000 curves", tight_curves_movie({1, 7000, 0, 0}), shape_key(1), "empty"},
      {"four strokes of 2000 curves", tight_curves_movie({4, 2000, 0, 0}), shape_key(1), "empty"},
      {"three fills of 40000 curves", tight_curves_movie({0, 0, 3, 40000}), shape_key(1), "empty"},
      {"5000 curves stroked and 30000 filled", tight_curves_movie({1, 5000, 1, 30000}),
       shape_key(1), "empty"},
      {"two strokes and two fills of 200 curves", tight_curves_movie({2, 200, 2, 200}),
       shape_key(1), "4 regions drawn"},
      {"a glyph of 90000 curves", tight_glyph_movie(90000), glyph_key(1, 0), "empty"},
      {"a glyph of 2000 curves", tight_glyph_movie(2000), glyph_key(1, 0), "1 region drawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto loaded = load_movie_file(c.movie);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Movie>>(loaded));
    const Movie& movie = *std::get<std::shared_ptr<const Movie>>(loaded);
    if (c.key.kind == MeshKind::Glyph) {
      const Font* font = find_character<Font>(movie, c.key.character_id);
      ASSERT_NE(font, nullptr);
      ASSERT_EQ(font->glyphs.size(), 1u);
    } else {
      ASSERT_NE(find_character<Shape>(movie, c.key.character_id), nullptr);
    }
    const std::string outcome = test::in_child_with_headroom(uint64_t{64} << 20, [&] {
      test::FakeBackend fake;
      Renderer renderer = create_renderer(fake);
      const uint32_t buffers = fake.buffers;
      const uint32_t draws = fake.draws;
      draw_character(renderer, movie, c.key, IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
      const Mesh& mesh = renderer.meshes.at(c.key);
      if (mesh.draws.empty() && fake.buffers == buffers && fake.draws == draws) {
        return std::string("empty");
      }
      const size_t n = mesh.draws.size();
      return std::to_string(n) + (n == 1 ? " region drawn" : " regions drawn");
    });
    EXPECT_EQ(outcome, c.outcome);
  }
}

}  // namespace
}  // namespace velmora
