/*
 * Turns a per-mode stencil table into cached pipelines, one per stencil mode, mask level and
 * vertex format, and supplies hashes for mesh and pipeline keys. create_renderer must run first:
 * pipeline_for reaches the backend and both shaders through the Renderer it fills. set_projection
 * keeps the projection and the stroke shader's device uniform for the current viewport.
 */
#include "render/renderer.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "render/shader.h"

namespace velmora {

namespace {

// Fill keeps only pixels whose low seven bits equal the mask level and inverts the top bit, an
// even-odd count; Stroke sets that bit however often strokes overlap; Cover passes only where
// level and bit both match, writes colour and clears the bit, leaving the stencil as before; Clear
// always passes and keeps the stencil.
struct StencilRow {
  CompareFunc compare;
  bool reference_has_level;
  bool reference_has_mark;
  uint8_t read_mask;
  uint8_t write_mask;
  StencilOp pass_op;
  bool color_write;
};

// Indexed by StencilMode.
constexpr StencilRow STENCIL_TABLE[7] = {
    {CompareFunc::Equal, true, false, 0x7F, 0x80, StencilOp::Invert, false},          // Fill
    {CompareFunc::Equal, true, true, 0x7F, 0x80, StencilOp::Replace, false},          // Stroke
    {CompareFunc::Equal, true, true, 0xFF, 0x80, StencilOp::Zero, true},              // Cover
    {CompareFunc::Equal, true, true, 0xFF, 0x7F, StencilOp::IncrementClamp, false},   // MaskPush
    {CompareFunc::Equal, false, true, 0x80, 0x80, StencilOp::Zero, false},            // MaskClean
    {CompareFunc::Equal, true, false, 0x7F, 0x7F, StencilOp::DecrementClamp, false},  // MaskPop
    {CompareFunc::Always, false, false, 0xFF, 0xFF, StencilOp::Keep, true},           // Clear
};

VertexLayout vertex_layout(VertexFormat format) {
  // Plain vertices are one two-float position per Point; the stride equals the struct size, so the
  // builder's vectors upload as they are.
  if (format == VertexFormat::Plain)
    return VertexLayout{static_cast<uint32_t>(sizeof(Point)), 2, 0};
  // pos, then direction, half_width and role as one four-float attribute.
  return VertexLayout{static_cast<uint32_t>(sizeof(StrokeVertex)), 2,
                      static_cast<uint32_t>(offsetof(StrokeVertex, pos)), 4,
                      static_cast<uint32_t>(offsetof(StrokeVertex, direction))};
}

PipelineDesc stencil_pipeline_desc(const Renderer& renderer, StencilMode mode,
                                   VertexFormat format) {
  const StencilRow& row = STENCIL_TABLE[static_cast<size_t>(mode)];
  const uint32_t level = renderer.mask_level;
  PipelineDesc desc;
  desc.shader = format == VertexFormat::Stroke ? renderer.stroke_shader : renderer.shader;
  desc.layout = vertex_layout(format);
  // Source-over for premultiplied colour.
  desc.blend = BlendState{true, BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendFactor::One,
                          BlendFactor::OneMinusSrcAlpha};
  uint8_t reference = 0;
  // The level fills the low seven bits and the mark bit the eighth, so at mask level 3 a Cover
  // pass compares all eight bits against 3 with the mark set.
  if (row.reference_has_level) reference |= static_cast<uint8_t>(level & 0x7F);
  if (row.reference_has_mark) reference |= STENCIL_MARK_BIT;
  // Stencil-fail and depth-fail keep the buffer, so only pixels passing the test change.
  desc.stencil = StencilState{true,        row.compare, StencilOp::Keep, StencilOp::Keep,
                              row.pass_op, reference,   row.read_mask,   row.write_mask};
  desc.color_write = row.color_write;
  return desc;
}

}  // namespace

std::array<float, 16> mat4_from_matrix(const Matrix& m) {
  // Column-major 4x4 matrix: a, b and c, d form the first two columns, tx, ty the translation
  // column, and z passes through unchanged.
  return {m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, m.tx, m.ty, 0, 1};
}

size_t MeshKeyHash::operator()(const MeshKey& key) const {
  // Only the parts that take part in equality may enter the hash.
  uint64_t part = 0;
  if (key.kind == MeshKind::Morph) part = key.ratio;
  if (key.kind == MeshKind::Glyph) part = key.glyph_index;
  // The odd 64-bit multiplier spreads kind and character id across the word before the
  // kind-specific part is mixed in.
  const uint64_t head = (uint64_t{static_cast<uint8_t>(key.kind)} << 16) | key.character_id;
  return std::hash<uint64_t>{}(head * 0x9E3779B97F4A7C15ull ^ part);
}

size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
  // Mode fills the low byte, format the next and the mask level starts at bit 16.
  return std::hash<uint64_t>{}((uint64_t{key.mask_level} << 16) |
                               (uint64_t{static_cast<uint8_t>(key.format)} << 8) |
                               static_cast<uint8_t>(key.mode));
}

namespace {

// A shader the backend refuses ends the process: nothing can be drawn without it, and there is
// no other shader to fall back to.
ShaderHandle create_or_exit(GfxBackend& backend, const ShaderDesc& desc) {
  ShaderResult shader = backend.create_shader(desc);
  if (!shader.shader) {
    std::fprintf(stderr, "shader: %s\n", shader.error.c_str());
    std::exit(EXIT_FAILURE);
  }
  return *shader.shader;
}

}  // namespace

Renderer create_renderer(GfxBackend& backend) {
  Renderer renderer;
  renderer.backend = &backend;
  // Each shader is created once here and shared by every pipeline built for this renderer.
  renderer.shader = create_or_exit(backend, renderer_shader_desc());
  renderer.stroke_shader = create_or_exit(backend, stroke_shader_desc());
  const uint8_t white[4] = {255, 255, 255, 255};
  // A 1x1 opaque white texture.
  renderer.white_texture = backend.create_texture(1, 1, white);
  return renderer;
}

// The current mask_level is part of the key, so each level gets its own pipeline; pipelines are
// kept for the renderer's lifetime and never removed here.
PipelineHandle pipeline_for(Renderer& renderer, StencilMode mode, VertexFormat format) {
  const PipelineKey key{mode, renderer.mask_level, format};
  if (auto it = renderer.pipelines.find(key); it != renderer.pipelines.end()) return it->second;
  const PipelineHandle pipeline =
      renderer.backend->create_pipeline(stencil_pipeline_desc(renderer, mode, format));
  renderer.pipelines.emplace(key, pipeline);
  return pipeline;
}

void set_projection(Renderer& renderer, const Matrix& projection, DrawableSize viewport) {
  renderer.projection = projection;
  // Stroke vertices are widened in the shader, which needs the viewport size in this uniform; it
  // is refreshed along with the projection.
  renderer.device = stroke_device_uniform(viewport.width, viewport.height);
}

}  // namespace velmora
