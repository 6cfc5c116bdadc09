/*
 * Drives the renderer's shader on a real GL target through the GlRenderTest fixture and reads
 * colour and stencil back to check solid colour, the colour transform, gradients and bitmap
 * sampling. Expected bytes come from CPU models in this file: gradient_t and spread_t for the
 * gradient parameter and its spread, and sample_row for GL's filtering and wrap of a one-row
 * texture. Each drawing test uploads a mesh, then runs begin_frame, a fill-and-cover pass and
 * end_frame before probing pixels. The source tests check the GLSL text produced for each dialect,
 * and LegacyContext repeats a fill and a stroke under a GLSL 1.20 context to show they draw as the
 * core form does.
 */
#include "render/shader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "gl_fixture.h"
#include "render/gfx.h"
#include "render/mesh.h"
#include "render/renderer.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::GlRenderTest;
using Bytes4 = std::array<uint8_t, 4>;

using ShaderPaint = GlRenderTest;

::testing::AssertionResult near(const Bytes4& actual, const Bytes4& expected, int tolerance) {
  // One channel off by more than the tolerance fails the whole comparison; the message prints all
  // four channels of both colours so the wrong one is seen in context.
  for (size_t i = 0; i < 4; ++i) {
    if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
      return ::testing::AssertionFailure()
             << "(" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
             << int(actual[3]) << ") is not within " << tolerance << " of (" << int(expected[0])
             << ", " << int(expected[1]) << ", " << int(expected[2]) << ", " << int(expected[3])
             << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ShaderPaint, SolidColourIsPremultipliedAndBlendedSourceOver) {
  struct Case {
    Rgba background;
    Rgba color;
    Bytes4 expected;
  };
  // Traced for the first case: red at alpha 0.5 premultiplies to (0.5, 0, 0, 0.5); over opaque
  // white, red is 0.5 + 1 x 0.5 = 1 and green is 0 + 1 x 0.5 = 0.5, stored as 128. In the third
  // case 0.2 x 0.25 x 255 = 12.75 rounds to 13.
  const Case cases[] = {
      {{1, 1, 1, 1}, {1, 0, 0, 0.5f}, {255, 128, 128, 255}},
      // Over nothing, the stored pixel is the premultiplied colour itself.
      {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, {128, 0, 0, 128}},
      {{0, 0, 0, 0}, {0.2f, 0.4f, 1, 0.25f}, {13, 26, 64, 64}},
      {{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 255, 0, 255}},
  };
  // The square spans 8..56 on both axes, so the probe at (32, 32) lies well inside it.
  const Bindings mesh = upload_fill_and_cover(8, 8, 56, 56);
  for (const Case& c : cases) {
    begin_frame(c.background);
    pass_fill_and_cover(mesh, block(c.color));
    end_frame();
    EXPECT_TRUE(near(target->color_at(32, 32), c.expected, 1));
    // Cover clears the mark it finds, so the stencil is back to zero after each frame.
    EXPECT_EQ(target->stencil_at(32, 32), 0);
  }
}

TEST_F(ShaderPaint, ColourTransformIsClampedBeforePremultiplying) {
  struct Case {
    const char* what;
    Rgba background;
    Rgba color;
    std::array<float, 4> mult;
    std::array<float, 4> add;
    Bytes4 expected;
  };
  // Traced for the first case: red 0.5 x 4 = 2 clamps to 1 (255), green 0.5 - 1 clamps to 0, and
  // blue 0.5 + 0.25 = 0.75 gives 191.
  const Case cases[] = {
      {"each channel clamps",
       {0, 0, 0, 0},
       {0.5f, 0.5f, 0.5f, 1},
       {4, 1, 1, 1},
       {0, -1, 0.25f, 0},
       {255, 0, 191, 255}},
      // Unclamped, alpha 2 would double the red.
      {"alpha above 1",
       {0, 0, 0, 0},
       {0.5f, 0, 0, 0.5f},
       {1, 1, 1, 4},
       {0, 0, 0, 0},
       {128, 0, 0, 255}},
      // Unclamped, alpha -0.5 would darken the grey behind.
      {"alpha below 0",
       {0.5f, 0.5f, 0.5f, 1},
       {1, 1, 1, 1},
       {1, 1, 1, 1},
       {0, 0, 0, -1.5f},
       {128, 128, 128, 255}},
      {"offset alone", {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 255, 0, 255}},
  };
  const Bindings mesh = upload_fill_and_cover(8, 8, 56, 56);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // block() builds the rest of the uniforms from the colour; only the transform fields are
    // replaced afterwards.
    UniformBlock u = block(c.color);
    u.cx_mult = c.mult;
    u.cx_add = c.add;
    begin_frame(c.background);
    pass_fill_and_cover(mesh, u);
    end_frame();
    EXPECT_TRUE(near(target->color_at(32, 32), c.expected, 1));
  }
}

// The shader's gradient parameter t at gradient-space point p, as the CPU works it out.
float gradient_t(int kind, float px, float py, float focal) {
  // Linear: x from -1 to 1 maps to t from 0 to 1; radial (kind 2) uses the distance from the
  // origin.
  if (kind == 1) return (px + 1) * 0.5f;
  if (kind == 2) return std::sqrt(px * px + py * py);
  // Focal: t is how far p lies from the focal point (focal, 0) toward the unit circle along the
  // ray through p; with s = 1 / t, |focal + d / t| = 1 becomes a s^2 + 2 b s + k = 0, and the
  // larger root is taken.
  const float dx = px - focal;
  const float dy = py;
  const float a = dx * dx + dy * dy;
  const float b = focal * dx;
  const float k = focal * focal - 1;
  // Clamping the discriminant keeps rounding from taking a square root of a small negative; at the
  // focal point itself a is 0 and t is 0.
  return a > 0 ? a / (-b + std::sqrt(std::max(b * b - a * k, 0.0f))) : 0;
}

float spread_t(int spread, float t) {
  // Spread 0 pads by clamping; spread 1 reflects with a period of 2, so 1.25 gives 0.75 and -0.25
  // becomes 1.75 and then 0.25; spread 2 repeats by taking the fractional part.
  if (spread == 0) return std::clamp(t, 0.0f, 1.0f);
  if (spread == 1) {
    t = t - 2 * std::floor(t / 2);
    return t > 1 ? 2 - t : t;
  }
  return t - std::floor(t);
}

TEST_F(ShaderPaint, GradientsFollowTheirParameterAndSpread) {
  // Ramp texel i has red i, so with linear filtering the red read back is t x 255.
  std::vector<uint8_t> ramp(256 * 4);
  for (int i = 0; i < 256; ++i) {
    ramp[i * 4 + 0] = static_cast<uint8_t>(i);
    // Green runs opposite to red, so a ramp read backwards fails on both channels.
    ramp[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    ramp[i * 4 + 2] = 0;
    ramp[i * 4 + 3] = 255;
  }
  const TextureHandle ramp_texture = backend->create_texture(256, 1, ramp);
  backend->set_texture_filter(ramp_texture, TextureFilter::Linear);
  const Bindings mesh = upload_fill_and_cover(0, 0, 64, 64, ramp_texture);
  // Pixel (x, y) has its centre at gradient point ((x + 0.5 - 32.5) / 16, (y + 0.5 - 32.5) / 16).
  const Matrix paint{1.0f / 16, 0, 0, 1.0f / 16, -32.5f / 16, -32.5f / 16};
  const float focal = 0.5f;
  // (40, 32) is the focal point itself.
  const std::pair<int, int> probes[] = {{2, 5},   {10, 40}, {20, 20}, {33, 31}, {40, 32},
                                        {45, 12}, {50, 60}, {61, 34}, {27, 51}, {6, 58}};

  // Three kinds by three spreads, each drawn on its own frame against opaque black.
  for (int kind = 1; kind <= 3; ++kind) {
    for (int spread = 0; spread <= 2; ++spread) {
      begin_frame(Rgba{0, 0, 0, 1});
      // The focal offset is passed only to the focal kind; the other kinds get 0.
      pass_fill_and_cover(mesh, block(Rgba{1, 1, 1, 1}, paint, static_cast<float>(kind),
                                      static_cast<float>(spread), kind == 3 ? focal : 0));
      end_frame();
      for (const auto& [x, y] : probes) {
        const float px = (static_cast<float>(x) + 0.5f) / 16 - 32.5f / 16;
        const float py = (static_cast<float>(y) + 0.5f) / 16 - 32.5f / 16;
        const float raw = gradient_t(kind, px, py, focal);
        const float t = spread_t(spread, raw);
        SCOPED_TRACE(testing::Message() << "kind " << kind << " spread " << spread << " at " << x
                                        << "," << y << " t " << raw << " -> " << t);
        // Where repeat jumps from 1 back to 0 a tiny difference flips the result; the probes
        // keep clear of it.
        ASSERT_TRUE(spread != 2 || (t > 0.01f && t < 0.99f) || raw == 0);
        // The tolerance of 2 allows for the linear filtering between neighbouring ramp texels and
        // for byte rounding.
        const auto expected = static_cast<uint8_t>(std::lround(t * 255));
        EXPECT_TRUE(near(target->color_at(x, y),
                         Bytes4{expected, static_cast<uint8_t>(255 - expected), 0, 255}, 2));
      }
    }
  }
}

TEST_F(ShaderPaint, SpreadsMapTheEdgeCasesOfT) {
  // A linear gradient whose t runs from -0.5 to 1.5 across the target, read at chosen t.
  std::vector<uint8_t> ramp(256 * 4);
  for (int i = 0; i < 256; ++i) {
    ramp[i * 4] = static_cast<uint8_t>(i);
    // Green and blue stay zero from the vector's value initialisation, so only red carries t.
    ramp[i * 4 + 3] = 255;
  }
  const TextureHandle ramp_texture = backend->create_texture(256, 1, ramp);
  const Bindings mesh = upload_fill_and_cover(0, 0, 64, 64, ramp_texture);
  // t = (p.x + 1) / 2 with p.x = (x + 0.5 - 0.5) / 16 - 2 at pixel x, so t = x / 32 - 0.5.
  const Matrix paint{1.0f / 16, 0, 0, 0, -2.03125f, 0};
  struct Case {
    int spread;
    float t;
    float expected;
  };
  const Case cases[] = {
      {0, 1.25f, 1},      {0, -0.25f, 0},     {1, 1.25f, 0.75f},
      {1, -0.25f, 0.25f}, {2, -0.25f, 0.75f}, {2, 1.25f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spread " << c.spread << " t " << c.t);
    begin_frame(Rgba{0, 0, 0, 1});
    pass_fill_and_cover(mesh, block(Rgba{1, 1, 1, 1}, paint, 1, static_cast<float>(c.spread)));
    end_frame();
    // Inverting t = x / 32 - 0.5 picks the probe column, e.g. t 1.25 gives x 56 and t -0.25 gives
    // x 8; repeat maps -0.25 to 0.75 there.
    const int x = static_cast<int>(32 * (c.t + 0.5f));
    const auto expected = static_cast<uint8_t>(std::lround(c.expected * 255));
    EXPECT_TRUE(near(target->color_at(x, 10), Bytes4{expected, 0, 0, 255}, 2));
  }
}

TEST_F(ShaderPaint, GradientEndsLandOnTheCentresOfTheRampsEndTexels) {
  // Alternating texels under linear filtering: anything but a texel centre reads as a blend.
  start(256, 2, 1);
  std::vector<uint8_t> ramp(256 * 4);
  for (int i = 0; i < 256; ++i) {
    ramp[i * 4] = i % 2 == 1 ? 255 : 0;
    ramp[i * 4 + 3] = 255;
  }
  const TextureHandle ramp_texture = backend->create_texture(256, 1, ramp);
  const Bindings mesh = upload_fill_and_cover(0, 0, 256, 2, ramp_texture);
  // t = x / 255 at the centre of pixel x.
  const Matrix paint{2.0f / 255, 0, 0, 0, -1.0f / 255 - 1, 0};
  begin_frame(Rgba{0, 0, 0, 1});
  pass_fill_and_cover(mesh, block(Rgba{1, 1, 1, 1}, paint, 1, 0));
  end_frame();
  // Pixel x must read texel x exactly: since neighbours alternate 0 and 255, any offset from the
  // texel centres would pull every probe toward a blend near 128.
  for (int x = 0; x < 256; ++x) {
    EXPECT_NEAR(target->color_at(x, 0)[0], x % 2 == 1 ? 255 : 0, 2) << x;
  }
}

TEST_F(ShaderPaint, BitmapTexelsAreUnpremultipliedThenPremultipliedAgain) {
  // Premultiplied texels, top row first: half red, nothing / opaque green, half grey.
  const std::vector<uint8_t> texels = {128, 0, 0, 128, 0, 0, 0, 0, 0, 255, 0, 255, 64, 64, 64, 128};
  const TextureHandle bitmap = backend->create_texture(2, 2, texels);
  backend->set_texture_filter(bitmap, TextureFilter::Nearest);
  const Bindings mesh = upload_fill_and_cover(0, 0, 64, 64, bitmap);
  // Scaling by 1 / 64 maps the target onto the 0..1 texture square, so with nearest filtering each
  // quadrant reads a single texel.
  const Matrix paint{1.0f / 64, 0, 0, 1.0f / 64, 0, 0};
  struct Case {
    const char* what;
    std::array<float, 4> mult;
    std::array<float, 4> add;
    Bytes4 top_left, top_right, bottom_left, bottom_right;
  };
  // Worked for "alpha halved": the grey texel 64 at alpha 128 is straight 0.5 at alpha 0.5, alpha
  // becomes 0.25, and 0.5 x 0.25 x 255 gives 32. For "offset": half red becomes (1, 0, 1) with
  // alpha 1.5 clamped to 1.
  const Case cases[] = {
      {"identity",
       {1, 1, 1, 1},
       {0, 0, 0, 0},
       {128, 0, 0, 128},
       {0, 0, 0, 0},
       {0, 255, 0, 255},
       {64, 64, 64, 128}},
      // Straight red at alpha 0.25 is 64 premultiplied; scaling the stored 128 would give 32.
      {"alpha halved",
       {1, 1, 1, 0.5f},
       {0, 0, 0, 0},
       {64, 0, 0, 64},
       {0, 0, 0, 0},
       {0, 128, 0, 128},
       {32, 32, 32, 64}},
      // A transparent texel is left as it is and an offset can still show it.
      {"offset",
       {1, 1, 1, 1},
       {0, 0, 1, 1},
       {255, 0, 255, 255},
       {0, 0, 255, 255},
       {0, 255, 255, 255},
       {128, 128, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The paint kind 4 here samples the texture under the paint matrix; the white colour leaves
    // the texels unscaled.
    UniformBlock u = block(Rgba{1, 1, 1, 1}, paint, 4);
    u.cx_mult = c.mult;
    u.cx_add = c.add;
    begin_frame(Rgba{0, 0, 0, 0});
    pass_fill_and_cover(mesh, u);
    end_frame();
    EXPECT_TRUE(near(target->color_at(10, 10), c.top_left, 1));
    EXPECT_TRUE(near(target->color_at(50, 10), c.top_right, 1));
    EXPECT_TRUE(near(target->color_at(10, 50), c.bottom_left, 1));
    EXPECT_TRUE(near(target->color_at(50, 50), c.bottom_right, 1));
  }
}

// What GL samples from a one-row texture of red values at u under filter and wrap.
float sample_row(const std::array<uint8_t, 4>& reds, float u, TextureFilter filter,
                 TextureWrap wrap) {
  // Repeat wraps a texel index modulo n, clamp holds it at the edge; linear filtering puts texel
  // centres at (i + 0.5) / n, hence the half-texel shift in s.
  const int n = static_cast<int>(reds.size());
  auto texel = [&](int i) {
    i = wrap == TextureWrap::Repeat ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
    return static_cast<float>(reds[static_cast<size_t>(i)]);
  };
  // Repeat brings u into [0, 1) before sampling, so the nearest branch never indexes past n - 1
  // for it.
  if (wrap == TextureWrap::Repeat) u = u - std::floor(u);
  if (filter == TextureFilter::Nearest) {
    // With clamp wrap, u = 1 gives index n, which texel() then holds at n - 1.
    return texel(static_cast<int>(std::floor(std::clamp(u, 0.0f, 1.0f) * n)));
  }
  const float s = u * static_cast<float>(n) - 0.5f;
  const float i0 = std::floor(s);
  const float f = s - i0;
  const int i = static_cast<int>(i0);
  // For example, with n = 4 and u = 0.6: s = 1.9, so 80 x 0.1 + 160 x 0.9 = 152.
  return texel(i) * (1 - f) + texel(i + 1) * f;
}

TEST_F(ShaderPaint, BitmapFilterAndWrapModes) {
  const std::array<uint8_t, 4> reds = {0, 80, 160, 240};
  std::vector<uint8_t> texels;
  for (uint8_t r : reds) texels.insert(texels.end(), {r, 0, 0, 255});
  const TextureHandle bitmap = backend->create_texture(4, 1, texels);
  const Bindings mesh = upload_fill_and_cover(0, 0, 64, 64, bitmap);
  // u = x / 24 runs to about 2.7 over the target, so wrap matters from x = 24 on.
  const Matrix paint{1.0f / 24, 0, 0, 0, 0, 0.5f};
  const int probes[] = {1, 5, 9, 13, 20, 26, 30, 37, 43, 50, 57, 62};
  for (TextureFilter filter : {TextureFilter::Nearest, TextureFilter::Linear}) {
    for (TextureWrap wrap : {TextureWrap::Clamp, TextureWrap::Repeat}) {
      // Filter and wrap are set on the texture itself, so the same mesh and bindings serve all
      // four combinations.
      backend->set_texture_filter(bitmap, filter);
      backend->set_texture_wrap(bitmap, wrap);
      begin_frame(Rgba{0, 0, 0, 1});
      pass_fill_and_cover(mesh, block(Rgba{1, 1, 1, 1}, paint, 4));
      end_frame();
      for (int x : probes) {
        const float u = (static_cast<float>(x) + 0.5f) * (1.0f / 24);
        const float expected = sample_row(reds, u, filter, wrap);
        SCOPED_TRACE(testing::Message() << "filter " << int(filter) << " wrap " << int(wrap)
                                        << " x " << x << " u " << u);
        // 1.5 allows the byte rounding of a blended value on top of float error.
        EXPECT_NEAR(target->color_at(x, 20)[0], expected, 1.5);
      }
    }
  }
}

TEST(ShaderSource, TranslationForEachDialect) {
  const std::string vs140 =
      translate_shader_source(VERTEX_SHADER_SOURCE, ShaderStage::Vertex, GlslDialect::Glsl140);
  const std::string fs140 =
      translate_shader_source(FRAGMENT_SHADER_SOURCE, ShaderStage::Fragment, GlslDialect::Glsl140);
  EXPECT_EQ(vs140.rfind("#version 140\n", 0), 0u);
  EXPECT_NE(vs140.find("in vec2 pos;"), std::string::npos);
  EXPECT_NE(vs140.find("out vec2 local;"), std::string::npos);
  EXPECT_EQ(vs140.find("attribute"), std::string::npos);
  // GLSL 1.40 has no gl_FragColor, so the output variable is declared right after the version
  // line.
  EXPECT_EQ(fs140.rfind("#version 140\nout vec4 frag_color;\n", 0), 0u);
  EXPECT_NE(fs140.find("in vec2 local;"), std::string::npos);
  EXPECT_NE(fs140.find("frag_color = vec4("), std::string::npos);
  EXPECT_NE(fs140.find("texture(tex, p)"), std::string::npos);
  EXPECT_EQ(fs140.find("texture2D"), std::string::npos);
  EXPECT_EQ(fs140.find("gl_FragColor"), std::string::npos);

  const std::string fs120 =
      translate_shader_source(FRAGMENT_SHADER_SOURCE, ShaderStage::Fragment, GlslDialect::Glsl120);
  EXPECT_EQ(fs120.rfind("#version 120\n", 0), 0u);
  // GLSL 1.20 takes no precision qualifiers, so none may survive translation.
  EXPECT_EQ(fs120.find("precision"), std::string::npos);
  EXPECT_EQ(fs120.find("highp"), std::string::npos);
  EXPECT_NE(fs120.find("varying vec2 local;"), std::string::npos);
  EXPECT_NE(fs120.find("gl_FragColor"), std::string::npos);
  // Only whole words change.
  EXPECT_EQ(translate_shader_source("#version 100\nvarying_x texture2Dx;\n", ShaderStage::Vertex,
                                    GlslDialect::Glsl140),
            "#version 140\nvarying_x texture2Dx;\n");

  // For ES 1.00 the source is already in its own dialect and comes back unchanged.
  EXPECT_EQ(
      translate_shader_source(FRAGMENT_SHADER_SOURCE, ShaderStage::Fragment, GlslDialect::Es100),
      FRAGMENT_SHADER_SOURCE);
}

class LegacyContext : public GlRenderTest {
 protected:
  void SetUp() override {
    std::string error;
    // Without a legacy context the test stops in SetUp, before start compiles the GLSL 1.20
    // shaders against it.
    ASSERT_TRUE(test::make_legacy_gl_context_current(error)) << error;
    start(64, 64, 1, GlslDialect::Glsl120);
  }
};

TEST_F(LegacyContext, Glsl120FormDrawsLikeTheCoreOne) {
  const Bindings mesh = upload_fill_and_cover(8, 8, 56, 56);
  begin_frame(Rgba{1, 1, 1, 1});
  pass_fill_and_cover(mesh, block(Rgba{1, 0, 0, 0.5f}));
  end_frame();
  // The same colour as the core-context case: half red over white.
  EXPECT_TRUE(near(target->color_at(32, 32), Bytes4{255, 128, 128, 255}, 1));
  EXPECT_EQ(target->color_at(4, 4), (Bytes4{255, 255, 255, 255}));
  EXPECT_EQ(target->stencil_at(32, 32), 0);
}

TEST_F(LegacyContext, Glsl120StrokeShaderWidensLikeTheCoreOne) {
  PathGroup group;
  test::add_stroke(group, LineStyle{Rgba{0, 0, 1, 1}, 4}, {LineSegment{{16, 32}, {48, 32}}});
  // One stroke gives one command, whose fill and cover ranges index the stroke vertices.
  const MeshBuilder b = build_mesh(std::span(&group, 1));
  ASSERT_EQ(b.commands.size(), 1u);
  const MeshCommand& c = b.commands[0];
  const Bindings mesh = upload(b.stroke_vertices, b.indices);
  begin_frame(Rgba{1, 1, 1, 1});
  // Both passes use the stroke format, so the stroke shader widens the vertices for the stencil
  // pass and the cover alike.
  pass(StencilMode::Stroke, mesh, block(Rgba{0, 0, 1, 1}), c.fill_first, c.fill_count,
       VertexFormat::Stroke);
  pass(StencilMode::Cover, mesh, block(Rgba{0, 0, 1, 1}), c.cover_first, c.cover_count,
       VertexFormat::Stroke);
  end_frame();
  // 4 px wide, with round caps 2 px past either end.
  for (const auto& [x, y] : {std::pair{32, 30}, std::pair{32, 33}, std::pair{15, 32}}) {
    EXPECT_EQ(target->color_at(x, y), (Bytes4{0, 0, 255, 255})) << x << ", " << y;
  }
  for (const auto& [x, y] : {std::pair{32, 35}, std::pair{32, 28}, std::pair{13, 32}}) {
    EXPECT_EQ(target->color_at(x, y), (Bytes4{255, 255, 255, 255})) << x << ", " << y;
  }
  // As with fills, the cover pass leaves no mark behind.
  EXPECT_EQ(target->stencil_at(32, 32), 0);
}

TEST(ShaderSource, RefusedSourceReportsTheStageAndLog) {
  std::string error;
  ASSERT_TRUE(test::make_gl_context_current(error)) << error;
  // The backend is used directly here, without the fixture, to see the error that create_renderer
  // would turn into an exit.
  GlBackend backend;
  ShaderDesc desc = renderer_shader_desc();
  desc.fragment_source = "#version 100\nvoid main() { gl_FragColor = nonsense; }\n";
  const ShaderResult result = backend.create_shader(desc);
  EXPECT_FALSE(result.shader);
  EXPECT_EQ(result.error.rfind("fragment stage: ", 0), 0u) << result.error;
  EXPECT_NE(result.error.find("nonsense"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace velmora
