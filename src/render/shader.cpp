#include "render/shader.h"

namespace velmora {

const std::string_view VERTEX_SHADER_SOURCE = R"(#version 100
attribute vec2 pos;
uniform mat4 mvp;
varying vec2 local;
void main() {
  local = pos;
  gl_Position = mvp * vec4(pos.x, pos.y, 0.0, 1.0);
}
)";

// params.x: paint kind (0 solid, 1 linear, 2 radial, 3 focal, 4 bitmap); params.y: spread
// (0 pad, 1 reflect, 2 repeat); params.z: focal point. Colours leave premultiplied.
const std::string_view FRAGMENT_SHADER_SOURCE = R"(#version 100
precision highp float;
uniform mat4 paint;
uniform vec4 color;
uniform vec4 cx_mult;
uniform vec4 cx_add;
uniform vec4 params;
uniform sampler2D tex;
varying vec2 local;
void main() {
  vec4 c = color;
  if (params.x > 0.5) {
    vec2 p = (paint * vec4(local.x, local.y, 0.0, 1.0)).xy;
    if (params.x > 3.5) {
      c = texture2D(tex, p);
      if (c.a > 0.0) {
        c.rgb = c.rgb / c.a;
      }
    } else {
      float t;
      if (params.x < 1.5) {
        t = (p.x + 1.0) * 0.5;
      } else if (params.x < 2.5) {
        t = length(p);
      } else {
        vec2 f = vec2(params.z, 0.0);
        vec2 d = p - f;
        float a = dot(d, d);
        float b = dot(f, d);
        float k = dot(f, f) - 1.0;
        t = 0.0;
        if (a > 0.0) {
          t = a / (-b + sqrt(max(b * b - a * k, 0.0)));
        }
      }
      if (params.y < 0.5) {
        t = clamp(t, 0.0, 1.0);
      } else if (params.y < 1.5) {
        t = mod(t, 2.0);
        if (t > 1.0) {
          t = 2.0 - t;
        }
      } else {
        t = t - floor(t);
      }
      c = texture2D(tex, vec2(t * (255.0 / 256.0) + 0.5 / 256.0, 0.5));
    }
  }
  c = clamp(c * cx_mult + cx_add, 0.0, 1.0);
  gl_FragColor = vec4(c.rgb * c.a, c.a);
}
)";

ShaderDesc renderer_shader_desc() {
  ShaderDesc desc;
  desc.vertex_source = std::string(VERTEX_SHADER_SOURCE);
  desc.fragment_source = std::string(FRAGMENT_SHADER_SOURCE);
  desc.uniforms = {
      {"mvp", UniformType::Mat4, 1},      {"paint", UniformType::Mat4, 1},
      {"color", UniformType::Float4, 1},  {"cx_mult", UniformType::Float4, 1},
      {"cx_add", UniformType::Float4, 1}, {"params", UniformType::Float4, 1},
  };
  desc.samplers = {"tex"};
  desc.attributes = {"pos"};
  return desc;
}

}  // namespace velmora
