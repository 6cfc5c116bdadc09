/*
 * Tests the building of gradient ramps, the interpolation of morph shapes, and draw_character,
 * which turns a character key into a mesh that is built and cached per key and then drawn. Tests
 * on FakeBackend only count buffers and draw calls, with no real drawing. Tests on DrawTest render
 * for real. They size the target with start, clear it with begin_frame, draw, and close with
 * end_frame. Only then do they read pixels back and check that the stencil was left clean. Most of
 * the checks trace exact colours or positions back to the stops, matrices and ratios that were
 * given.
 */
#include "render/draw_character.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "base/geometry.h"
#include "display/hit_test.h"
#include "draw/draw_fixture.h"
#include "support/fake_backend.h"

namespace velmora {
namespace {

using test::DrawTest;
using test::near_color;
using test::Rgba8;
using test::solid_rect;

constexpr Rgba RED{1, 0, 0, 1};
constexpr Rgba GREEN{0, 1, 0, 1};
constexpr Rgba BLUE{0, 0, 1, 1};
constexpr Rgba WHITE{1, 1, 1, 1};
constexpr Rgba8 WHITE8{255, 255, 255, 255};

// The 1024-byte ramp holds 256 RGBA texels, so texel i is bytes i*4 to i*4+3; for example, texel
// 52 is bytes 208 to 211.
Rgba8 texel(const std::array<uint8_t, 1024>& ramp, size_t i) {
  return {ramp[i * 4], ramp[i * 4 + 1], ramp[i * 4 + 2], ramp[i * 4 + 3]};
}

TEST(GradientRamp, TwoStopsHoldTheirEndsAndBlendBetween) {
  const std::vector<GradientStop> stops{{0.2f, RED}, {0.8f, BLUE}};
  const auto ramp = build_gradient_ramp(stops);
  // Texel 51 sits exactly at 51/255 = 0.2 and texel 204 at 0.8, so each stop's colour holds from
  // the ramp's end up to and including its own texel.
  for (size_t i : {0, 30, 51}) EXPECT_EQ(texel(ramp, i), (Rgba8{255, 0, 0, 255})) << i;
  for (size_t i : {204, 230, 255}) EXPECT_EQ(texel(ramp, i), (Rgba8{0, 0, 255, 255})) << i;
  // f = (i / 255 - 0.2) / 0.6: 0.0065 at 52, 0.4967 at 127.
  EXPECT_EQ(texel(ramp, 52), (Rgba8{253, 0, 2, 255}));
  // At 127, f = 0.4967, so red is 255 * 0.5033 = 128.3 and rounds to 128, and blue is 126.7 and
  // rounds to 127.
  EXPECT_EQ(texel(ramp, 127), (Rgba8{128, 0, 127, 255}));
}

TEST(GradientRamp, NoStopsIsTransparentAndComponentsClampAndRoundHalfUp) {
  const auto empty = build_gradient_ramp({});
  // With no stops, every texel is zero in all four channels, alpha included.
  for (size_t i : {0, 128, 255}) EXPECT_EQ(texel(empty, i), (Rgba8{0, 0, 0, 0}));
  const std::vector<GradientStop> odd{{0.0f, Rgba{2.0f, -1.0f, 0.5f, 1.0f}}};
  const auto ramp = build_gradient_ramp(odd);
  // One stop fills the whole ramp; 2.0 clamps to 255, -1.0 clamps to 0, and 0.5 gives 127.5, which
  // rounds up to 128.
  for (size_t i : {0, 255}) EXPECT_EQ(texel(ramp, i), (Rgba8{255, 0, 128, 255}));
}

TEST(MorphAtRatio, InterpolatesStylesAndEdgesPairwise) {
  MorphShape morph;
  GradientFill g0{{{0.0f, RED}, {0.5f, GREEN}, {1.0f, BLUE}},
                  Matrix{1, 0, 0, 1, 0, 0},
                  FocalGradient{0.5f},
                  SpreadMode::Reflect};
  GradientFill g1{
      {{0.2f, BLUE}, {0.7f, RED}}, Matrix{3, 2, 0, 1, 10, 0}, RadialGradient{}, SpreadMode::Pad};
  morph.fill_styles = {
      {SolidFill{RED}, SolidFill{BLUE}},
      {g0, g1},
      {BitmapFill{7, Matrix{1, 0, 0, 1, 0, 0}, true, false},
       BitmapFill{9, Matrix{3, 0, 0, 5, 4, 8}, false, true}},
      {SolidFill{GREEN}, BitmapFill{9, IDENTITY_MATRIX, false, false}},
  };
  morph.line_styles = {{RED, 2.0f, BLUE, 6.0f}};
  morph.start_edges = {
      {LineSegment{{0, 0}, {10, 0}}, 1, 0, 1},
      {LineSegment{{0, 0}, {10, 0}}, 2, 3, 0},
      {LineSegment{{1, 1}, {2, 2}}, 1, 0, 0},
  };
  morph.end_edges = {
      {LineSegment{{10, 20}, {30, 40}}, 4, 4, 0},
      {CurveSegment{{0, 10}, {5, 20}, {10, 10}}, 0, 0, 1},
  };

  // At ratio 0.5 each pair meets halfway: the solid red and blue become (0.5, 0, 0.5), and the
  // gradient stop positions 0.0 and 0.2 become 0.1.
  const StyleGroup g = morph_at_ratio(morph, 0.5f);
  ASSERT_EQ(g.fill_styles.size(), 4u);
  EXPECT_EQ(g.fill_styles[0], FillStyle(SolidFill{Rgba{0.5f, 0, 0.5f, 1}}));
  const auto& grad = std::get<GradientFill>(g.fill_styles[1]);
  ASSERT_EQ(grad.stops.size(), 3u);
  EXPECT_EQ(grad.stops[0], (GradientStop{0.1f, Rgba{0.5f, 0, 0.5f, 1}}));
  EXPECT_EQ(grad.stops[1], (GradientStop{0.6f, Rgba{0.5f, 0.5f, 0, 1}}));
  EXPECT_EQ(grad.stops[2], (GradientStop{1.0f, BLUE}));  // no partner: unchanged
  // Matrices interpolate element by element: {1,0,0,1,0,0} and {3,2,0,1,10,0} meet at
  // {2,1,0,1,5,0}.
  EXPECT_EQ(grad.matrix, (Matrix{2, 1, 0, 1, 5, 0}));
  // The gradient kind and spread come from the start style even though the end style is radial
  // with Pad.
  EXPECT_EQ(grad.kind, GradientKind(FocalGradient{0.5f}));
  EXPECT_EQ(grad.spread, SpreadMode::Reflect);
  // The bitmap id and both flags come from the start, and only the matrix moves: 1 and 3 give 2, 1
  // and 5 give 3, and 0 and 4 give 2.
  EXPECT_EQ(g.fill_styles[2], FillStyle(BitmapFill{7, Matrix{2, 0, 0, 3, 2, 4}, true, false}));
  EXPECT_EQ(g.fill_styles[3], FillStyle(SolidFill{GREEN}));  // kinds differ: the start

  ASSERT_EQ(g.line_styles.size(), 1u);
  // Widths 2 and 6 average to 4, and the colour blends like the solid fill above.
  EXPECT_EQ(g.line_styles[0], (LineStyle{Rgba{0.5f, 0, 0.5f, 1}, 4.0f}));

  ASSERT_EQ(g.edges.size(), 2u);  // the longer list's extra edge is dropped
  // The endpoints average, (0,0) with (10,20) and (10,0) with (30,40), while the style indices 1,
  // 0, 1 are the start edge's; the end edge's 4, 4, 0 are not used.
  EXPECT_EQ(g.edges[0], (Edge{LineSegment{{5, 10}, {20, 20}}, 1, 0, 1}));
  // The line side becomes a curve through its midpoint before interpolation.
  EXPECT_EQ(g.edges[1], (Edge{CurveSegment{{0, 5}, {5, 10}, {10, 5}}, 2, 3, 0}));

  const StyleGroup start = morph_at_ratio(morph, 0.0f);
  // At ratio 0 the converted start line is returned as the curve itself, with its control point at
  // the line's midpoint (5, 0).
  EXPECT_EQ(start.edges[1].segment, Segment(CurveSegment{{0, 0}, {5, 0}, {10, 0}}));
}

// Borrows the outline of a solid rectangle from solid_rect; the white colour plays no part in the
// segments returned.
std::vector<Segment> rect_segments(float x0, float y0, float x1, float y1) {
  const Shape shape = solid_rect(WHITE, x0, y0, x1, y1);
  return test::segments_of(shape.groups[0], shape.groups[0].fills[0]);
}

// A movie whose dictionary holds the given characters.
Movie movie_of(std::vector<std::pair<uint16_t, Character>> characters) {
  Movie movie;
  movie.stage_width = 64;
  movie.stage_height = 64;
  // Each character is added under its own id, so later ids can refer to earlier ones, as a bitmap
  // fill refers to id 5.
  for (auto& [id, character] : characters) add_character(movie, id, std::move(character));
  return movie;
}

// A single glyph at index 0, mapped from 'A': a 1024-unit square lying above the baseline, from y
// = -1024 to 0, with an advance of 1024.
Font square_font() {
  Font font;
  Glyph glyph;
  glyph.segments = test::to_pmr(rect_segments(0, -1024, 1024, 0));
  glyph.advance = 1024;
  font.glyphs.push_back(glyph);
  font.code_map[u'A'] = 0;
  font.ascent = 1024;
  font.descent = 0;
  return font;
}

TEST(DrawCharacter, BuildsAndUploadsOncePerKey) {
  test::FakeBackend fake;
  Renderer renderer = create_renderer(fake);
  const Movie movie = movie_of({{1, solid_rect(RED, 0, 0, 10, 10)}});
  draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
  const uint32_t buffers = fake.buffers;
  // The first draw builds the mesh and uploads it into exactly two buffers.
  EXPECT_EQ(buffers, 2u);  // vertices and indices
  draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
  EXPECT_EQ(fake.buffers, buffers);
  EXPECT_EQ(renderer.meshes.size(), 1u);
  // No buffer is added on the second draw, yet each draw still issues its two passes, stencil and
  // cover, which makes four.
  EXPECT_EQ(fake.draws, 4u);  // stencil and cover, twice
}

TEST(DrawCharacter, KeysThatCannotDrawAreRememberedEmpty) {
  const Movie movie = movie_of(
      {{1, solid_rect(RED, 0, 0, 10, 10)}, {2, square_font()}, {3, Shape{}}, {4, Sound{}}});
  // Each key fails in its own way: no such character, the wrong character kind for the key, a
  // glyph index past the font's single glyph, or a shape with no geometry.
  const MeshKey keys[] = {
      shape_key(99),    // missing
      shape_key(2),     // a font under a shape key
      morph_key(1, 0),  // a shape under a morph key
      glyph_key(2, 1),  // glyph index past the font's glyphs
      glyph_key(1, 0),  // not a font
      shape_key(3),     // no geometry
      shape_key(4),     // a sound
  };
  // A fresh renderer per key keeps the check of exactly one mesh entry about that key alone.
  for (const MeshKey& key : keys) {
    test::FakeBackend fake;
    Renderer renderer = create_renderer(fake);
    for (int i = 0; i < 2; ++i) {
      draw_character(renderer, movie, key, IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
    }
    EXPECT_EQ(fake.buffers, 0u);
    EXPECT_EQ(fake.draws, 0u);
    ASSERT_EQ(renderer.meshes.size(), 1u);
    // The key is still cached, with no draws, so the second draw neither rebuilds it nor issues
    // anything.
    EXPECT_TRUE(renderer.meshes.begin()->second.draws.empty());
  }
}

TEST_F(DrawTest, UnusableBitmapFillIsDroppedAndItsSiblingsDraw) {
  const uint32_t limit = gl->max_texture_size();
  ASSERT_GT(limit, 0u);
  struct Case {
    const char* name;
    std::optional<Bitmap> bitmap;  // under id 5
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"zero width", Bitmap{{}, 0, 4}},
      {"zero height", Bitmap{{}, 4, 0}},
      {"wider than the texture limit",
       Bitmap{std::pmr::vector<uint8_t>((limit + 1) * 4, 255), limit + 1, 1}},
  };
  for (const Case& c : cases) {
    start(32, 32);
    Shape shape = solid_rect(RED, 16, 0, 32, 32);
    auto& fills = shape.groups[0].fills;
    test::add_fill(shape.groups[0], BitmapFill{5, IDENTITY_MATRIX, false, false},
                   rect_segments(0, 0, 16, 32));
    // add_fill appends, so rotating moves the bitmap fill in front of the red fill; dropping it
    // must not disturb the fill that follows.
    std::rotate(fills.begin(), fills.end() - 1, fills.end());  // the bitmap fill first
    Movie movie = movie_of({{1, shape}});
    if (c.bitmap) add_character(movie, 5, *c.bitmap);
    begin_frame(BLUE);
    draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
    end_frame();
    EXPECT_EQ(renderer.meshes.at(shape_key(1)).draws.size(), 1u) << c.name;
    EXPECT_TRUE(renderer.bitmap_textures.empty()) << c.name;
    // The left half, where the bitmap fill was, shows the blue background; the right half is red.
    EXPECT_TRUE(near_color(pixel(8, 16), {0, 0, 255, 255})) << c.name;
    EXPECT_TRUE(near_color(pixel(24, 16), {255, 0, 0, 255})) << c.name;
    EXPECT_TRUE(stencil_clean()) << c.name;
  }
}

TEST_F(DrawTest, MaskModesIssueTheirPasses) {
  const Movie movie = movie_of({{1, solid_rect(RED, 4, 4, 20, 20)}});
  struct Case {
    MaskMode mode;
    std::vector<StencilMode> passes;
  };
  // Draw paints with a fill pass then a cover pass; Write fills and then pushes and cleans the
  // mask level; Erase only pops it.
  const Case cases[] = {
      {MaskMode::Draw, {StencilMode::Fill, StencilMode::Cover}},
      {MaskMode::Write, {StencilMode::Fill, StencilMode::MaskPush, StencilMode::MaskClean}},
      {MaskMode::Erase, {StencilMode::MaskPop}},
  };
  for (const Case& c : cases) {
    begin_frame(WHITE);
    renderer.mask_mode = c.mode;
    draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
    const MeshDraw& d = renderer.meshes.at(shape_key(1)).draws.at(0);
    ASSERT_EQ(recorder->draws.size(), c.passes.size());
    for (size_t i = 0; i < c.passes.size(); ++i) {
      const test::DrawCall& call = recorder->draws[i];
      EXPECT_EQ(mode_of(call), c.passes[i]);
      // Only the Fill pass draws the mesh's fill range; every other pass draws its cover range.
      const bool stencil = c.passes[i] == StencilMode::Fill;
      EXPECT_EQ(call.first, stencil ? d.fill_first : d.cover_first);
      EXPECT_EQ(call.count, stencil ? d.fill_count : d.cover_count);
    }
    end_frame();
    // Only drawing paints; writing a mask leaves level 1 inside the shape.
    EXPECT_TRUE(
        near_color(pixel(10, 10), c.mode == MaskMode::Draw ? Rgba8{255, 0, 0, 255} : WHITE8));
    EXPECT_EQ(target->stencil_at(10, 10), c.mode == MaskMode::Write ? 1 : 0);
    // Reset after each case so the next one starts at mask level 0 in Draw mode, whatever the case
    // before left behind.
    renderer.mask_level = 0;
    renderer.mask_mode = MaskMode::Draw;
  }
}

TEST_F(DrawTest, RingHoleShowsTheBackground) {
  // The ring is 8 to 56 with a hole from 24 to 40, so (12,32) is in the ring, (32,32) is in the
  // hole and (4,4) is outside.
  const Movie movie = movie_of({{1, solid_rect(RED, 8, 8, 56, 56, {{24, 24, 40, 40}})}});
  begin_frame(BLUE);
  draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
  end_frame();
  EXPECT_TRUE(near_color(pixel(12, 32), {255, 0, 0, 255}));
  EXPECT_TRUE(near_color(pixel(32, 32), {0, 0, 255, 255}));
  EXPECT_TRUE(near_color(pixel(4, 4), {0, 0, 255, 255}));
  EXPECT_TRUE(stencil_clean());
}

TEST_F(DrawTest, GradientStripFollowsItsRamp) {
  start(256, 4);
  Shape shape = solid_rect(WHITE, 0, 0, 256, 4);
  // The third stop is half transparent, which makes the readback depend on premultiplication.
  const GradientFill gradient{{{0.0f, RED}, {0.3f, GREEN}, {1.0f, Rgba{0, 0, 1, 0.5f}}},
                              Matrix{128, 0, 0, 128, 128, 2},
                              LinearGradient{},
                              SpreadMode::Pad};
  shape.groups[0].fills[0].style = gradient;
  const Movie movie = movie_of({{1, shape}});
  begin_frame(Rgba{0, 0, 0, 0});
  draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
  end_frame();
  // The expected colours are derived from the same ramp the renderer samples, interpolated between
  // two texels the way linear filtering would.
  const auto ramp = build_gradient_ramp(gradient.stops);
  for (int x = 0; x < 256; x += 5) {
    // t = (x + 0.5) / 256 lands at t * 255 in texel units, between two texel centres.
    const float u = (static_cast<float>(x) + 0.5f) / 256.0f * 255.0f;
    // Clamping i to 254 keeps i + 1 within the 256 texels; for example, x = 100 gives u = 100.11,
    // i = 100 and f = 0.11.
    const size_t i = std::min<size_t>(static_cast<size_t>(u), 254);
    const float f = u - static_cast<float>(i);
    Rgba8 expected{};
    const Rgba8 a = texel(ramp, i);
    const Rgba8 b = texel(ramp, i + 1);
    const float alpha = (a[3] + (b[3] - a[3]) * f) / 255.0f;
    for (size_t k = 0; k < 4; ++k) {
      const float straight = a[k] + (b[k] - a[k]) * f;
      // Over a transparent background the target holds premultiplied colour.
      const float stored = k == 3 ? straight : straight * alpha;
      expected[k] = static_cast<uint8_t>(std::lround(stored));
    }
    EXPECT_TRUE(near_color(pixel(x, 2), expected, 2)) << "x " << x;
  }
  EXPECT_TRUE(stencil_clean());
}

TEST_F(DrawTest, BitmapQuadrantsExactWhenNearestAndSmoothedOnlyAtHighQuality) {
  start(32, 32);
  // Four texels in rows: red and green on top, blue and yellow below; the matrix scale of 16 makes
  // each texel 16 px square.
  Bitmap bitmap{{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255}, 2, 2};
  Shape shape = solid_rect(WHITE, 0, 0, 32, 32);
  shape.groups[0].fills[0].style = BitmapFill{5, Matrix{16, 0, 0, 16, 0, 0}, false, true};
  const Movie movie = movie_of({{1, shape}, {5, bitmap}});
  const auto frame = [&](bool high) {
    renderer.high_quality = high;
    begin_frame(WHITE);
    draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
    end_frame();
  };
  frame(false);
  EXPECT_EQ(pixel(8, 8), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(pixel(24, 8), (Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(pixel(8, 24), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(pixel(24, 24), (Rgba8{255, 255, 0, 255}));
  // Pixel 16 is the first pixel of texel column 1, so without high quality it is pure green, with
  // no mixing.
  EXPECT_EQ(pixel(16, 8), (Rgba8{0, 255, 0, 255}));
  EXPECT_TRUE(stencil_clean());

  const uint32_t creations = recorder->creations();
  frame(true);
  // Switching quality creates no new GL objects; only the sampling changes.
  EXPECT_EQ(recorder->creations(), creations);
  // Texel coordinate 1.03: about half of each neighbour.
  const Rgba8 mixed = pixel(16, 8);
  EXPECT_GT(mixed[0], 90);
  EXPECT_GT(mixed[1], 90);
  EXPECT_TRUE(stencil_clean());
}

// A bitmap four texels wide and two tall, each texel 8 px: a fill that maps its rows by its
// width (or swaps the two) samples the wrong row. Repeating, the fill shows the bitmap again
// to its right and below; clipped, the edge texels carry on past it.
TEST_F(DrawTest, NonSquareBitmapMapsItsColumnsByWidthAndRowsByHeight) {
  // clang-format off
  const std::array<Rgba8, 8> texels = {{
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
      {0, 255, 255, 255}, {255, 0, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255},
  }};
  // clang-format on
  std::pmr::vector<uint8_t> rgba;
  for (const Rgba8& t : texels) rgba.insert(rgba.end(), t.begin(), t.end());
  const Bitmap bitmap{rgba, 4, 2};
  struct Case {
    const char* what;
    bool repeating;
    float width;  // of the filled rectangle from (0, 0), in pixels
    float height;
  };
  // The repeating rectangle covers two copies of the 32 by 16 bitmap in each direction; the
  // clipped one reaches 16 px past its right edge and 8 px past its bottom edge.
  const Case cases[] = {{"repeating", true, 64, 32}, {"clipped", false, 48, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(64, 64);
    Shape shape = solid_rect(WHITE, 0, 0, c.width, c.height);
    shape.groups[0].fills[0].style = BitmapFill{5, Matrix{8, 0, 0, 8, 0, 0}, c.repeating, false};
    const Movie movie = movie_of({{1, shape}, {5, bitmap}});
    begin_frame(WHITE);
    draw_character(renderer, movie, shape_key(1), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM, {});
    end_frame();
    // Every texel's centre, then past the bitmap's right and bottom edges.
    for (int y = 4; y < static_cast<int>(c.height); y += 8) {
      for (int x = 4; x < static_cast<int>(c.width); x += 8) {
        // Repeating wraps the column and clipping clamps it; for example, x = 44 lies in texel
        // column 5, which wraps to 1 or clamps to 3.
        const int column = c.repeating ? (x / 8) % 4 : std::min(x / 8, 3);
        // Rows follow the same rule with the height of 2 texels, for example y = 20 falls in row
        // 2, which wraps to 0 or clamps to 1.
        const int row = c.repeating ? (y / 8) % 2 : std::min(y / 8, 1);
        EXPECT_EQ(pixel(x, y), texels[static_cast<size_t>(row * 4 + column)]) << x << ", " << y;
      }
    }
    EXPECT_TRUE(stencil_clean());
  }
}

TEST_F(DrawTest, OneGlyphMeshTakesEachOverrideColour) {
  const Movie movie = movie_of({{2, square_font()}});
  // Scale 1/32 makes the 1024-unit glyph 32 px, and the translation places it at x 16 to 48 and y
  // 16 to 48, so (32,32) is inside and (8,32) is outside.
  const Matrix m = concat_matrix(translation_matrix(16, 48), scale_matrix(1 / 32.0f, 1 / 32.0f));
  const ColorTransform cx{{1, 1, 1, 1}, {0, 0, 0, 0}};
  begin_frame(WHITE);
  draw_character(renderer, movie, glyph_key(2, 0), m, cx, RED);
  end_frame();
  EXPECT_TRUE(near_color(pixel(32, 32), {255, 0, 0, 255}));
  EXPECT_TRUE(near_color(pixel(8, 32), WHITE8));
  const uint32_t creations = recorder->creations();

  begin_frame(WHITE);
  // The colour transform still applies over the override.
  draw_character(renderer, movie, glyph_key(2, 0), m, ColorTransform{{1, 1, 1, 1}, {0, 0.5f, 0, 0}},
                 BLUE);
  end_frame();
  // The blue override plus the added 0.5 green gives (0, 128, 255) from the same mesh, with no new
  // objects and still one mesh.
  EXPECT_TRUE(near_color(pixel(32, 32), {0, 128, 255, 255}));
  EXPECT_EQ(recorder->creations(), creations);
  EXPECT_EQ(renderer.meshes.size(), 1u);
  EXPECT_TRUE(stencil_clean());
}

TEST_F(DrawTest, MorphRatiosGiveOwnMeshesFromStartToEnd) {
  start(64, 16);
  MorphShape morph;
  morph.fill_styles = {{SolidFill{RED}, SolidFill{BLUE}}};
  const auto edges = [](float x0, float x1) {
    std::vector<Edge> out;
    for (const Segment& s : rect_segments(x0, 0, x1, 10)) out.push_back(Edge{s, 0, 1, 0});
    return out;
  };
  morph.start_edges = test::to_pmr(edges(0, 10));
  // The start rectangle spans x 0 to 10 and the end rectangle spans x 20 to 30, with fill style
  // colours from red to blue.
  morph.end_edges = test::to_pmr(edges(20, 30));
  const Movie movie = movie_of({{3, morph}});
  const auto frame = [&](uint16_t ratio) {
    begin_frame(WHITE);
    draw_character(renderer, movie, morph_key(3, ratio), IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM,
                   {});
    end_frame();
    EXPECT_TRUE(stencil_clean());
  };
  frame(0);
  EXPECT_TRUE(near_color(pixel(5, 5), {255, 0, 0, 255}));
  EXPECT_TRUE(near_color(pixel(25, 5), WHITE8));
  frame(32768);
  // Ratio 32768 is about 0.5: the rectangle has moved to x 10 to 20, and the colour is half red
  // and half blue.
  EXPECT_TRUE(near_color(pixel(15, 5), {127, 0, 128, 255}));
  EXPECT_TRUE(near_color(pixel(5, 5), WHITE8));
  frame(65535);
  EXPECT_TRUE(near_color(pixel(25, 5), {0, 0, 255, 255}));
  EXPECT_TRUE(near_color(pixel(5, 5), WHITE8));
  // Each of the three ratios is its own key, and so its own mesh.
  EXPECT_EQ(renderer.meshes.size(), 3u);
}

// Pixels whose neighbourhood lies wholly inside or outside the shape are painted exactly when
// the shape's own hit test says the mapped-back point is inside.
TEST_F(DrawTest, PaintedPixelsMatchTheShapeHitTest) {
  start(128, 128);
  // A square of ±40 with a hole from (-10,-20) to (15,5); then the square's right side is replaced
  // by a curve pulled out toward x = 70.
  Shape shape = solid_rect(RED, -40, -40, 40, 40, {{-10, -20, 15, 5}});
  auto segments = test::segments_of(shape.groups[0], shape.groups[0].fills[0]);
  segments[1] = CurveSegment{{40, -40}, {70, 0}, {40, 40}};  // bulge on the right
  PathGroup bulged;
  test::add_fill(bulged, shape.groups[0].fills[0].style, segments);
  shape.groups[0] = std::move(bulged);
  const Movie movie = movie_of({{1, shape}});
  const float angle = 0.5f;
  // Rotation by 0.5 rad with unequal scales of 1.2 and 0.8, centred near the middle of the 128 px
  // target.
  const Matrix m{1.2f * std::cos(angle),
                 1.2f * std::sin(angle),
                 -0.8f * std::sin(angle),
                 0.8f * std::cos(angle),
                 60,
                 64};
  begin_frame(WHITE);
  draw_character(renderer, movie, shape_key(1), m, IDENTITY_COLOR_TRANSFORM, {});
  end_frame();
  EXPECT_TRUE(stencil_clean());

  const Matrix inverse = invert_matrix(m);
  const auto inside = [&](float x, float y) {
    const Point p = apply_matrix(inverse, Point{x, y});
    return shape_hit_test(shape.groups, p.x, p.y);
  };
  // The fixed seed keeps the 400 sampled pixels the same on every run.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(0, 127);
  int painted = 0;
  int clear = 0;
  for (int n = 0; n < 400; ++n) {
    const int x = coord(random);
    const int y = coord(random);
    const float cx = static_cast<float>(x) + 0.5f;
    const float cy = static_cast<float>(y) + 0.5f;
    const bool hit = inside(cx, cy);
    bool near_edge = false;
    for (float dx : {-1.0f, 1.0f}) {
      for (float dy : {-1.0f, 1.0f}) near_edge |= inside(cx + dx, cy + dy) != hit;
    }
    // A pixel is skipped when any diagonal neighbour one pixel away falls on the other side of the
    // outline, because only a pixel away from the edge must match the hit test exactly.
    if (near_edge) continue;
    const bool red = pixel(x, y) == Rgba8{255, 0, 0, 255};
    EXPECT_EQ(red, hit) << "pixel " << x << ", " << y;
    (hit ? painted : clear) += 1;
  }
  // Both counts over 50 show the samples covered the inside and the outside, rather than passing
  // on one side alone.
  EXPECT_GT(painted, 50);
  EXPECT_GT(clear, 50);
}

}  // namespace
}  // namespace velmora
