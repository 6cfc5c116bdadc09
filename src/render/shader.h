#pragma once
// The one shader of the renderer: GLSL ES 1.00 text for both stages and its declaration.
#include <string_view>

#include "render/gfx.h"

namespace velmora {

extern const std::string_view VERTEX_SHADER_SOURCE;
extern const std::string_view FRAGMENT_SHADER_SOURCE;

// Both sources with the uniforms mvp, paint, color, cx_mult, cx_add, params, device (the order
// of UniformBlock), the sampler tex and the attributes pos and stroke (a MeshVertex).
ShaderDesc renderer_shader_desc();

}  // namespace velmora
