#pragma once
// A renderer drawing into an offscreen target of the test GL context, with helpers for the
// passes that character drawing issues.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/gfx.h"
#include "render/mesh.h"
#include "render/renderer.h"
#include "support/gl_context.h"

namespace velmora::test {

// Stage pixels (y down) to clip space for a target of the given size.
inline Matrix pixel_projection(int width, int height) {
  return Matrix{2.0f / static_cast<float>(width), 0, 0, -2.0f / static_cast<float>(height), -1, 1};
}

class GlRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(make_gl_context_current(error)) << error;
    start(64, 64, 1);
  }

  // A new target, backend and renderer (each test starts from unknown GL state).
  void start(int width, int height, int samples,
             std::optional<GlslDialect> dialect = std::nullopt) {
    target = std::make_unique<GlTarget>(width, height, samples);
    backend = dialect ? std::make_unique<GlBackend>(*dialect) : std::make_unique<GlBackend>();
    backend->set_default_framebuffer(target->framebuffer(), width, height);
    renderer = create_renderer(*backend);
    set_projection(renderer, pixel_projection(width, height),
                   DrawableSize{static_cast<float>(width), static_cast<float>(height)});
  }

  // Begins the pass and clears colour and stencil everywhere, as a frame does.
  void begin_frame(Rgba background, uint8_t stencil = 0) {
    backend->begin_default_pass();
    backend->apply_pipeline(pipeline_for(renderer, StencilMode::Clear));
    backend->clear(background, stencil);
  }

  void end_frame() {
    backend->end_pass();
    backend->commit_frame();
    target->resolve();
  }

  // Plain vertices at the points, one index each.
  Bindings upload(const std::vector<Point>& points, TextureHandle texture = {}) {
    std::vector<uint32_t> indices;
    for (size_t i = 0; i < points.size(); ++i) indices.push_back(static_cast<uint32_t>(i));
    return upload(points, indices, texture);
  }

  template <typename Vertex>
  Bindings upload(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
                  TextureHandle texture = {}) {
    Bindings b;
    b.vertex_buffer =
        backend->create_buffer(BufferKind::Vertex, std::as_bytes(std::span(vertices)));
    b.index_buffer = backend->create_buffer(BufferKind::Index, std::as_bytes(std::span(indices)));
    b.texture = texture.id != 0 ? texture : renderer.white_texture;
    return b;
  }

  // One pass as character drawing issues it.
  void pass(StencilMode mode, const Bindings& bindings, const UniformBlock& block, uint32_t first,
            uint32_t count, VertexFormat format = VertexFormat::Plain) {
    backend->apply_pipeline(pipeline_for(renderer, mode, format));
    backend->apply_bindings(bindings);
    backend->apply_uniforms(uniform_bytes(block));
    backend->draw(first, count, 1);
  }

  // A paint of kind and spread under an identity colour transform; mvp maps pixels to clip.
  UniformBlock block(Rgba color, const Matrix& paint = IDENTITY_MATRIX, float kind = 0,
                     float spread = 0, float focal = 0) const {
    UniformBlock u;
    u.mvp = mat4_from_matrix(renderer.projection);
    u.paint = mat4_from_matrix(paint);
    u.color = {color.r, color.g, color.b, color.a};
    u.cx_mult = {1, 1, 1, 1};
    u.cx_add = {0, 0, 0, 0};
    u.params = {kind, spread, focal, 0};
    u.device = renderer.device;
    return u;
  }

  // Two triangles over the rectangle, in cover-quad order.
  static std::vector<Point> quad(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
  }

  // A rectangle filled as the fan of its corners, which is the same two triangles as its
  // cover quad that follows at vertex 6.
  Bindings upload_fill_and_cover(float x0, float y0, float x1, float y1,
                                 TextureHandle texture = {}) {
    std::vector<Point> vertices = quad(x0, y0, x1, y1);
    vertices.insert(vertices.end(), vertices.begin(), vertices.end());
    return upload(vertices, texture);
  }

  void pass_fill_and_cover(const Bindings& bindings, const UniformBlock& u) {
    pass(StencilMode::Fill, bindings, u, 0, 6);
    pass(StencilMode::Cover, bindings, u, 6, 6);
  }

  std::unique_ptr<GlTarget> target;
  std::unique_ptr<GlBackend> backend;
  Renderer renderer;
};

}  // namespace velmora::test
