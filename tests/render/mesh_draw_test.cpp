#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "gl_fixture.h"
#include "render/mesh.h"
#include "render/renderer.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::GlRenderTest;
using Bytes4 = std::array<uint8_t, 4>;

class MeshDrawing : public GlRenderTest {
 protected:
  // Uploads the builder and issues the passes of every solid command for the mask mode.
  void draw(const MeshBuilder& b) {
    const Bindings plain = upload(b.vertices, b.indices);
    const Bindings strokes = upload(b.stroke_vertices, b.indices);
    for (const MeshCommand& c : b.commands) {
      const Rgba color = std::get<SolidFill>(c.style).color;
      const UniformBlock u = block(color);
      const bool stroke = c.stencil_mode == StencilMode::Stroke;
      const VertexFormat f = stroke ? VertexFormat::Stroke : VertexFormat::Plain;
      const Bindings& bindings = stroke ? strokes : plain;
      switch (renderer.mask_mode) {
        case MaskMode::Draw:
          pass(c.stencil_mode, bindings, u, c.fill_first, c.fill_count, f);
          pass(StencilMode::Cover, bindings, u, c.cover_first, c.cover_count, f);
          break;
        case MaskMode::Write:
          pass(c.stencil_mode, bindings, u, c.fill_first, c.fill_count, f);
          pass(StencilMode::MaskPush, bindings, u, c.cover_first, c.cover_count, f);
          pass(StencilMode::MaskClean, bindings, u, c.cover_first, c.cover_count, f);
          break;
        case MaskMode::Erase:
          pass(StencilMode::MaskPop, bindings, u, c.cover_first, c.cover_count, f);
          break;
      }
    }
  }

  void expect_clean_stencil() {
    for (int y = 0; y < 64; y += 3) {
      for (int x = 0; x < 64; x += 3) {
        ASSERT_EQ(target->stencil_at(x, y), 0) << x << "," << y;
      }
    }
  }
};

Segment line(float x0, float y0, float x1, float y1) {
  return LineSegment{{x0, y0}, {x1, y1}};
}

std::vector<Segment> square(float x0, float y0, float x1, float y1) {
  return {line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)};
}

TEST_F(MeshDrawing, ShapeWithHoleAndTranslucentStrokeDrawsRightPixels) {
  // A red ring (outer and inner square in one fill) and a half-transparent blue stroke with a
  // corner, whose quads and fans overlap at every point.
  PathGroup group;
  std::vector<Segment> ring = square(8, 8, 40, 40);
  const std::vector<Segment> hole = square(18, 18, 30, 30);
  ring.insert(ring.end(), hole.begin(), hole.end());
  test::add_fill(group, SolidFill{{1, 0, 0, 1}}, ring);
  test::add_stroke(group, LineStyle{{0, 0, 1, 0.5f}, 6},
                   {line(48, 10, 56, 10), line(56, 10, 56, 56)});
  const MeshBuilder mesh = build_mesh(std::span(&group, 1));
  ASSERT_EQ(mesh.commands.size(), 2u);

  begin_frame(Rgba{1, 1, 1, 1});
  draw(mesh);
  end_frame();

  const Bytes4 white{255, 255, 255, 255};
  const Bytes4 red{255, 0, 0, 255};
  const Bytes4 half_blue{128, 128, 255, 255};
  EXPECT_EQ(target->color_at(12, 12), red);
  EXPECT_EQ(target->color_at(35, 24), red);
  EXPECT_EQ(target->color_at(24, 24), white);  // the hole
  EXPECT_EQ(target->color_at(4, 4), white);
  EXPECT_EQ(target->color_at(44, 24), white);
  // Once everywhere, even at the corner and the ends where quads and fans overlap.
  for (const auto& [x, y] : {std::pair{52, 10}, {56, 10}, {56, 30}, {48, 10}, {56, 56}, {58, 12}}) {
    const Bytes4 c = target->color_at(x, y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], half_blue[i], 1) << x << "," << y;
  }
  EXPECT_EQ(target->color_at(52, 20), white);  // inside the corner, off the stroke
  expect_clean_stencil();
}

// The round joins' fans reach their shared positions through the index list; drawn instead from
// every corner stored on its own, as meshes held them before, each stroke gives the same pixels.
TEST_F(MeshDrawing, StrokeFansThroughIndicesGiveTheSamePixels) {
  struct Case {
    const char* what;
    float width;
    Rgba color;
    std::vector<Segment> segments;
  };
  const Case cases[] = {
      {"thick bend", 9, {0, 0, 1, 0.5f}, {CurveSegment{{6, 50}, {30, -20}, {58, 50}}}},
      {"tight loop", 14, {1, 0, 0, 1}, {CurveSegment{{10, 10}, {60, 60}, {12, 14}}}},
      {"wave",
       5,
       {0, 0.5f, 0, 0.7f},
       {CurveSegment{{4, 32}, {16, 4}, {28, 32}}, CurveSegment{{28, 32}, {40, 60}, {52, 32}},
        line(52, 32, 60, 8)}},
      {"hairline curve", 0.5f, {0, 0, 0, 1}, {CurveSegment{{2, 62}, {32, 0}, {62, 62}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PathGroup group;
    test::add_stroke(group, LineStyle{c.color, c.width}, c.segments);
    const MeshBuilder shared = build_mesh(std::span(&group, 1));
    ASSERT_EQ(shared.commands.size(), 1u);
    MeshBuilder separate = shared;
    separate.stroke_vertices.clear();
    separate.indices.clear();
    for (const uint32_t index : shared.indices) {
      separate.indices.push_back(static_cast<uint32_t>(separate.stroke_vertices.size()));
      separate.stroke_vertices.push_back(shared.stroke_vertices[index]);
    }
    EXPECT_LT(shared.stroke_vertices.size() * 2, separate.stroke_vertices.size());

    std::vector<Bytes4> pixels[2];
    for (int k = 0; k < 2; ++k) {
      begin_frame(Rgba{1, 1, 1, 1});
      draw(k == 0 ? shared : separate);
      end_frame();
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) pixels[k].push_back(target->color_at(x, y));
      }
      expect_clean_stencil();
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    const Bytes4 white{255, 255, 255, 255};
    EXPECT_GT(std::count_if(pixels[0].begin(), pixels[0].end(),
                            [&](const Bytes4& p) { return p != white; }),
              40);  // the stroke is drawn at all
  }
}

TEST_F(MeshDrawing, MaskLimitsItsMaskeesAndIsErasedAgain) {
  PathGroup mask;
  test::add_fill(mask, SolidFill{{0, 1, 0, 1}}, square(16, 16, 48, 48));
  PathGroup content;
  test::add_fill(content, SolidFill{{0, 0, 1, 1}}, square(0, 0, 32, 64));
  const MeshBuilder mask_mesh = build_mesh(std::span(&mask, 1));
  const MeshBuilder content_mesh = build_mesh(std::span(&content, 1));

  begin_frame(Rgba{1, 1, 1, 1});
  renderer.mask_mode = MaskMode::Write;
  draw(mask_mesh);
  renderer.mask_level = 1;
  renderer.mask_mode = MaskMode::Draw;
  end_frame();
  // Inside the mask the level is raised; the mask paints no colour.
  EXPECT_EQ(target->stencil_at(30, 30), 1);
  EXPECT_EQ(target->stencil_at(8, 30), 0);
  EXPECT_EQ(target->color_at(40, 40), (Bytes4{255, 255, 255, 255}));

  backend->begin_default_pass();
  draw(content_mesh);
  renderer.mask_mode = MaskMode::Erase;
  draw(mask_mesh);
  renderer.mask_level = 0;
  renderer.mask_mode = MaskMode::Draw;
  end_frame();

  EXPECT_EQ(target->color_at(20, 20), (Bytes4{0, 0, 255, 255}));      // content inside the mask
  EXPECT_EQ(target->color_at(8, 30), (Bytes4{255, 255, 255, 255}));   // content outside it
  EXPECT_EQ(target->color_at(40, 40), (Bytes4{255, 255, 255, 255}));  // mask without content
  expect_clean_stencil();
}

}  // namespace
}  // namespace velmora
