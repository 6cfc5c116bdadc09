// A stroke is its width times everything down to the framebuffer wide, and never thinner
// than one framebuffer pixel: hairlines and thin lines under the sprite matrices and the
// stage's letterbox scale, drawn through the whole frame into single and multisampled targets.
// Short lines under squashes, flips and mirrors keep their own transformed length: the least
// width widens them across the line, never along it.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "base/geometry.h"
#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "draw/frame.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr Rgba BLACK{0, 0, 0, 1};
constexpr float STAGE = 64;
constexpr uint16_t LINE_ID = 1;
constexpr uint16_t SPRITE_ID = 2;

enum class Kind : uint8_t { Shape, Morph };

// A long black line through the origin: vertical, or horizontal.
std::vector<Segment> line_through_origin(bool horizontal) {
  constexpr float L = 200;
  if (horizontal) return {LineSegment{{-L, 0}, {L, 0}}};
  return {LineSegment{{0, -L}, {0, L}}};
}

Character line_character(Kind kind, float width, const std::vector<Segment>& segments) {
  if (kind == Kind::Shape) {
    Shape shape;
    PathGroup group;
    test::add_stroke(group, LineStyle{BLACK, width}, segments);
    shape.groups.push_back(std::move(group));
    return shape;
  }
  MorphShape morph;
  morph.line_styles = {{BLACK, width, BLACK, width}};
  for (const Segment& s : segments) morph.start_edges.push_back(Edge{s, 0, 0, 1});
  morph.end_edges = morph.start_edges;
  return morph;
}

struct Case {
  const char* what;
  Kind kind;
  float width;      // stage pixels in the line's own space
  Matrix sprite;    // the sprite's matrix about the stage centre
  float zoom;       // window size over stage size
  bool horizontal;  // measured down a column instead of along a row
  float expected;   // framebuffer pixels covered across the line, summed
};

Matrix scaled(float sx, float sy) {
  return Matrix{sx, 0, 0, sy, 0, 0};
}

Matrix rotated(float scale, float degrees) {
  const float a = degrees / 180.0f * std::numbers::pi_v<float>;
  return Matrix{
      scale * std::cos(a), scale * std::sin(a), -scale * std::sin(a), scale * std::cos(a), 0, 0};
}

class StrokeWidthTest : public test::DrawTest {
 protected:
  // The line in a sprite placed at the stage's centre, drawn into a window zoom times the
  // stage's height and twice as wide, so the stage is letterboxed between black bars and its
  // viewport is not the whole framebuffer.
  void draw_case(const Case& c, int samples) {
    Movie movie;
    movie.stage_width = STAGE;
    movie.stage_height = STAGE;
    add_character(movie, LINE_ID,
                  line_character(c.kind, c.width, line_through_origin(c.horizontal)));
    draw_line(movie, c.sprite, STAGE / 2, STAGE / 2, c.zoom, samples);
  }

  // The line character in a sprite with that matrix placed at (x, y) on the square stage.
  void draw_line(Movie& movie, Matrix m, float x, float y, float zoom, int samples) {
    size = static_cast<int>(movie.stage_height * zoom);
    start(2 * size, size, samples);
    m.tx = x;
    m.ty = y;
    add_character(movie, SPRITE_ID, test::sprite(movie, {test::frame({test::place(1, LINE_ID)})}));
    movie.main_timeline =
        test::sprite(movie, {test::frame({test::with_matrix(test::place(1, SPRITE_ID), m)})});
    list = new_display_list(test::share(test::take(movie)));
    advance_frames(list, list.root);
    const auto s = static_cast<float>(size);
    draw(renderer, list, *list.movie, Quality::Medium, DrawableSize{2 * s, s});
    target->resolve();
  }

  // How much of one framebuffer pixel the black line covers, from the red channel over white.
  float coverage(int x, int y) const { return (255.0f - static_cast<float>(pixel(x, y)[0])) / 255; }

  // The coverage summed across the line within the stage, averaged over the 16 rows (or
  // columns) around the stage's centre, where the line crosses.
  float width_across(const Case& c) const {
    const int left = size / 2;  // the stage's first column
    float total = 0;
    for (int k = -8; k < 8; ++k) {
      for (int i = 0; i < size; ++i) {
        total += c.horizontal ? coverage(size + k, i) : coverage(left + i, size / 2 + k);
      }
    }
    return total / 16;
  }

  // Where coverage within the stage lies relative to a line through centre (framebuffer
  // pixels, rows from the top) along the unit direction along: its extent along the line and
  // across it, each from the first to the last pixel touched at all (a tenth covered, one
  // sample of four), and its coverage summed.
  struct Extent {
    float along = 0;
    float across = 0;
    float area = 0;
  };
  Extent extent_about(Point centre, Point along) const {
    const int w = target->width();
    const int h = target->height();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target->read_framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    float s_min = INFINITY;
    float s_max = -INFINITY;
    float r_min = INFINITY;
    float r_max = -INFINITY;
    Extent e;
    for (int y = 0; y < h; ++y) {
      for (int x = size / 2; x < size / 2 + size; ++x) {
        const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + x) * 4;
        const float c = (255.0f - static_cast<float>(rgba[i])) / 255;
        e.area += c;
        if (c < 0.1f) continue;
        const float dx = static_cast<float>(x) + 0.5f - centre.x;
        const float dy = static_cast<float>(y) + 0.5f - centre.y;
        const float s = dx * along.x + dy * along.y;
        const float r = -dx * along.y + dy * along.x;
        s_min = std::fmin(s_min, s);
        s_max = std::fmax(s_max, s);
        r_min = std::fmin(r_min, r);
        r_max = std::fmax(r_max, r);
      }
    }
    if (s_max >= s_min) {
      e.along = s_max - s_min + 1;
      e.across = r_max - r_min + 1;
    }
    return e;
  }

  DisplayList list;
  int size = 0;  // the stage's side in framebuffer pixels
};

TEST_F(StrokeWidthTest, StrokesAreTheirTransformedWidthButAtLeastOneDevicePixel) {
  const float slant = 2 / std::sqrt(3.0f);  // 1 / cos 30 degrees
  const Case cases[] = {
      {"hairline at 1x", Kind::Shape, 0, scaled(1, 1), 1, false, 1},
      {"hairline in a sprite shown 4x", Kind::Shape, 0, scaled(4, 4), 1, false, 1},
      {"hairline in a sprite shown 15x", Kind::Shape, 0, scaled(15, 15), 1, false, 1},
      {"hairline, stage drawn 4x", Kind::Shape, 0, scaled(1, 1), 4, false, 1},
      {"horizontal hairline, stage drawn 4x", Kind::Shape, 0, scaled(1, 1), 4, true, 1},
      {"hairline shown 4x, stage drawn 4x", Kind::Shape, 0, scaled(4, 4), 4, false, 1},
      {"morph hairline shown 4x", Kind::Morph, 0, scaled(4, 4), 1, false, 1},
      {"0.4 px shown 5x", Kind::Shape, 0.4f, scaled(5, 5), 1, false, 2},
      {"2 px shown at 1/4", Kind::Shape, 2, scaled(0.25f, 0.25f), 1, false, 1},
      {"2 px shown at 1/4, stage drawn 4x", Kind::Shape, 2, scaled(0.25f, 0.25f), 4, false, 2},
      {"6 px shown 4x", Kind::Shape, 6, scaled(4, 4), 1, false, 24},
      {"morph 6 px shown 4x", Kind::Morph, 6, scaled(4, 4), 1, false, 24},
      // A row crosses a line turned 30 degrees over 1 / cos 30 times its width.
      {"hairline turned 30 degrees, shown 4x", Kind::Shape, 0, rotated(4, 30), 1, false, slant},
      {"2 px turned 30 degrees, shown 4x", Kind::Shape, 2, rotated(4, 30), 1, false, 8 * slant},
      // Uneven scale: each line by the stretch across it.
      {"0.5 px vertical, x 4 and y 1/4", Kind::Shape, 0.5f, scaled(4, 0.25f), 1, false, 2},
      {"2 px horizontal, x 4 and y 1/4", Kind::Shape, 2, scaled(4, 0.25f), 1, true, 1},
      // Skew: x moves by 3 y, so the horizontal line stays horizontal while its normal leans.
      {"hairline horizontal, skewed", Kind::Shape, 0, Matrix{1, 0, 3, 1, 0, 0}, 1, true, 1},
      {"2 px horizontal, skewed", Kind::Shape, 2, Matrix{1, 0, 3, 1, 0, 0}, 1, true, 2},
  };
  for (const Case& c : cases) {
    for (const int samples : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << samples << " sample(s)");
      draw_case(c, samples);
      EXPECT_NEAR(width_across(c), c.expected, 0.3f);
      // Every mark the widened stroke made lay inside its cover, which cleared it.
      EXPECT_TRUE(stencil_clean());
    }
  }
}

// Short lines, both ends on the stage, under transforms that squash, flip or mirror one axis
// far more than the other. Each comes out as its own transformed line, at least one pixel
// across: round caps reach half the transformed width past its ends, or half a pixel where
// that is less, and never stretch along the line. Their covers reach no further than the
// widened stroke (the stencil is clean after every draw).
TEST_F(StrokeWidthTest, SquashedAndFlippedShortLinesKeepTheirTransformedLength) {
  struct ShortCase {
    const char* what;
    float width;      // stage pixels in the line's own space
    Point to;         // the line runs from -to to to in the sprite
    Matrix sprite;    // the sprite's matrix, placed at the stage's centre
    float zoom;       // window size over stage size
    float length;     // framebuffer pixels along the transformed line, caps included
    float thickness;  // framebuffer pixels across it
  };
  // The transformed 45-degree line of y x 0.1, 10 stage px wide at 4x: 40 px by 4 px.
  const float slant = std::sqrt(40.0f * 40.0f + 4.0f * 4.0f);
  const ShortCase cases[] = {
      {"hairline, y x0.02", 0, {5, 0}, scaled(1, 0.02f), 1, 11, 1},
      {"hairline, y x0.02, stage drawn 4x", 0, {5, 0}, scaled(1, 0.02f), 4, 41, 1},
      // Its caps are 2 px x 4 wide and squashed to 0.08 px tall: 4 px past each end, widened
      // to the least width like the line itself.
      {"2 px, y x0.02, 4x", 2, {5, 0}, scaled(1, 0.02f), 4, 48, 1},
      {"2 px, y x-0.02, x mirrored, 4x", 2, {5, 0}, scaled(-1, -0.02f), 4, 48, 1},
      {"hairline, y x0.001, 4x", 0, {5, 0}, scaled(1, 0.001f), 4, 41, 1},
      {"hairline, y x-0.001, 4x", 0, {5, 0}, scaled(1, -0.001f), 4, 41, 1},
      // A flip passing zero leaves a dot of the least width.
      {"hairline, x x0.001, 4x", 0, {5, 0}, scaled(0.001f, 1), 4, 1, 1},
      {"hairline, x x-0.001, 4x", 0, {5, 0}, scaled(-0.001f, 1), 4, 1, 1},
      {"45 degree hairline, y x0.1, 4x", 0, {5, 5}, scaled(1, 0.1f), 4, slant + 1, 1},
      {"45 degree hairline, y x-0.1, 4x", 0, {5, 5}, scaled(1, -0.1f), 4, slant + 1, 1},
      // Unsquashed round caps: the half width past each end.
      {"2 px, 4x", 2, {5, 0}, scaled(1, 1), 4, 48, 8},
      {"2 px mirrored, 4x", 2, {5, 0}, scaled(-1, 1), 4, 48, 8},
  };
  for (const ShortCase& c : cases) {
    for (const int samples : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << samples << " sample(s)");
      Movie movie;
      movie.stage_width = STAGE;
      movie.stage_height = STAGE;
      const Point from{-c.to.x, -c.to.y};
      add_character(movie, LINE_ID,
                    line_character(Kind::Shape, c.width, {LineSegment{from, c.to}}));
      // Half a framebuffer pixel off the stage's centre, so the line runs along a pixel centre.
      const float half = 0.5f / c.zoom;
      draw_line(movie, c.sprite, STAGE / 2 + half, STAGE / 2 + half, c.zoom, samples);
      const Matrix& m = c.sprite;
      Point along{m.a * c.to.x + m.c * c.to.y, m.b * c.to.x + m.d * c.to.y};
      const float n = std::hypot(along.x, along.y);
      along = {along.x / n, along.y / n};
      const auto side = static_cast<float>(size);  // the stage in framebuffer pixels
      const Point centre{side + 0.5f, side / 2 + 0.5f};
      const Extent e = extent_about(centre, along);
      // The whole extent along the line, and the coverage summed over it per pixel of length:
      // its mean width across, which a streak or a missing piece would change.
      EXPECT_LE(e.along, c.length + 1.5f);
      EXPECT_GE(e.along, c.length - 1.5f);
      EXPECT_NEAR(e.area / e.along, c.thickness, 0.25f + 0.1f * c.thickness);
      // No pixel across lies further out than a slanted edge's neighbour.
      EXPECT_LE(e.across, c.thickness + 2);
      EXPECT_TRUE(stencil_clean());
    }
  }
}

// Thick lines squashed to about a tenth of a pixel across, widened to one pixel. Every slanted
// end of a widened quad, at a join or a cap, must be closed by the round join there: the
// coverage summed across the line stays whole in every column (row, for lines that run down
// the target) of its body. Nor may a join bead: its rim reaches only a little past the band.
// Four samples lie a quarter pixel apart down a pixel, each on its own line along the column:
// a rim under 1.25 px across lets at most one of those lines catch a second pixel, so a column
// sums to 1.25 at most. On a slanted band the lines meet it at heights a little apart, and two
// may.
TEST_F(StrokeWidthTest, SquashedThickLinesHaveNoNotchesAtJoinsOrEnds) {
  struct JoinCase {
    const char* what;
    std::vector<Segment> segments;  // in the sprite, before its matrix
    Matrix sprite;
    bool down;   // the transformed line runs down the target: measured row by row
    float most;  // the largest coverage summed in a column with four samples
  };
  constexpr float ONE_EXTRA = 1.3f;  // one sample line of four catches a second pixel
  constexpr float TWO_EXTRA = 1.6f;
  const auto polyline = [](std::vector<Point> points) {
    std::vector<Segment> segments;
    for (size_t i = 1; i < points.size(); ++i)
      segments.push_back(LineSegment{points[i - 1], points[i]});
    return segments;
  };
  const std::vector<Point> zigzag = {{-12, 0}, {-6, 6}, {0, 0}, {6, 6}, {12, 0}};
  const JoinCase cases[] = {
      {"45 degree line", polyline({{-5, 5}, {5, -5}}), scaled(1, 0.002f), false, ONE_EXTRA},
      // Less squashed, about 0.6 px across: the quads' ends slant 14 px, so a corner between
      // two rim vertices of its join would leave a sliver past the join's chord.
      {"45 degree line, 0.6 px across", polyline({{-5, 5}, {5, -5}}), scaled(1, 0.011f), false,
       ONE_EXTRA},
      {"V join, flat then 45 degrees", polyline({{-10, 0}, {0, 0}, {8, -8}}), scaled(1, 0.002f),
       false, ONE_EXTRA},
      {"zigzag, mirrored", polyline(zigzag), scaled(-1, 0.002f), false, ONE_EXTRA},
      {"zigzag, flipped", polyline(zigzag), scaled(1, -0.002f), false, ONE_EXTRA},
      {"transposed V", polyline({{0, -10}, {0, 0}, {-8, 8}}), scaled(0.002f, 1), true, ONE_EXTRA},
      // The squash along a sprite axis turned 20 degrees on the stage, so neither the line nor
      // the squash lies along the target's rows.
      {"V join, squashed then turned", polyline({{-10, 0}, {0, 0}, {8, -8}}),
       concat_matrix(rotated(1, 20), scaled(1, 0.002f)), false, TWO_EXTRA},
      // Flattened into short pieces that meet at small angles.
      {"arch", {CurveSegment{{-10, 0}, {0, -20}, {10, 0}}}, scaled(1, 0.002f), false, ONE_EXTRA},
  };
  constexpr float ZOOM = 4;
  for (const JoinCase& c : cases) {
    for (const float off : {0.3f, 0.45f}) {
      for (const int samples : {1, 4}) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << off << " px off a pixel centre, "
                                        << samples << " sample(s)");
        Movie movie;
        movie.stage_width = STAGE;
        movie.stage_height = STAGE;
        add_character(movie, LINE_ID, line_character(Kind::Shape, 10, c.segments));
        // The origin of the sprite lands off a framebuffer pixel centre by off, across the line.
        const float centre = STAGE / 2 + (0.5f + off) / ZOOM;
        const float x = c.down ? centre : STAGE / 2;
        const float y = c.down ? STAGE / 2 : centre;
        draw_line(movie, c.sprite, x, y, ZOOM, samples);
        // The body: from a pixel past the first point to a pixel short of the last.
        float lo = INFINITY;
        float hi = -INFINITY;
        for (const Segment& segment : c.segments) {
          for (const Point p : std::visit(
                   [](const auto& s) {
                     return std::array{s.from, s.to};
                   },
                   segment)) {
            const Point q = apply_matrix(c.sprite, p);
            lo = std::fmin(lo, (c.down ? q.y : q.x) * ZOOM);
            hi = std::fmax(hi, (c.down ? q.y : q.x) * ZOOM);
          }
        }
        // Framebuffer pixels from the stage's centre, along the line.
        const int first = static_cast<int>(std::ceil(lo + 1));
        const int last = static_cast<int>(std::floor(hi - 1));
        float least = INFINITY;
        int where = 0;
        float most = 0;
        int most_where = 0;
        for (int k = first; k <= last; ++k) {
          float sum = 0;
          for (int i = 0; i < size; ++i) {
            sum += c.down ? coverage(size / 2 + i, size / 2 + k) : coverage(size + k, i);
          }
          if (sum < least) {
            least = sum;
            where = k;
          }
          if (sum > most) {
            most = sum;
            most_where = k;
          }
        }
        // With four samples a notch shows as a quarter pixel short; with one, as an empty
        // column.
        if (samples > 1) {
          EXPECT_GE(least, 0.9f) << "at " << where;
          EXPECT_LE(most, c.most) << "at " << most_where;
        } else {
          EXPECT_GT(least, 0.5f) << "at " << where;
        }
        EXPECT_TRUE(stencil_clean());
      }
    }
  }
}

// A thick arch squashed to under a pixel across, its apex on the boundary between two pixel
// rows, upright or turned inside the squash. Beside the apex the pieces of the flattened curve
// meet at shallow joins whose widened quads end in long slants; drawn with one sample, the
// least width must still reach a pixel centre in every column along the body, while the joins'
// rims, a little wider than the band, reach no more than two.
class SquashedArchTest : public StrokeWidthTest {
 protected:
  static constexpr float ARCH_STAGE = 128;
  static constexpr float HALF_SPAN = 40;  // the arch runs from -HALF_SPAN to HALF_SPAN
  static constexpr float RISE = 80;       // its control point's height; its apex is at half that
  static constexpr float WIDTH = 40;

  // The least and the most pixels covered in a column of its body.
  struct ColumnCover {
    int least = 0;
    int most = 0;
  };

  // The arch turned by degrees, then squashed to y scale n / 65536, with its apex on the
  // boundary above row ARCH_STAGE / 2 to within the twip the sprite's position is rounded to.
  ColumnCover column_cover(int n, float degrees) {
    const float sy = static_cast<float>(n) / 65536.0f;
    Movie movie;
    movie.stage_width = ARCH_STAGE;
    movie.stage_height = ARCH_STAGE;
    const CurveSegment arch{{-HALF_SPAN, 0}, {0, -RISE}, {HALF_SPAN, 0}};
    add_character(movie, LINE_ID, line_character(Kind::Shape, WIDTH, {arch}));
    const Matrix m = concat_matrix(scaled(1, sy), rotated(1, degrees));
    const Point apex = apply_matrix(m, Point{0, -RISE / 2});
    const float y = std::round((ARCH_STAGE / 2 - apex.y) * 20) / 20;
    draw_line(movie, m, ARCH_STAGE / 2, y, 1, 1);
    const float from = apply_matrix(m, arch.from).x;
    const float to = apply_matrix(m, arch.to).x;
    ColumnCover cover{size, 0};
    for (int k = static_cast<int>(std::ceil(std::fmin(from, to) + 1));
         k <= static_cast<int>(std::floor(std::fmax(from, to) - 1)); ++k) {
      int covered = 0;
      for (int i = 0; i < size; ++i) covered += coverage(size + k, i) > 0.5f;
      cover.least = std::min(cover.least, covered);
      cover.most = std::max(cover.most, covered);
    }
    return cover;
  }
};

TEST_F(SquashedArchTest, EveryColumnCoversOneOrTwoPixelsWithOneSample) {
  // y scales n / 65536 from 0.65 to 1.0 px across.
  for (const float degrees : {0.0f, -12.0f, 20.0f}) {
    for (const int n : {1065, 1100, 1150, 1230, 1300, 1390, 1480, 1555, 1638}) {
      SCOPED_TRACE(testing::Message() << "turned " << degrees << " degrees, y x" << n << "/65536, "
                                      << WIDTH * static_cast<float>(n) / 65536.0f << " px across");
      const ColumnCover cover = column_cover(n, degrees);
      EXPECT_GE(cover.least, 1);
      EXPECT_LE(cover.most, 2);
      EXPECT_TRUE(stencil_clean());
    }
  }
}

}  // namespace
}  // namespace velmora
