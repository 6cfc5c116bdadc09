#include <gtest/gtest.h>

#include <array>

#include "gl_fixture.h"
#include "render/renderer.h"

namespace velmora {
namespace {

using test::GlRenderTest;

using Pipelines = GlRenderTest;

constexpr Rgba WHITE{1, 1, 1, 1};
constexpr Rgba BLUE{0, 0, 1, 1};
constexpr std::array<uint8_t, 4> WHITE_BYTES{255, 255, 255, 255};
constexpr std::array<uint8_t, 4> BLUE_BYTES{0, 0, 255, 255};

TEST_F(Pipelines, SevenStencilStatesOnSeededStencil) {
  struct Case {
    StencilMode mode;
    uint32_t level;
    uint8_t seed;
    uint8_t stencil;
    bool painted;
  };
  const Case cases[] = {
      // Fill toggles the mark where the level matches, whatever the mark was.
      {StencilMode::Fill, 2, 0x02, 0x82, false},
      {StencilMode::Fill, 2, 0x82, 0x02, false},
      {StencilMode::Fill, 2, 0x03, 0x03, false},
      {StencilMode::Fill, 2, 0x83, 0x83, false},
      // Stroke sets the mark, so a second triangle over the pixel keeps it set.
      {StencilMode::Stroke, 2, 0x02, 0x82, false},
      {StencilMode::Stroke, 2, 0x82, 0x82, false},
      {StencilMode::Stroke, 2, 0x01, 0x01, false},
      // Cover paints marked pixels at the level only, and clears their mark.
      {StencilMode::Cover, 2, 0x82, 0x02, true},
      {StencilMode::Cover, 2, 0x02, 0x02, false},
      {StencilMode::Cover, 2, 0x83, 0x83, false},
      {StencilMode::Cover, 0, 0x80, 0x00, true},
      // MaskPush raises marked pixels one level and keeps the mark; it saturates.
      {StencilMode::MaskPush, 2, 0x82, 0x83, false},
      {StencilMode::MaskPush, 2, 0x02, 0x02, false},
      {StencilMode::MaskPush, 2, 0x81, 0x81, false},
      {StencilMode::MaskPush, 127, 0xFF, 0xFF, false},
      // MaskClean clears the mark at any level.
      {StencilMode::MaskClean, 0, 0x85, 0x05, false},
      {StencilMode::MaskClean, 9, 0x80, 0x00, false},
      {StencilMode::MaskClean, 0, 0x03, 0x03, false},
      // MaskPop lowers pixels at the level, marked or not, and never below 0.
      {StencilMode::MaskPop, 2, 0x02, 0x01, false},
      {StencilMode::MaskPop, 2, 0x82, 0x81, false},
      {StencilMode::MaskPop, 2, 0x03, 0x03, false},
      {StencilMode::MaskPop, 0, 0x00, 0x00, false},
      // Clear changes no stencil bit but paints everywhere.
      {StencilMode::Clear, 0, 0x85, 0x85, true},
      {StencilMode::Clear, 4, 0x00, 0x00, true},
  };
  const Bindings quad = upload(GlRenderTest::quad(0, 0, 64, 64));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << int(c.mode) << " level " << c.level << " seed " << int(c.seed));
    begin_frame(WHITE, c.seed);
    renderer.mask_level = c.level;
    pass(c.mode, quad, block(BLUE), 0, 6);
    end_frame();
    renderer.mask_level = 0;
    EXPECT_EQ(target->stencil_at(32, 32), c.stencil);
    EXPECT_EQ(target->color_at(32, 32), c.painted ? BLUE_BYTES : WHITE_BYTES);
    // The quad covers the whole target: a corner sees the same.
    EXPECT_EQ(target->stencil_at(0, 63), c.stencil);
  }
}

TEST_F(Pipelines, ClearReachesEveryBitThroughTheClearPipelineAndScissor) {
  begin_frame(BLUE, 0x80);
  // A pipeline with narrow write masks applied before must not limit the next clear.
  backend->apply_pipeline(pipeline_for(renderer, StencilMode::MaskPop));
  backend->apply_pipeline(pipeline_for(renderer, StencilMode::Clear));
  backend->apply_viewport(8, 8, 16, 16);
  backend->apply_scissor(8, 8, 16, 16);
  backend->clear(WHITE, 0x7F);
  end_frame();
  // Scissor rows count from the bottom: x 8..23, y 40..55 from the top.
  EXPECT_EQ(target->color_at(10, 50), WHITE_BYTES);
  EXPECT_EQ(target->stencil_at(10, 50), 0x7F);
  EXPECT_EQ(target->color_at(10, 10), BLUE_BYTES);
  EXPECT_EQ(target->stencil_at(10, 10), 0x80);

  // A new pass draws on the whole target again.
  begin_frame(WHITE, 0);
  end_frame();
  EXPECT_EQ(target->color_at(10, 10), WHITE_BYTES);
  EXPECT_EQ(target->color_at(63, 0), WHITE_BYTES);
}

TEST_F(Pipelines, FanFillAndCoverPaintsEvenOddAndLeavesStencilClean) {
  // Two nested squares as one fan from the outer first corner: the ring is painted, the
  // inner square, covered twice, is not.
  const Point a{8, 8};
  auto square = [](float x0, float y0, float x1, float y1) {
    return std::array<Point, 4>{Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
  };
  std::vector<Point> vertices;
  for (const auto& sq : {square(8, 8, 56, 56), square(24, 24, 40, 40)}) {
    for (size_t i = 0; i < 4; ++i) {
      vertices.insert(vertices.end(), {a, sq[i], sq[(i + 1) % 4]});
    }
  }
  const auto fill_count = static_cast<uint32_t>(vertices.size());
  const std::vector<Point> cover = GlRenderTest::quad(8, 8, 56, 56);
  vertices.insert(vertices.end(), cover.begin(), cover.end());
  const Bindings mesh = upload(vertices);

  begin_frame(WHITE);
  pass(StencilMode::Fill, mesh, block(BLUE), 0, fill_count);
  pass(StencilMode::Cover, mesh, block(BLUE), fill_count, 6);
  end_frame();
  EXPECT_EQ(target->color_at(12, 30), BLUE_BYTES);
  EXPECT_EQ(target->color_at(50, 50), BLUE_BYTES);
  EXPECT_EQ(target->color_at(32, 32), WHITE_BYTES);
  EXPECT_EQ(target->color_at(4, 4), WHITE_BYTES);
  for (const auto& [x, y] : {std::pair{12, 30}, {32, 32}, {50, 50}, {4, 4}}) {
    EXPECT_EQ(target->stencil_at(x, y), 0) << x << "," << y;
  }
}

TEST_F(Pipelines, MultisampledTargetResolvesEdgesAndKeepsStencilClean) {
  start(32, 32, 4);
  // A triangle whose hypotenuse runs through pixel centres along x + y = 32.
  std::vector<Point> vertices = {{0, 0}, {32, 0}, {0, 32}};
  const std::vector<Point> cover = GlRenderTest::quad(0, 0, 32, 32);
  vertices.insert(vertices.end(), cover.begin(), cover.end());
  const Bindings mesh = upload(vertices);

  begin_frame(Rgba{0, 0, 0, 1});
  pass(StencilMode::Fill, mesh, block(WHITE), 0, 3);
  pass(StencilMode::Cover, mesh, block(WHITE), 3, 6);
  end_frame();
  EXPECT_EQ(target->color_at(4, 4), WHITE_BYTES);
  EXPECT_EQ(target->color_at(28, 28), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  const auto edge = target->color_at(15, 16);
  EXPECT_GT(edge[0], 40);
  EXPECT_LT(edge[0], 215);
  for (const auto& [x, y] : {std::pair{4, 4}, {15, 16}, {28, 28}}) {
    EXPECT_EQ(target->stencil_at(x, y), 0) << x << "," << y;
  }
}

}  // namespace
}  // namespace velmora
