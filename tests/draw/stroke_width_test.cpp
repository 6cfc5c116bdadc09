// A stroke is its width times everything down to the framebuffer wide, and never thinner
// than one framebuffer pixel: hairlines and thin lines under the sprite matrices and the
// stage's letterbox scale, drawn through the whole frame into single and multisampled targets.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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

Character line_character(Kind kind, float width, bool horizontal) {
  const std::vector<Segment> segments = line_through_origin(horizontal);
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
    size = static_cast<int>(STAGE * c.zoom);
    start(2 * size, size, samples);
    Movie movie;
    movie.stage_width = STAGE;
    movie.stage_height = STAGE;
    add_character(movie, LINE_ID, line_character(c.kind, c.width, c.horizontal));
    Matrix m = c.sprite;
    m.tx = STAGE / 2;
    m.ty = STAGE / 2;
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

}  // namespace
}  // namespace velmora
