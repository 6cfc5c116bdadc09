#pragma once
// The GPU side of the program: the two shaders, the white texture, the caches that only grow
// (pipelines, meshes, bitmap textures) and the drawing state of the current frame.
//
// Regions are drawn by stencil and cover: a stencil pass marks covered pixels in bit 7 of the
// stencil byte, a cover pass paints the marked pixels and clears the mark. Bits 0 to 6 hold
// the mask level, the number of enclosing masks that cover the pixel.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "display/instance_id.h"
#include "render/gfx.h"
#include "render/stroke.h"
#include "swf/records.h"
#include "swf/shape.h"

namespace velmora {

enum class MaskMode : uint8_t { Draw = 0, Write = 1, Erase = 2 };

enum class StencilMode : uint8_t {
  Fill = 0,       // toggles the mark at level L: even-odd fill
  Stroke = 1,     // sets the mark at level L: union of overlapping triangles
  Cover = 2,      // paints marked pixels at level L and clears their mark
  MaskPush = 3,   // raises marked pixels at level L to L + 1, keeping the mark
  MaskClean = 4,  // clears the mark at any level
  MaskPop = 5,    // lowers pixels at level L to L - 1
  Clear = 6,      // changes nothing; every colour channel and stencil bit writable for clears
};

inline constexpr uint8_t STENCIL_MARK_BIT = 0x80;
// The level fits in the seven low bits; the drawing code never nests masks deeper.
inline constexpr uint32_t MAX_MASK_LEVEL = 127;

inline constexpr size_t UNIFORM_BLOCK_SIZE = 208;

// How a pipeline reads its vertex buffer: fills, glyphs and their covers are Plain (two floats,
// the position in shape pixels); strokes and their covers are StrokeVertex.
enum class VertexFormat : uint8_t { Plain = 0, Stroke = 1 };

// The shader's uniforms in declaration order. Matrices are column-major mat4s.
struct UniformBlock {
  std::array<float, 16> mvp{};
  std::array<float, 16> paint{};
  std::array<float, 4> color{};
  std::array<float, 4> cx_mult{};
  std::array<float, 4> cx_add{};
  std::array<float, 4> params{};  // paint kind, spread, focal point, unused
  std::array<float, 4> device{};  // stroke_device_uniform of the viewport
};
static_assert(offsetof(UniformBlock, device) == 192);
static_assert(sizeof(UniformBlock) == UNIFORM_BLOCK_SIZE);

// (a, b, c, d, tx, ty) as the columns (a, b, 0, 0), (c, d, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1).
std::array<float, 16> mat4_from_matrix(const Matrix& m);

inline std::span<const std::byte> uniform_bytes(const UniformBlock& block) {
  return std::as_bytes(std::span<const UniformBlock, 1>(&block, 1));
}

// The key of the mesh cache: the ratio counts only for morph keys, the glyph index only for
// glyph keys.
enum class MeshKind : uint8_t { Shape, Morph, Glyph };

struct MeshKey {
  MeshKind kind = MeshKind::Shape;
  uint16_t character_id = 0;
  uint16_t ratio = 0;
  uint64_t glyph_index = 0;

  bool operator==(const MeshKey& o) const {
    if (kind != o.kind || character_id != o.character_id) return false;
    if (kind == MeshKind::Morph) return ratio == o.ratio;
    if (kind == MeshKind::Glyph) return glyph_index == o.glyph_index;
    return true;
  }
};

struct MeshKeyHash {
  size_t operator()(const MeshKey& key) const;
};

// Paints ready for drawing. Colours are straight alpha.
struct SolidPaint {
  Rgba color;
};

struct GradientPaint {
  TextureHandle ramp;  // 256x1 RGBA8
  Matrix matrix;       // shape pixels to gradient space
  GradientKind kind;
  SpreadMode spread = SpreadMode::Pad;
};

struct BitmapPaint {
  uint16_t bitmap_id = 0;
  Matrix matrix;  // shape pixels to texture coordinates 0..1
  bool repeating = false;
  bool smoothed = false;
};

using Paint = std::variant<SolidPaint, GradientPaint, BitmapPaint>;

struct MeshDraw {
  Paint paint;
  uint32_t fill_first = 0;
  uint32_t fill_count = 0;
  uint32_t cover_first = 0;
  uint32_t cover_count = 6;
  StencilMode stencil_mode = StencilMode::Fill;
};

// Stroke draws read stroke_vertex_buffer, the others vertex_buffer; each draw's indices count
// within its own buffer.
struct Mesh {
  BufferHandle vertex_buffer;         // Plain vertices
  BufferHandle stroke_vertex_buffer;  // StrokeVertex; none when the mesh has no stroke
  BufferHandle index_buffer;
  std::vector<MeshDraw> draws;
};

inline VertexFormat vertex_format(const MeshDraw& draw) {
  return draw.stencil_mode == StencilMode::Stroke ? VertexFormat::Stroke : VertexFormat::Plain;
}

struct PipelineKey {
  StencilMode mode = StencilMode::Fill;
  uint32_t mask_level = 0;
  VertexFormat format = VertexFormat::Plain;
  bool operator==(const PipelineKey&) const = default;
};

struct PipelineKeyHash {
  size_t operator()(const PipelineKey& key) const;
};

struct Renderer {
  TextureHandle white_texture;    // 1x1, texel 255, 255, 255, 255; bound for solid paints
  GfxBackend* backend = nullptr;  // the window shell's rendering context, not owned
  std::unordered_map<PipelineKey, PipelineHandle, PipelineKeyHash> pipelines;
  std::unordered_map<MeshKey, Mesh, MeshKeyHash> meshes;
  std::unordered_map<uint16_t, TextureHandle> bitmap_textures;
  ShaderHandle shader;         // Plain vertices
  ShaderHandle stroke_shader;  // StrokeVertex, widened on the device
  // Stage pixels to clip space, and the stroke_device_uniform of the viewport it maps onto;
  // both set by set_projection.
  Matrix projection = IDENTITY_MATRIX;
  std::array<float, 4> device = stroke_device_uniform(0, 0);
  uint32_t mask_level = 0;
  bool high_quality = false;
  MaskMode mask_mode = MaskMode::Draw;
  // The children of every instance being drawn, innermost last: kept from frame to frame so a
  // warm frame allocates nothing.
  std::vector<InstanceId> child_stack;
};

// Creates the shader and the white texture through backend, which must outlive the
// renderer. A shader the backend refuses ends the process with its log on standard error.
Renderer create_renderer(GfxBackend& backend);

// The pipeline of mode for vertices of format at the current mask level (at most
// MAX_MASK_LEVEL), created on first request and cached for the rest of the run.
PipelineHandle pipeline_for(Renderer& renderer, StencilMode mode,
                            VertexFormat format = VertexFormat::Plain);

// The projection from stage pixels to clip space and the viewport, in framebuffer pixels, that
// clip space covers: strokes are widened to a least width of that viewport's pixels.
void set_projection(Renderer& renderer, const Matrix& projection, DrawableSize viewport);

}  // namespace velmora
