#pragma once
// GL drawing tests: a renderer over a backend that forwards to OpenGL and records what it is
// asked to create and draw, an offscreen target, and pixel and stencil probes.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "render/gfx.h"
#include "render/offscreen.h"
#include "render/renderer.h"
#include "support/gl_context.h"
#include "support/movie_fixture.h"
#include "swf/character.h"
#include "swf/movie.h"

namespace velmora::test {

struct DrawCall {
  PipelineHandle pipeline;
  uint32_t first = 0;
  uint32_t count = 0;
};

// Forwards every call to the real backend; counts creations and records draws.
struct RecordingBackend final : GfxBackend {
  explicit RecordingBackend(GfxBackend& inner) : inner(inner) {}

  GfxBackend& inner;
  uint32_t buffers_created = 0;
  uint32_t textures_created = 0;
  uint32_t pipelines_created = 0;
  PipelineHandle applied;
  std::vector<DrawCall> draws;

  uint32_t creations() const { return buffers_created + textures_created + pipelines_created; }

  ShaderResult create_shader(const ShaderDesc& desc) override { return inner.create_shader(desc); }
  TextureHandle create_texture(uint32_t w, uint32_t h, std::span<const uint8_t> rgba) override {
    ++textures_created;
    return inner.create_texture(w, h, rgba);
  }
  void set_texture_filter(TextureHandle t, TextureFilter f) override {
    inner.set_texture_filter(t, f);
  }
  void set_texture_wrap(TextureHandle t, TextureWrap w) override { inner.set_texture_wrap(t, w); }
  PipelineHandle create_pipeline(const PipelineDesc& desc) override {
    ++pipelines_created;
    return inner.create_pipeline(desc);
  }
  void apply_pipeline(PipelineHandle p) override {
    applied = p;
    inner.apply_pipeline(p);
  }
  BufferHandle create_buffer(BufferKind kind, std::span<const std::byte> data) override {
    ++buffers_created;
    return inner.create_buffer(kind, data);
  }
  void apply_bindings(const Bindings& b) override { inner.apply_bindings(b); }
  void apply_uniforms(std::span<const std::byte> block) override { inner.apply_uniforms(block); }
  void apply_viewport(int x, int y, int w, int h) override { inner.apply_viewport(x, y, w, h); }
  void apply_scissor(int x, int y, int w, int h) override { inner.apply_scissor(x, y, w, h); }
  void clear(std::optional<Rgba> color, std::optional<uint8_t> stencil) override {
    inner.clear(color, stencil);
  }
  void begin_default_pass() override { inner.begin_default_pass(); }
  void end_pass() override { inner.end_pass(); }
  void commit_frame() override { inner.commit_frame(); }
  void draw(uint32_t first, uint32_t count, uint32_t instances) override {
    draws.push_back(DrawCall{applied, first, count});
    inner.draw(first, count, instances);
  }
  DrawableSize drawable_size() override { return inner.drawable_size(); }
  uint32_t max_texture_size() override { return inner.max_texture_size(); }
};

using Rgba8 = std::array<uint8_t, 4>;

inline Rgba8 rgba8(const Rgba& c) {
  const auto byte = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

class DrawTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(make_gl_context_current(error)) << error;
    start(64, 64);
  }

  // With samples > 1 the target is multisampled like the window.
  void start(int width, int height, int samples = 1) {
    target = std::make_unique<GlTarget>(width, height, samples);
    gl = std::make_unique<GlBackend>();
    gl->set_default_framebuffer(target->framebuffer(), width, height);
    recorder = std::make_unique<RecordingBackend>(*gl);
    zero_stencil_pipeline = {};
    renderer = create_renderer(*recorder);
    set_projection(
        renderer,
        Matrix{2.0f / static_cast<float>(width), 0, 0, -2.0f / static_cast<float>(height), -1, 1},
        DrawableSize{static_cast<float>(width), static_cast<float>(height)});
  }

  // What draw does before the tree: colour and stencil cleared everywhere.
  void begin_frame(Rgba background = {1, 1, 1, 1}) {
    recorder->begin_default_pass();
    recorder->apply_pipeline(pipeline_for(renderer, StencilMode::Clear));
    recorder->clear(background, 0);
    recorder->draws.clear();
  }

  void end_frame() {
    recorder->end_pass();
    recorder->commit_frame();
    target->resolve();
  }

  Rgba8 pixel(int x, int y) const { return target->color_at(x, y); }

  // Every stencil byte of the target is 0, in every sample: no mark or mask level left
  // behind. The resolved stencil keeps one sample of a pixel, so instead a quad over the whole
  // target paints black wherever the stencil is 0 into a white colour buffer of its own that
  // shares the target's stencil; a pixel resolves to pure black only when every sample was 0.
  // The target's colour stays as it is; call it between frames, as it leaves the viewport over
  // the whole target.
  bool stencil_clean() const {
    const int w = target->width();
    const int h = target->height();
    GLuint color = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, target->samples() > 1 ? target->samples() : 0,
                                     GL_RGBA8, w, h);
    GLuint probe = 0;
    glGenFramebuffers(1, &probe);
    glBindFramebuffer(GL_FRAMEBUFFER, probe);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              target->depth_stencil());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});

    // Through the backend, whose state cache must see every change; created on it directly
    // so that the recorder counts none of it.
    if (!zero_stencil_pipeline.id) {
      PipelineDesc desc;
      desc.shader = renderer.shader;
      desc.layout = VertexLayout{static_cast<uint32_t>(sizeof(Point)), 2, 0};
      desc.stencil = StencilState{
          true, CompareFunc::Equal, StencilOp::Keep, StencilOp::Keep, StencilOp::Keep, 0, 0xFF,
          0x00};
      zero_stencil_pipeline = gl->create_pipeline(desc);
      const Point corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
      const uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
      whole_target.vertex_buffer =
          gl->create_buffer(BufferKind::Vertex, std::as_bytes(std::span(corners)));
      whole_target.index_buffer =
          gl->create_buffer(BufferKind::Index, std::as_bytes(std::span(indices)));
    }
    whole_target.texture = renderer.white_texture;
    gl->set_default_framebuffer(probe, w, h);
    gl->begin_default_pass();
    gl->apply_pipeline(zero_stencil_pipeline);
    gl->clear(Rgba{1, 1, 1, 1}, std::nullopt);
    UniformBlock block;
    block.mvp = mat4_from_matrix(IDENTITY_MATRIX);
    block.paint = mat4_from_matrix(IDENTITY_MATRIX);
    block.color = {0, 0, 0, 1};
    block.cx_mult = {1, 1, 1, 1};
    gl->apply_bindings(whole_target);
    gl->apply_uniforms(uniform_bytes(block));
    gl->draw(0, 6, 1);
    gl->set_default_framebuffer(target->framebuffer(), w, h);

    // begin_default_pass left the scissor over the whole target and the pipeline every
    // colour channel writable, so the blit copies everything.
    const OffscreenFramebuffer resolved = create_offscreen_framebuffer(w, h, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, probe);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.framebuffer);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    delete_offscreen_framebuffer(resolved);
    glDeleteFramebuffers(1, &probe);
    glDeleteRenderbuffers(1, &color);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
    for (size_t i = 0; i < rgba.size(); i += 4) {
      if (rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0) return false;
    }
    return true;
  }

  // The mode a recorded draw ran with.
  StencilMode mode_of(const DrawCall& call) const {
    for (const auto& [key, handle] : renderer.pipelines) {
      if (handle == call.pipeline) return key.mode;
    }
    ADD_FAILURE() << "draw with an unknown pipeline";
    return StencilMode::Clear;
  }

  std::unique_ptr<GlTarget> target;
  std::unique_ptr<GlBackend> gl;
  std::unique_ptr<RecordingBackend> recorder;
  Renderer renderer;

 private:
  // What stencil_clean() draws with, made once per backend.
  mutable PipelineHandle zero_stencil_pipeline;
  mutable Bindings whole_target;
};

// Colour channels each within tolerance.
inline testing::AssertionResult near_color(const Rgba8& actual, const Rgba8& expected,
                                           int tolerance = 1) {
  for (size_t i = 0; i < 4; ++i) {
    if (std::abs(int{actual[i]} - int{expected[i]}) > tolerance) {
      return testing::AssertionFailure()
             << "(" << int{actual[0]} << ", " << int{actual[1]} << ", " << int{actual[2]} << ", "
             << int{actual[3]} << ") is not (" << int{expected[0]} << ", " << int{expected[1]}
             << ", " << int{expected[2]} << ", " << int{expected[3]} << ") within " << tolerance;
    }
  }
  return testing::AssertionSuccess();
}

// A shape with one solid fill path of the rectangle (and optional inner rectangles as holes).
inline Shape solid_rect(Rgba color, float x0, float y0, float x1, float y1,
                        std::vector<std::array<float, 4>> holes = {}) {
  std::vector<Segment> segments;
  const auto add = [&](float a, float b, float c, float d) {
    const Point p[4] = {{a, b}, {c, b}, {c, d}, {a, d}};
    for (int i = 0; i < 4; ++i) segments.push_back(LineSegment{p[i], p[(i + 1) % 4]});
  };
  add(x0, y0, x1, y1);
  for (const auto& h : holes) add(h[0], h[1], h[2], h[3]);
  Shape shape;
  shape.bounds = Rect{x0, y0, x1, y1};
  PathGroup group;
  add_fill(group, SolidFill{color}, segments);
  shape.groups.push_back(std::move(group));
  return shape;
}

// A font whose glyph A is a red square filling its em box above the baseline, and whose space is
// an empty glyph a quarter em wide.
inline Font square_font() {
  Font font;
  Glyph square;
  const Shape shape = solid_rect(Rgba{1, 0, 0, 1}, 0, -1024, 1024, 0);
  square.segments = to_pmr(segments_of(shape.groups[0], shape.groups[0].fills[0]));
  square.advance = 1024;
  font.glyphs.push_back(square);
  font.glyphs.push_back(Glyph{{}, 256});
  font.code_map[u'A'] = 0;
  font.code_map[u' '] = 1;
  font.ascent = 1024;
  return font;
}

}  // namespace velmora::test
