// The drawing tests' own probes: a check that passes on a fault it cannot see guards nothing.
#include "draw/draw_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class DrawFixtureTest : public test::DrawTest {
 protected:
  // Marks the stencil over the whole target in the samples of mask only, as the stroke pass
  // of an edge does when it covers part of a pixel.
  void mark_samples(uint32_t mask) {
    begin_frame();
    const Point corners[6] = {{0, 0}, {16, 0}, {16, 16}, {0, 0}, {16, 16}, {0, 16}};
    const uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
    const Bindings quad{
        recorder->create_buffer(BufferKind::Vertex, std::as_bytes(std::span(corners))),
        recorder->create_buffer(BufferKind::Index, std::as_bytes(std::span(indices))),
        renderer.white_texture};
    UniformBlock block;
    block.mvp = mat4_from_matrix(renderer.projection);
    recorder->apply_pipeline(pipeline_for(renderer, StencilMode::Stroke));
    recorder->apply_bindings(quad);
    recorder->apply_uniforms(uniform_bytes(block));
    glEnable(GL_SAMPLE_MASK);
    glSampleMaski(0, mask);
    recorder->draw(0, 6, 1);
    glDisable(GL_SAMPLE_MASK);
    end_frame();
  }
};

TEST_F(DrawFixtureTest, StencilCleanSeesAMarkInAnyOneSample) {
  start(16, 16, 4);
  mark_samples(0);
  EXPECT_TRUE(stencil_clean());
  for (uint32_t sample = 0; sample < 4; ++sample) {
    SCOPED_TRACE(sample);
    start(16, 16, 4);
    mark_samples(1u << sample);
    EXPECT_FALSE(stencil_clean());
  }
  // Single-sampled, the one sample is the pixel.
  start(16, 16, 1);
  mark_samples(1);
  EXPECT_FALSE(stencil_clean());
}

}  // namespace
}  // namespace velmora
