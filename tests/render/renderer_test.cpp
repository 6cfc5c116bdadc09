/*
 * Checks the Renderer against a FakeBackend that records every shader description, texture and
 * pipeline it is asked to create, so no GL context is needed. Each test starts with
 * create_renderer, which builds the plain and stroke shaders and a one-texel white texture and
 * leaves a fresh state. pipeline_for is then treated as a cache keyed by stencil mode, mask level
 * and vertex format, and the recorded pipeline descriptions are compared by their index in
 * creation order. The remaining tests cover set_projection, the conversion of a 2D Matrix to a
 * column-major 4x4, and MeshKey equality and hashing.
 */
#include "render/renderer.h"

#include <gtest/gtest.h>

#include "support/fake_backend.h"

namespace velmora {
namespace {

using test::FakeBackend;

TEST(Renderer, CreatesShadersAndWhiteTextureWithFreshState) {
  FakeBackend backend;
  Renderer r = create_renderer(backend);
  // The plain shader reads positions only, the stroke shader stroke vertices; both take the
  // same block and fragment stage.
  ASSERT_EQ(backend.shaders.size(), 2u);
  const std::vector<std::string> attributes[2] = {{"pos"}, {"pos", "stroke"}};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const ShaderDesc& desc = backend.shaders[s];
    const std::vector<std::pair<std::string, UniformType>> expected = {
        {"mvp", UniformType::Mat4},      {"paint", UniformType::Mat4},
        {"color", UniformType::Float4},  {"cx_mult", UniformType::Float4},
        {"cx_add", UniformType::Float4}, {"params", UniformType::Float4},
        {"device", UniformType::Float4},
    };
    ASSERT_EQ(desc.uniforms.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(desc.uniforms[i].name, expected[i].first);
      EXPECT_EQ(desc.uniforms[i].type, expected[i].second);
      EXPECT_EQ(desc.uniforms[i].array_count, 1u);
    }
    EXPECT_EQ(desc.samplers, std::vector<std::string>{"tex"});
    EXPECT_EQ(desc.attributes, attributes[s]);
    // rfind from position 0 can only match at the very start, so this checks that the source
    // begins with the version line rather than merely containing it.
    EXPECT_EQ(desc.vertex_source.rfind("#version 100\n", 0), 0u);
    // Both shaders are compared with shaders[0], so the stroke shader must carry a byte-identical
    // fragment source and not just an equivalent one.
    EXPECT_EQ(desc.fragment_source, backend.shaders[0].fragment_source);
    EXPECT_EQ(desc.fragment_source.rfind("#version 100\n", 0), 0u);
  }
  EXPECT_NE(backend.shaders[0].vertex_source, backend.shaders[1].vertex_source);

  ASSERT_EQ(backend.textures.size(), 1u);
  EXPECT_EQ(backend.textures[0], (std::vector<uint8_t>{255, 255, 255, 255}));
  // Handles on the fake count from 1 in creation order: the white texture is its first texture,
  // and the plain shader is created before the stroke shader.
  EXPECT_EQ(r.white_texture, TextureHandle{1});
  EXPECT_EQ(r.shader, ShaderHandle{1});
  EXPECT_EQ(r.stroke_shader, ShaderHandle{2});
  EXPECT_EQ(r.backend, &backend);
  EXPECT_EQ(r.projection, IDENTITY_MATRIX);
  EXPECT_EQ(r.mask_level, 0u);
  EXPECT_FALSE(r.high_quality);
  EXPECT_EQ(r.mask_mode, MaskMode::Draw);
  EXPECT_TRUE(r.pipelines.empty() && r.meshes.empty() && r.bitmap_textures.empty());
  EXPECT_TRUE(backend.pipelines.empty());
}

TEST(RendererDeathTest, RefusedShaderEndsTheProcessWithItsLog) {
  // The threadsafe style re-runs the test binary in the child up to this death test instead of
  // forking the current process state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeBackend backend;
  backend.shader_error = "fragment stage: 0:3(1): error: syntax error";
  // The matcher is a regular expression, so the parentheses of the log are escaped; the exit
  // message is the backend's log prefixed with "shader: ".
  EXPECT_EXIT(create_renderer(backend), testing::ExitedWithCode(EXIT_FAILURE),
              "shader: fragment stage: 0:3\\(1\\): error: syntax error");
}

TEST(Renderer, PipelineCacheCreatesOnePipelinePerModeAndLevel) {
  FakeBackend backend;
  Renderer r = create_renderer(backend);

  const PipelineHandle first = pipeline_for(r, StencilMode::Fill);
  EXPECT_EQ(pipeline_for(r, StencilMode::Fill), first);
  EXPECT_EQ(backend.pipelines.size(), 1u);

  const PipelineHandle cover = pipeline_for(r, StencilMode::Cover);
  EXPECT_NE(cover, first);
  EXPECT_EQ(backend.pipelines.size(), 2u);

  // The stencil reference is part of the pipeline, so the same mode at another mask level needs a
  // pipeline of its own: the third one created has reference 3 and the first has 0.
  r.mask_level = 3;
  const PipelineHandle deeper = pipeline_for(r, StencilMode::Fill);
  EXPECT_NE(deeper, first);
  ASSERT_EQ(backend.pipelines.size(), 3u);
  EXPECT_EQ(backend.pipelines[0].stencil.reference, 0);
  EXPECT_EQ(backend.pipelines[2].stencil.reference, 3);

  // Back at level 0 both earlier handles come from the cache, and neither the backend's list nor
  // the renderer's map grows.
  r.mask_level = 0;
  EXPECT_EQ(pipeline_for(r, StencilMode::Fill), first);
  EXPECT_EQ(pipeline_for(r, StencilMode::Cover), cover);
  EXPECT_EQ(backend.pipelines.size(), 3u);
  EXPECT_EQ(r.pipelines.size(), 3u);
  // Looking a pipeline up never applies it.
  EXPECT_TRUE(backend.applied_pipelines.empty());
}

TEST(Renderer, EveryPipelineOfAFormatSharesLayoutAndShaderAndAllShareBlend) {
  FakeBackend backend;
  Renderer r = create_renderer(backend);
  r.mask_level = 127;
  // Created in enum order, backend.pipelines[m] is the plain-format pipeline for mode m and
  // pipelines[m + 7] is its stroke twin, which the i - 7 comparisons below rely on.
  for (uint8_t m = 0; m < 7; ++m) pipeline_for(r, static_cast<StencilMode>(m));
  for (uint8_t m = 0; m < 7; ++m) {
    pipeline_for(r, static_cast<StencilMode>(m), VertexFormat::Stroke);
  }
  // The same mode for the other format is a pipeline of its own.
  EXPECT_NE(pipeline_for(r, StencilMode::Cover),
            pipeline_for(r, StencilMode::Cover, VertexFormat::Stroke));
  ASSERT_EQ(backend.pipelines.size(), 14u);
  for (size_t i = 0; i < backend.pipelines.size(); ++i) {
    const PipelineDesc& p = backend.pipelines[i];
    if (i < 7) {
      EXPECT_EQ(p.shader, r.shader);
      // Two floats of position, nothing else.
      EXPECT_EQ(p.layout, (VertexLayout{8, 2, 0, 0, 0}));
    } else {
      EXPECT_EQ(p.shader, r.stroke_shader);
      // pos at 0, then direction, half width and role as one attribute at 8.
      EXPECT_EQ(p.layout, (VertexLayout{24, 2, 0, 4, 8}));
      EXPECT_EQ(p.stencil, backend.pipelines[i - 7].stencil);
      EXPECT_EQ(p.color_write, backend.pipelines[i - 7].color_write);
    }
    // Premultiplied source-over: the source is taken as it is and the destination is scaled by one
    // minus source alpha, for colour and alpha alike.
    EXPECT_EQ(p.blend, (BlendState{true, BlendFactor::One, BlendFactor::OneMinusSrcAlpha,
                                   BlendFactor::One, BlendFactor::OneMinusSrcAlpha}));
    EXPECT_TRUE(p.stencil.enabled);
    EXPECT_EQ(p.stencil.fail_op, StencilOp::Keep);
    EXPECT_EQ(p.stencil.depth_fail_op, StencilOp::Keep);
  }
  // At the deepest level the mark bit and the level still share the byte without overlap.
  EXPECT_EQ(backend.pipelines[static_cast<size_t>(StencilMode::Cover)].stencil.reference, 0xFF);
  EXPECT_EQ(backend.pipelines[static_cast<size_t>(StencilMode::Fill)].stencil.reference, 0x7F);
}

// The stroke shader's measure of a framebuffer pixel comes with the projection it belongs to.
TEST(Renderer, SetProjectionSetsTheViewportMeasureWithIt) {
  FakeBackend backend;
  Renderer r = create_renderer(backend);
  const Matrix projection{2.0f / 550, 0, 0, -2.0f / 400, -1, 1};
  set_projection(r, projection, DrawableSize{1100, 800});
  EXPECT_EQ(r.projection, projection);
  // The first two entries, 550 and 400, are half of the 1100 by 800 drawable, and the last entry
  // is always zero here.
  EXPECT_EQ(r.device, (std::array<float, 4>{550, 400, STROKE_MIN_WIDTH / 2, 0}));
}

TEST(Renderer, Mat4FromMatrixIsColumnMajor) {
  const auto m = mat4_from_matrix(Matrix{1, 2, 3, 4, 5, 6});
  // The six matrix values go in pairs to columns 0, 1 and 3, with 1 on the diagonal for the unused
  // z axis and the w row.
  const std::array<float, 16> expected = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
  EXPECT_EQ(m, expected);
}

TEST(Renderer, MeshKeyEqualityUsesOnlyTheKindsOwnPart) {
  struct Case {
    MeshKey a;
    MeshKey b;
    bool equal;
  };
  // From these cases: Shape compares only the second field, Morph the second and third, Glyph the
  // second and fourth, and the kind itself always takes part.
  const Case cases[] = {
      {{MeshKind::Shape, 7, 1, 2}, {MeshKind::Shape, 7, 9, 8}, true},
      {{MeshKind::Shape, 7}, {MeshKind::Shape, 8}, false},
      {{MeshKind::Morph, 7, 100, 1}, {MeshKind::Morph, 7, 100, 2}, true},
      {{MeshKind::Morph, 7, 100}, {MeshKind::Morph, 7, 101}, false},
      {{MeshKind::Glyph, 7, 1, 5}, {MeshKind::Glyph, 7, 2, 5}, true},
      {{MeshKind::Glyph, 7, 0, 5}, {MeshKind::Glyph, 7, 0, 6}, false},
      {{MeshKind::Shape, 7}, {MeshKind::Morph, 7}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal);
    // The hash is checked only for equal pairs, since unequal keys are allowed to collide.
    if (c.equal) {
      EXPECT_EQ(MeshKeyHash{}(c.a), MeshKeyHash{}(c.b));
    }
  }
}

}  // namespace
}  // namespace velmora
