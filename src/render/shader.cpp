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

// stroke: a StrokeVertex's direction (xy), half width (z) and role (w, see stroke.h). device:
// framebuffer pixels per clip unit (xy) and the least half width in framebuffer pixels (z).
// Offsets are worked out in framebuffer pixels, with m the transform's linear part in them,
// then added to the transformed centre.
// - A quad corner moves by m (half width x its normal). Its distance from the line is the part
//   of that across the transformed tangent t = m x tangent, |det| x half width / |t|; where
//   that is below the least half width, the corner moves on across t, never along it, so the
//   line keeps its transformed length.
// - A rim vertex moves by m (half width x its direction), or, where that stays inside the
//   circle of the least half width, to that circle at its own angle turned by the rotation of
//   m (its polar factor), so that a fan stays a fan under mirrors and keeps today's shape under
//   a uniform scale. Outside that circle, where the tangent of the transformed join there
//   passes nearer than the least half width, the vertex moves out along its normal until the
//   tangent lies that far: a quad widened across the line keeps the slant of its transformed
//   end, and the join so grown covers that end on both sides, at every squash, growing from
//   nothing as the squash crosses the point where widening starts.
// - The rim's least half width is the least half width grown by up to RIM_MARGIN of it, by
//   how uneven m is (1 - least stretch / most stretch), and the rim distances above use it.
//   Under an uneven squash a widened quad's end slants far along the line, and where the
//   pieces of a flattened curve turn, the join's chord between two quads' corners passes a
//   few hundredths of a pixel inside the band; without the margin a one-pixel band then
//   misses the pixel centres of a column. A uniform scale leaves the rim as it was. The margin
//   was found by measuring squashed, turned and mirrored arches.
// - A cover corner is its corner of the device box of the stroke's transformed centre box,
//   grown by the farthest any vertex moves: sqrt((most stretch x half width)^2 + rim least^2),
//   and one pixel more so that a mark on the edge of a triangle lies inside.
// An exactly singular transform moves nothing, so the stroke marks no pixel.
const std::string_view STROKE_VERTEX_SHADER_SOURCE = R"(#version 100
const float RIM_MARGIN = 0.15;
attribute vec2 pos;
attribute vec4 stroke;
uniform mat4 mvp;
uniform vec4 device;
varying vec2 local;
float cross2(vec2 a, vec2 b) {
  return a.x * b.y - a.y * b.x;
}
vec2 perp(vec2 v) {
  return vec2(-v.y, v.x);
}
void main() {
  mat2 m = mat2(mvp[0].xy * device.xy, mvp[1].xy * device.xy);
  float det = cross2(m[0], m[1]);
  float least = device.z;
  float hw = stroke.z;
  float role = stroke.w;
  local = pos;
  vec4 centre = mvp * vec4(pos.x, pos.y, 0.0, 1.0);
  float f = dot(m[0], m[0]) + dot(m[1], m[1]);
  float most = sqrt(0.5 * (f + sqrt(max(f * f - 4.0 * det * det, 0.0))));
  float rim_least = most > 0.0 ? least * (1.0 + RIM_MARGIN * (1.0 - abs(det) / (most * most)))
                               : least;
  if (role > 2.5) {
    vec2 hi = stroke.xy;
    vec2 p0 = (mvp * vec4(pos.x, pos.y, 0.0, 1.0)).xy;
    vec2 p1 = (mvp * vec4(hi.x, pos.y, 0.0, 1.0)).xy;
    vec2 p2 = (mvp * vec4(hi.x, hi.y, 0.0, 1.0)).xy;
    vec2 p3 = (mvp * vec4(pos.x, hi.y, 0.0, 1.0)).xy;
    vec2 lo_box = min(min(p0, p1), min(p2, p3));
    vec2 hi_box = max(max(p0, p1), max(p2, p3));
    float reach = sqrt(most * hw * most * hw + rim_least * rim_least) + 1.0;
    vec2 grow = vec2(reach) / device.xy;
    float corner = role - 3.0;
    vec2 c;
    c.x = (corner > 0.5 && corner < 2.5) ? hi_box.x + grow.x : lo_box.x - grow.x;
    c.y = corner > 1.5 ? hi_box.y + grow.y : lo_box.y - grow.y;
    gl_Position = vec4(c, 0.0, 1.0);
    return;
  }
  vec2 offset = vec2(0.0);
  if (det != 0.0 && role > 1.5) {
    offset = m * (stroke.xy * hw);
    if (length(offset) >= rim_least) {
      // g: the outward normal of the transformed join here (m's inverse transpose times the
      // rim direction, times det); h: how far the tangent there passes from the centre.
      vec2 g = mat2(vec2(m[1].y, -m[1].x), vec2(-m[0].y, m[0].x)) * stroke.xy;
      float lg = length(g);
      if (lg > 0.0) {
        float h = hw * abs(det) / lg;
        if (h < rim_least) {
          offset += g * (sign(det) * (rim_least - h) / lg);
        }
      }
    } else {
      vec2 c0 = det > 0.0 ? vec2(m[0].x + m[1].y, m[0].y - m[1].x)
                          : vec2(m[0].x - m[1].y, m[0].y + m[1].x);
      vec2 c1 = det > 0.0 ? perp(c0) : -perp(c0);
      mat2 rotation = mat2(c0, c1) / length(c0);
      offset = rotation * stroke.xy * rim_least;
    }
  } else if (det != 0.0 && role > 0.5) {
    vec2 n = stroke.xy;
    offset = m * (n * hw);
    vec2 t = m * perp(n);
    float len = length(t);
    float across = abs(det) * hw / len;
    if (across < least) {
      vec2 normal = perp(t) / len;
      if (cross2(t, m * n) < 0.0) {
        normal = -normal;
      }
      offset += normal * (least - across);
    }
  }
  gl_Position = centre + vec4(offset / device.xy, 0.0, 0.0);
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

namespace {

ShaderDesc shader_desc(std::string_view vertex_source) {
  ShaderDesc desc;
  desc.vertex_source = std::string(vertex_source);
  desc.fragment_source = std::string(FRAGMENT_SHADER_SOURCE);
  desc.uniforms = {
      {"mvp", UniformType::Mat4, 1},      {"paint", UniformType::Mat4, 1},
      {"color", UniformType::Float4, 1},  {"cx_mult", UniformType::Float4, 1},
      {"cx_add", UniformType::Float4, 1}, {"params", UniformType::Float4, 1},
      {"device", UniformType::Float4, 1},
  };
  desc.samplers = {"tex"};
  desc.attributes = {"pos"};
  return desc;
}

}  // namespace

ShaderDesc renderer_shader_desc() {
  return shader_desc(VERTEX_SHADER_SOURCE);
}

ShaderDesc stroke_shader_desc() {
  ShaderDesc desc = shader_desc(STROKE_VERTEX_SHADER_SOURCE);
  desc.attributes.push_back("stroke");
  return desc;
}

}  // namespace velmora
