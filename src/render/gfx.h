#pragma once
// The rendering interface: the few GPU operations the renderer needs, as plain descriptors and
// small handles. GfxBackend is the seam between drawing code and OpenGL, so tests can swap in
// a fake; GlBackend realises it with OpenGL entry points from libepoxy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "swf/records.h"

namespace velmora {

// Handles are small copyable values; id 0 never names a live object.
struct ShaderHandle {
  uint32_t id = 0;
  bool operator==(const ShaderHandle&) const = default;
};
struct TextureHandle {
  uint32_t id = 0;
  bool operator==(const TextureHandle&) const = default;
};
struct PipelineHandle {
  uint32_t id = 0;
  bool operator==(const PipelineHandle&) const = default;
};
struct BufferHandle {
  uint32_t id = 0;
  bool operator==(const BufferHandle&) const = default;
};

enum class UniformType : uint8_t { Float4, Mat4 };

struct UniformDesc {
  std::string name;
  UniformType type = UniformType::Float4;
  uint32_t array_count = 1;
};

// Sources are GLSL ES 1.00 ("#version 100"); the backend adapts them to its context. The
// uniforms are listed in the order of the block that apply_uniforms uploads; attributes are
// bound to locations 0, 1, ... in list order; samplers to texture units 0, 1, ...
struct ShaderDesc {
  std::string vertex_source;
  std::string fragment_source;
  std::vector<UniformDesc> uniforms;
  std::vector<std::string> samplers;
  std::vector<std::string> attributes;
};

struct ShaderResult {
  std::optional<ShaderHandle> shader;
  std::string error;  // the compile or link log when shader is empty
};

enum class TextureFilter : uint8_t { Linear, Nearest };
enum class TextureWrap : uint8_t { Clamp, Repeat };

enum class BlendFactor : uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha };

// The equation is always add.
struct BlendState {
  bool enabled = false;
  BlendFactor src_rgb = BlendFactor::One;
  BlendFactor dst_rgb = BlendFactor::Zero;
  BlendFactor src_alpha = BlendFactor::One;
  BlendFactor dst_alpha = BlendFactor::Zero;
  bool operator==(const BlendState&) const = default;
};

enum class CompareFunc : uint8_t { Always, Equal };
enum class StencilOp : uint8_t { Keep, Zero, Replace, Invert, IncrementClamp, DecrementClamp };

// One state for front and back faces. The test compares (reference & read_mask) with
// (stored & read_mask); operations write only the bits of write_mask.
struct StencilState {
  bool enabled = false;
  CompareFunc compare = CompareFunc::Always;
  StencilOp fail_op = StencilOp::Keep;
  StencilOp depth_fail_op = StencilOp::Keep;
  StencilOp pass_op = StencilOp::Keep;
  uint8_t reference = 0;
  uint8_t read_mask = 0xFF;
  uint8_t write_mask = 0xFF;
  bool operator==(const StencilState&) const = default;
};

// One vertex buffer, advanced per vertex; float attributes at location 0 and, when
// second_components is not 0, at location 1.
struct VertexLayout {
  uint32_t stride = 8;
  uint32_t components = 2;
  uint32_t offset = 0;
  uint32_t second_components = 0;
  uint32_t second_offset = 0;
  bool operator==(const VertexLayout&) const = default;
};

// Triangles, no culling, no depth test or writes.
struct PipelineDesc {
  ShaderHandle shader;
  VertexLayout layout;
  BlendState blend;
  StencilState stencil;
  bool color_write = true;  // all four channels, or none
  bool operator==(const PipelineDesc&) const = default;
};

enum class BufferKind : uint8_t { Vertex, Index };

// Index buffers hold 32-bit indices.
struct Bindings {
  BufferHandle vertex_buffer;
  BufferHandle index_buffer;
  TextureHandle texture;  // texture unit 0
  bool operator==(const Bindings&) const = default;
};

struct DrawableSize {
  float width = 0;
  float height = 0;
};

class GfxBackend {
 public:
  virtual ~GfxBackend() = default;

  virtual ShaderResult create_shader(const ShaderDesc& desc) = 0;
  // RGBA8, rows top first, width * height * 4 bytes; clamped wrap and linear filter at first.
  virtual TextureHandle create_texture(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> rgba) = 0;
  // No mipmaps; the setting holds for later draws.
  virtual void set_texture_filter(TextureHandle texture, TextureFilter filter) = 0;
  // The same mode on both axes.
  virtual void set_texture_wrap(TextureHandle texture, TextureWrap wrap) = 0;
  virtual PipelineHandle create_pipeline(const PipelineDesc& desc) = 0;
  virtual void apply_pipeline(PipelineHandle pipeline) = 0;
  // Immutable once created.
  virtual BufferHandle create_buffer(BufferKind kind, std::span<const std::byte> data) = 0;
  virtual void apply_bindings(const Bindings& bindings) = 0;
  // The block of the applied pipeline's shader, its uniforms packed in declaration order.
  virtual void apply_uniforms(std::span<const std::byte> block) = 0;
  // Drawable pixels, origin at the bottom left.
  virtual void apply_viewport(int x, int y, int width, int height) = 0;
  virtual void apply_scissor(int x, int y, int width, int height) = 0;
  // Clears under the current colour and stencil write masks and the scissor; never depth.
  virtual void clear(std::optional<Rgba> color, std::optional<uint8_t> stencil) = 0;
  // Draws to the window from here on, viewport and scissor reset to the whole drawable.
  virtual void begin_default_pass() = 0;
  virtual void end_pass() = 0;
  virtual void commit_frame() = 0;
  // Indexed triangles: count indices from index first.
  virtual void draw(uint32_t first, uint32_t count, uint32_t instances) = 0;
  virtual DrawableSize drawable_size() = 0;
  // The largest width or height a texture may have; a backend without a limit keeps this.
  virtual uint32_t max_texture_size() { return UINT32_MAX; }
};

// How "#version 100" sources are rewritten for the context: kept as they are on OpenGL ES,
// GLSL 1.40 for desktop 3.1 and later, GLSL 1.20 for desktop 2.1.
enum class GlslDialect : uint8_t { Es100, Glsl140, Glsl120 };
enum class ShaderStage : uint8_t { Vertex, Fragment };

// The dialect of the current context.
GlslDialect detect_glsl_dialect();
std::string translate_shader_source(std::string_view source, ShaderStage stage,
                                    GlslDialect dialect);

// Needs a current OpenGL context for its whole life, and assumes nobody else changes the
// context's state in between (it skips calls that would set what is already set).
class GlBackend final : public GfxBackend {
 public:
  GlBackend();
  explicit GlBackend(GlslDialect dialect);
  ~GlBackend() override;
  GlBackend(const GlBackend&) = delete;
  GlBackend& operator=(const GlBackend&) = delete;

  // Where the default pass draws: framebuffer 0 with the current SDL window's drawable size
  // unless an offscreen framebuffer of a fixed size is set here.
  void set_default_framebuffer(uint32_t framebuffer, int width, int height);

  ShaderResult create_shader(const ShaderDesc& desc) override;
  TextureHandle create_texture(uint32_t width, uint32_t height,
                               std::span<const uint8_t> rgba) override;
  void set_texture_filter(TextureHandle texture, TextureFilter filter) override;
  void set_texture_wrap(TextureHandle texture, TextureWrap wrap) override;
  PipelineHandle create_pipeline(const PipelineDesc& desc) override;
  void apply_pipeline(PipelineHandle pipeline) override;
  BufferHandle create_buffer(BufferKind kind, std::span<const std::byte> data) override;
  void apply_bindings(const Bindings& bindings) override;
  void apply_uniforms(std::span<const std::byte> block) override;
  void apply_viewport(int x, int y, int width, int height) override;
  void apply_scissor(int x, int y, int width, int height) override;
  void clear(std::optional<Rgba> color, std::optional<uint8_t> stencil) override;
  void begin_default_pass() override;
  void end_pass() override;
  void commit_frame() override;
  void draw(uint32_t first, uint32_t count, uint32_t instances) override;
  DrawableSize drawable_size() override;
  uint32_t max_texture_size() override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace velmora
