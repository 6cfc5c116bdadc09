#include "render/shader.h"

namespace velmora {

// stroke: a MeshVertex's direction (xy), half width (z) and cover flag (w). device: framebuffer
// pixels per clip unit (xy) and the least half width in framebuffer pixels (z). A stroke corner
// moves out from its centre by its half width, or by as much as puts it the least half width
// away from the line after the transform. That distance is measured across the transformed
// line, whose direction is the corner's own direction turned a quarter (the line's tangent
// for a quad corner, the fan's rim tangent for a round join): per unit of offset it is
// |det| / |m x tangent|, which is the offset's own stretch under a uniform scale and stays
// right under skew and uneven scale. A cover corner moves out by what the least stretch in any
// direction asks for (the smaller singular value), which no stroke corner's offset exceeds.
const std::string_view VERTEX_SHADER_SOURCE = R"(#version 100
attribute vec2 pos;
attribute vec4 stroke;
uniform mat4 mvp;
uniform vec4 device;
varying vec2 local;
void main() {
  mat2 m = mat2(mvp[0].xy * device.xy, mvp[1].xy * device.xy);
  float det = abs(m[0][0] * m[1][1] - m[0][1] * m[1][0]);
  float across = 0.0;
  if (stroke.w > 0.5) {
    float f = dot(m[0], m[0]) + dot(m[1], m[1]);
    float most = sqrt(0.5 * (f + sqrt(max(f * f - 4.0 * det * det, 0.0))));
    if (most > 0.0) {
      across = det / most;
    }
  } else {
    float along = length(m * vec2(-stroke.y, stroke.x));
    if (along > 0.0) {
      across = det / along;
    }
  }
  float k = stroke.z;
  if (across > 0.0) {
    k = max(k, device.z / across);
  }
  vec2 p = pos + stroke.xy * k;
  local = p;
  gl_Position = mvp * vec4(p.x, p.y, 0.0, 1.0);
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
      {"device", UniformType::Float4, 1},
  };
  desc.samplers = {"tex"};
  desc.attributes = {"pos", "stroke"};
  return desc;
}

}  // namespace velmora
