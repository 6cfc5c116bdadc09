/*
 * Draws a shape, a morph shape at one ratio or a font glyph through the renderer's mesh cache. On
 * the first draw of a key the geometry is built from the movie and uploaded as vertex,
 * stroke-vertex and index buffers. Each command's fill style becomes a paint: a solid colour, a
 * new gradient ramp texture, or a bitmap texture that is shared by bitmap id in
 * renderer.bitmap_textures. Later draws reuse the cached Mesh. Only uniforms, bindings and
 * pipelines are set per pass, and how many passes run depends on the renderer's mask mode.
 */
#include "render/draw_character.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "base/saturate.h"
#include "render/mesh.h"

namespace velmora {

namespace {

// Unclamped, so a t outside 0..1 extrapolates; t 0 gives a and t 1 gives b.
float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

Point lerp(Point a, Point b, float t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

Rgba lerp(const Rgba& a, const Rgba& b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Interpolates entry by entry rather than by rotation and scale, so halfway between an a of 1 and
// an a of -1 is 0.
Matrix lerp(const Matrix& a, const Matrix& b, float t) {
  return {lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
          lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

// Blends only when both ends are the same kind of fill. Kind, spread, bitmap id, repeating and
// smoothed all come from the start style.
FillStyle morph_fill(const MorphFillStyle& style, float t) {
  if (const auto* s = std::get_if<SolidFill>(&style.start)) {
    if (const auto* e = std::get_if<SolidFill>(&style.end))
      return SolidFill{lerp(s->color, e->color, t)};
  }
  if (const auto* s = std::get_if<GradientFill>(&style.start)) {
    if (const auto* e = std::get_if<GradientFill>(&style.end)) {
      GradientFill out = *s;
      // Stops past the shorter list keep their start values: with 3 start stops and 2 end stops,
      // the third stop never moves.
      const size_t n = std::min(s->stops.size(), e->stops.size());
      for (size_t i = 0; i < n; ++i) {
        out.stops[i].ratio = lerp(s->stops[i].ratio, e->stops[i].ratio, t);
        out.stops[i].color = lerp(s->stops[i].color, e->stops[i].color, t);
      }
      out.matrix = lerp(s->matrix, e->matrix, t);
      return out;
    }
  }
  if (const auto* s = std::get_if<BitmapFill>(&style.start)) {
    if (const auto* e = std::get_if<BitmapFill>(&style.end)) {
      BitmapFill out = *s;
      out.matrix = lerp(s->matrix, e->matrix, t);
      return out;
    }
  }
  // Ends of different kinds keep the start style for every t, including t 1.
  return style.start;
}

// A line side of a pair with a curve becomes a curve with its control point midway.
CurveSegment as_curve(const Segment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) {
    return CurveSegment{line->from, lerp(line->from, line->to, 0.5f), line->to};
  }
  return std::get<CurveSegment>(segment);
}

// Two lines stay a line; any other pair is raised to curves. A line from (0,0) to (10,0) paired
// with a curve whose control is (5,10) gets control (5,5) at t 0.5.
Segment morph_segment(const Segment& start, const Segment& end, float t) {
  const auto* a = std::get_if<LineSegment>(&start);
  const auto* b = std::get_if<LineSegment>(&end);
  if (a && b) return LineSegment{lerp(a->from, b->from, t), lerp(a->to, b->to, t)};
  const CurveSegment s = as_curve(start);
  const CurveSegment e = as_curve(end);
  return CurveSegment{lerp(s.from, e.from, t), lerp(s.control, e.control, t), lerp(s.to, e.to, t)};
}

std::array<float, 4> rgba_array(const Rgba& c) {
  return {c.r, c.g, c.b, c.a};
}

// A bitmap that cannot become a texture paints like a missing one.
bool usable_bitmap(const Bitmap& bitmap, uint32_t max_texture_size) {
  if (bitmap.width == 0 || bitmap.height == 0) return false;
  if (bitmap.width > max_texture_size || bitmap.height > max_texture_size) return false;
  // The product is taken in size_t so large sizes do not wrap; a 2 by 3 bitmap needs exactly 24
  // bytes.
  return bitmap.rgba.size() == size_t{bitmap.width} * bitmap.height * 4;
}

// Nothing means the command is dropped from the mesh. A gradient gets its own ramp texture each
// time it is called, while a bitmap texture is made once per id.
std::optional<Paint> make_paint(Renderer& renderer, const Movie& movie, const FillStyle& style) {
  GfxBackend& gfx = *renderer.backend;
  if (const auto* solid = std::get_if<SolidFill>(&style)) return SolidPaint{solid->color};
  if (const auto* gradient = std::get_if<GradientFill>(&style)) {
    const auto ramp = build_gradient_ramp(gradient->stops);
    const TextureHandle texture = gfx.create_texture(GRADIENT_RAMP_WIDTH, 1, ramp);
    gfx.set_texture_filter(texture, TextureFilter::Linear);
    return GradientPaint{texture, invert_matrix(gradient->matrix), gradient->kind,
                         gradient->spread};
  }
  const auto& fill = std::get<BitmapFill>(style);
  const auto* bitmap = find_character<Bitmap>(movie, fill.bitmap_id);
  if (!bitmap || !usable_bitmap(*bitmap, gfx.max_texture_size())) return std::nullopt;
  // The first mesh that uses a bitmap id uploads it, and every later mesh reuses that texture.
  if (!renderer.bitmap_textures.contains(fill.bitmap_id)) {
    renderer.bitmap_textures.emplace(
        fill.bitmap_id, gfx.create_texture(bitmap->width, bitmap->height, bitmap->rgba));
  }
  // Bitmap pixels to texture coordinates 0..1.
  const Matrix to_unit = scale_matrix(1.0f / static_cast<float>(bitmap->width),
                                      1.0f / static_cast<float>(bitmap->height));
  // The inverted fill matrix takes shape coordinates into bitmap pixels, and to_unit divides by
  // the size, so on a 200 pixel wide bitmap pixel 100 becomes 0.5.
  return BitmapPaint{fill.bitmap_id, concat_matrix(to_unit, invert_matrix(fill.matrix)),
                     fill.repeating, fill.smoothed};
}

// Nothing for a missing or wrong character or an empty glyph index.
std::optional<MeshBuilder> build_geometry(const Movie& movie, const MeshKey& key) {
  switch (key.kind) {
    case MeshKind::Glyph: {
      const auto* font = find_character<Font>(movie, key.character_id);
      // A glyph index at or past the font's glyph count draws nothing.
      if (!font || key.glyph_index >= font->glyphs.size()) return std::nullopt;
      return build_glyph_mesh(font->glyphs[key.glyph_index].segments);
    }
    case MeshKind::Morph: {
      const auto* morph = find_character<MorphShape>(movie, key.character_id);
      if (!morph) return std::nullopt;
      // The key's ratio of 0..65535 becomes t in 0..1, so 32768 gives about 0.5.
      const float t = static_cast<float>(key.ratio) / MORPH_RATIO_SCALE;
      const PathGroup group = group_paths(morph_at_ratio(*morph, t));
      // A morph has one style group, passed as a span of length one.
      return build_mesh(std::span(&group, 1));
    }
    case MeshKind::Shape: {
      const auto* shape = find_character<Shape>(movie, key.character_id);
      if (!shape) return std::nullopt;
      return build_mesh(shape->groups);
    }
  }
  // Reached only for a kind value outside the enumerators.
  return std::nullopt;
}

Mesh make_mesh(Renderer& renderer, const Movie& movie, const MeshKey& key) {
  Mesh mesh;
  std::optional<MeshBuilder> builder = build_geometry(movie, key);
  // An empty mesh is kept too, so a key that can never draw is not rebuilt every frame.
  if (!builder || builder->indices.empty()) return mesh;
  GfxBackend& gfx = *renderer.backend;
  // A buffer is made only for a non-empty vertex list, so a mesh with strokes only has no fill
  // vertex buffer.
  if (!builder->vertices.empty()) {
    mesh.vertex_buffer =
        gfx.create_buffer(BufferKind::Vertex, std::as_bytes(std::span(builder->vertices)));
  }
  if (!builder->stroke_vertices.empty()) {
    mesh.stroke_vertex_buffer =
        gfx.create_buffer(BufferKind::Vertex, std::as_bytes(std::span(builder->stroke_vertices)));
  }
  mesh.index_buffer =
      gfx.create_buffer(BufferKind::Index, std::as_bytes(std::span(builder->indices)));
  // Commands whose paint cannot be made are skipped, so their index ranges are never drawn. A mesh
  // left with no draws is a no-op in draw_mesh.
  for (const MeshCommand& command : builder->commands) {
    std::optional<Paint> paint = make_paint(renderer, movie, command.style);
    if (!paint) continue;
    mesh.draws.push_back(MeshDraw{std::move(*paint), command.fill_first, command.fill_count,
                                  command.cover_first, command.cover_count, command.stencil_mode});
  }
  return mesh;
}

// The defaults of white texture, white colour, identity matrix and zero params are exactly what a
// solid paint uses.
struct PaintState {
  TextureHandle texture;
  Rgba color{1, 1, 1, 1};
  Matrix paint = IDENTITY_MATRIX;
  std::array<float, 4> params{0, 0, 0, 0};
};

// params[0] holds the paint kind: 0 solid, 1 linear, 2 radial, 3 focal, 4 bitmap. params[1] holds
// the spread: 0 pad, 2 repeat, 1 any other mode. params[2] holds the focal point.
PaintState paint_state(Renderer& renderer, const Paint& paint,
                       const OverrideColor& override_color) {
  PaintState state;
  state.texture = renderer.white_texture;
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) {
    // The override replaces only solid colours; gradient and bitmap paints ignore it.
    state.color = override_color ? *override_color : solid->color;
    return state;
  }
  if (const auto* gradient = std::get_if<GradientPaint>(&paint)) {
    state.texture = gradient->ramp;
    state.paint = gradient->matrix;
    float kind = 3;
    float focal = 0;
    if (std::holds_alternative<LinearGradient>(gradient->kind)) kind = 1;
    if (std::holds_alternative<RadialGradient>(gradient->kind)) kind = 2;
    if (const auto* f = std::get_if<FocalGradient>(&gradient->kind)) focal = f->focal;
    float spread = 1;
    if (gradient->spread == SpreadMode::Pad) spread = 0;
    if (gradient->spread == SpreadMode::Repeat) spread = 2;
    state.params = {kind, spread, focal, 0};
    return state;
  }
  const auto& bitmap = std::get<BitmapPaint>(paint);
  // Without a cached texture the draw keeps the white texture.
  if (const auto it = renderer.bitmap_textures.find(bitmap.bitmap_id);
      it != renderer.bitmap_textures.end()) {
    state.texture = it->second;
    // Meshes sharing one bitmap may differ in these, so they are set for every draw.
    GfxBackend& gfx = *renderer.backend;
    gfx.set_texture_wrap(state.texture,
                         bitmap.repeating ? TextureWrap::Repeat : TextureWrap::Clamp);
    gfx.set_texture_filter(state.texture, renderer.high_quality && bitmap.smoothed
                                              ? TextureFilter::Linear
                                              : TextureFilter::Nearest);
  }
  state.paint = bitmap.matrix;
  state.params = {4, 0, 0, 0};
  return state;
}

// Pipeline, bindings, uniforms, then one instance of count indices starting at first.
void pass(Renderer& renderer, StencilMode mode, VertexFormat format, const Bindings& bindings,
          const UniformBlock& block, uint32_t first, uint32_t count) {
  GfxBackend& gfx = *renderer.backend;
  gfx.apply_pipeline(pipeline_for(renderer, mode, format));
  gfx.apply_bindings(bindings);
  gfx.apply_uniforms(uniform_bytes(block));
  gfx.draw(first, count, 1);
}

// One uniform block serves all draws of the mesh. The transform and colour transform are set once,
// and only the paint fields change per draw.
void draw_mesh(Renderer& renderer, const Mesh& mesh, const Matrix& matrix,
               const ColorTransform& cxform, const OverrideColor& override_color) {
  if (mesh.draws.empty()) return;
  UniformBlock block;
  block.mvp = mat4_from_matrix(concat_matrix(renderer.projection, matrix));
  block.device = renderer.device;
  block.cx_mult = rgba_array(cxform.mult);
  block.cx_add = rgba_array(cxform.add);
  for (const MeshDraw& draw : mesh.draws) {
    const PaintState state = paint_state(renderer, draw.paint, override_color);
    block.paint = mat4_from_matrix(state.paint);
    block.color = rgba_array(state.color);
    block.params = state.params;
    // A stroke's triangles and its cover both read the stroke vertices.
    const VertexFormat format = vertex_format(draw);
    const BufferHandle vertices =
        format == VertexFormat::Stroke ? mesh.stroke_vertex_buffer : mesh.vertex_buffer;
    const Bindings bindings{vertices, mesh.index_buffer, state.texture};
    const auto run = [&](StencilMode mode, uint32_t first, uint32_t count) {
      pass(renderer, mode, format, bindings, block, first, count);
    };
    // Draw fills the stencil then covers. Write fills, then runs MaskPush and MaskClean over the
    // cover range. Erase runs only MaskPop over the cover range and skips the fill triangles.
    switch (renderer.mask_mode) {
      case MaskMode::Draw:
        run(draw.stencil_mode, draw.fill_first, draw.fill_count);
        run(StencilMode::Cover, draw.cover_first, draw.cover_count);
        break;
      case MaskMode::Write:
        run(draw.stencil_mode, draw.fill_first, draw.fill_count);
        run(StencilMode::MaskPush, draw.cover_first, draw.cover_count);
        run(StencilMode::MaskClean, draw.cover_first, draw.cover_count);
        break;
      case MaskMode::Erase:
        run(StencilMode::MaskPop, draw.cover_first, draw.cover_count);
        break;
    }
  }
}

}  // namespace

// Style lists are blended one for one. Edges are paired by index and take their fill and line
// indices from the start edge.
StyleGroup morph_at_ratio(const MorphShape& morph, float t) {
  StyleGroup group;
  group.fill_styles.reserve(morph.fill_styles.size());
  for (const MorphFillStyle& style : morph.fill_styles) {
    group.fill_styles.push_back(morph_fill(style, t));
  }
  group.line_styles.reserve(morph.line_styles.size());
  for (const MorphLineStyle& style : morph.line_styles) {
    group.line_styles.push_back(LineStyle{lerp(style.start_color, style.end_color, t),
                                          lerp(style.start_width, style.end_width, t)});
  }
  // Extra edges of the longer list are dropped: 10 start edges and 8 end edges give 8.
  const size_t n = std::min(morph.start_edges.size(), morph.end_edges.size());
  group.edges.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Edge& start = morph.start_edges[i];
    group.edges.push_back(Edge{morph_segment(start.segment, morph.end_edges[i].segment, t),
                               start.fill0, start.fill1, start.line});
  }
  return group;
}

// Each texel i samples t = i / 255 against the stops, assuming they are in ascending ratio order.
// Before the first stop a texel takes the first stop's colour, past the last it takes the last
// stop's colour, and in between it blends the two stops around it. With no stops every texel is
// transparent black.
std::array<uint8_t, GRADIENT_RAMP_WIDTH * 4> build_gradient_ramp(
    std::span<const GradientStop> stops) {
  std::array<uint8_t, GRADIENT_RAMP_WIDTH * 4> texels{};
  // Clamps to 0..1 before rounding, so 0.5 becomes 128 and 1.2 becomes 255.
  const auto to_byte = [](float v) -> uint8_t {
    if (v > 1.0f) return 255;
    return saturate_cast<uint8_t>(std::round(std::max(v, 0.0f) * 255.0f));
  };
  for (size_t i = 0; i < GRADIENT_RAMP_WIDTH; ++i) {
    const float t = static_cast<float>(i) / 255.0f;
    Rgba color{0, 0, 0, 0};
    // Finds the first stop at or past t; the stop before it is the lower neighbour.
    const auto next = std::find_if(stops.begin(), stops.end(),
                                   [t](const GradientStop& s) { return s.ratio >= t; });
    if (next == stops.end()) {
      if (!stops.empty()) color = stops.back().color;
    } else if (next == stops.begin()) {
      color = next->color;
    } else {
      const GradientStop& prev = *(next - 1);
      // Stops with equal ratios give f 0 instead of dividing by zero. With stops at 0.2 and 0.6, t
      // 0.4 gives f 0.5.
      const float f =
          next->ratio > prev.ratio ? (t - prev.ratio) / (next->ratio - prev.ratio) : 0.0f;
      color = lerp(prev.color, next->color, f);
    }
    texels[i * 4 + 0] = to_byte(color.r);
    texels[i * 4 + 1] = to_byte(color.g);
    texels[i * 4 + 2] = to_byte(color.b);
    texels[i * 4 + 3] = to_byte(color.a);
  }
  return texels;
}

// An empty mesh is stored as well, so a key that can never draw is looked up, not rebuilt, on
// later frames.
void draw_character(Renderer& renderer, const Movie& movie, const MeshKey& key,
                    const Matrix& matrix, const ColorTransform& cxform,
                    const OverrideColor& override_color) {
  auto it = renderer.meshes.find(key);
  if (it == renderer.meshes.end()) {
    // emplace is reached only on a cache miss, so geometry is built and uploaded once per key.
    it = renderer.meshes.emplace(key, make_mesh(renderer, movie, key)).first;
  }
  draw_mesh(renderer, it->second, matrix, cxform, override_color);
}

}  // namespace velmora
