/*
 * Stands in for the GPU backend in tests. Each create call stores its description or pixels and
 * returns a handle, apply_pipeline records the pipelines used, draw counts calls, and the other
 * state calls do nothing. Tests set shader_error or drawable beforehand to steer results and read
 * the public vectors and counters afterwards.
 */
#pragma once
// A rendering context without a GPU: hands out handles and records what it was asked to make.
#include <string>
#include <vector>

#include "render/gfx.h"

namespace velmora::test {

struct FakeBackend final : GfxBackend {
  std::string shader_error;  // when set, create_shader fails with it
  std::vector<ShaderDesc> shaders;
  std::vector<std::vector<uint8_t>> textures;
  std::vector<PipelineDesc> pipelines;
  std::vector<PipelineHandle> applied_pipelines;
  uint32_t buffers = 0;
  uint32_t draws = 0;
  DrawableSize drawable{};  // what drawable_size reports

  ShaderResult create_shader(const ShaderDesc& desc) override {
    if (!shader_error.empty()) return {std::nullopt, shader_error};
    shaders.push_back(desc);
    // A handle is the vector's size after the push, so handles start at 1 and the n-th shader gets
    // n. A failing call records nothing.
    return {ShaderHandle{static_cast<uint32_t>(shaders.size())}, {}};
  }
  TextureHandle create_texture(uint32_t, uint32_t, std::span<const uint8_t> rgba) override {
    textures.emplace_back(rgba.begin(), rgba.end());
    return TextureHandle{static_cast<uint32_t>(textures.size())};
  }
  void set_texture_filter(TextureHandle, TextureFilter) override {}
  void set_texture_wrap(TextureHandle, TextureWrap) override {}
  PipelineHandle create_pipeline(const PipelineDesc& desc) override {
    pipelines.push_back(desc);
    return PipelineHandle{static_cast<uint32_t>(pipelines.size())};
  }
  void apply_pipeline(PipelineHandle pipeline) override { applied_pipelines.push_back(pipeline); }
  BufferHandle create_buffer(BufferKind, std::span<const std::byte>) override {
    // Buffers keep no data, only a count; the pre-increment makes the first handle 1.
    return BufferHandle{++buffers};
  }
  void apply_bindings(const Bindings&) override {}
  void apply_uniforms(std::span<const std::byte>) override {}
  void apply_viewport(int, int, int, int) override {}
  void apply_scissor(int, int, int, int) override {}
  void clear(std::optional<Rgba>, std::optional<uint8_t>) override {}
  void begin_default_pass() override {}
  void end_pass() override {}
  void commit_frame() override {}
  void draw(uint32_t, uint32_t, uint32_t) override { ++draws; }
  DrawableSize drawable_size() override { return drawable; }
};

}  // namespace velmora::test
