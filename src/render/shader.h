#pragma once
// The renderer's two shaders, GLSL ES 1.00 text and declarations: one for plain vertices
// (fills, glyphs, their covers) and one that widens stroke vertices on the device. They share
// the fragment stage and the uniform block.
#include <string_view>

#include "render/gfx.h"

namespace velmora {

extern const std::string_view VERTEX_SHADER_SOURCE;
extern const std::string_view STROKE_VERTEX_SHADER_SOURCE;
extern const std::string_view FRAGMENT_SHADER_SOURCE;

// The uniforms mvp, paint, color, cx_mult, cx_add, params, device (the order of UniformBlock)
// and the sampler tex. The plain shader's one attribute is pos (a Point); the stroke shader
// reads pos and stroke (a StrokeVertex).
ShaderDesc renderer_shader_desc();
ShaderDesc stroke_shader_desc();

}  // namespace velmora
