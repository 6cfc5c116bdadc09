/*
 * Draws one frame of the display tree. draw clears the drawable and the letterboxed stage, sets a
 * projection from stage units, resets the mask state and descends from the root. draw_instance
 * combines each slot's matrix and colour transform with its parent's and then acts on the slot's
 * kind. Sprites and buttons push their child ids onto renderer.child_stack and hand that range to
 * draw_id_list. draw_id_list groups each clipping child with the siblings it masks and draws them
 * in stencil write, draw and erase passes. Every nested draw reads renderer.mask_level and
 * mask_mode, so each mask pass restores them.
 */
#include "draw/frame.h"

#include <vector>

#include "base/geometry.h"
#include "base/letterbox.h"
#include "draw/edit_text.h"
#include "render/draw_character.h"

namespace velmora {

namespace {

// A range of renderer.child_stack, read by index: drawing a child pushes its own children on
// the stack, which may move the stack's storage.
struct StackedIds {
  const std::vector<InstanceId>* stack = nullptr;
  size_t first = 0;
  size_t count = 0;
  size_t size() const { return count; }
  InstanceId operator[](size_t i) const { return (*stack)[first + i]; }
};

template <typename Ids>
void draw_id_list(Renderer& renderer, const DisplayList& list, const Movie& movie, const Ids& ids,
                  const Matrix& parent_matrix, const ColorTransform& parent_cxform, DrawMode mode);

void draw_graphic(Renderer& renderer, const Movie& movie, const Instance& slot, const Matrix& world,
                  const ColorTransform& cxform) {
  // A slot without a character draws nothing, and so does any kind other than shape, morph shape
  // or static text.
  if (!slot.character_id) return;
  const CharacterKind kind = character_kind(movie, *slot.character_id);
  if (kind == CharacterKind::Shape) {
    draw_character(renderer, movie, shape_key(*slot.character_id), world, cxform, std::nullopt);
  } else if (kind == CharacterKind::MorphShape) {
    // The slot's ratio is part of the key, so each ratio of a morph is looked up separately.
    draw_character(renderer, movie, morph_key(*slot.character_id, slot.ratio), world, cxform,
                   std::nullopt);
  } else if (const auto* text = find_character<StaticText>(movie, *slot.character_id)) {
    const Matrix text_matrix = concat_matrix(world, text->matrix);
    for_each_glyph(*text, [&](const GlyphEntry& entry) {
      const auto* font = find_character<Font>(movie, entry.font_id);
      if (!font) return;
      // Each glyph has its own font and height; k = height / em size, e.g. 20 / 1024, scales the
      // outline from font units.
      const float k = entry.height / font->em_size;
      const Matrix m = concat_matrix(
          text_matrix, concat_matrix(translation_matrix(entry.x, entry.y), scale_matrix(k, k)));
      draw_character(renderer, movie, glyph_key(entry.font_id, entry.glyph_index), m, cxform,
                     entry.color);
    });
  }
}

void draw_button(Renderer& renderer, const DisplayList& list, const Movie& movie,
                 const Instance& slot, const ButtonInstance& button, const Matrix& world,
                 const ColorTransform& cxform, DrawMode mode) {
  // A state outside up, over and down shows up.
  const uint8_t mask = slot.current_frame == 1 ? 2 : slot.current_frame == 2 ? 4 : 1;
  std::vector<InstanceId>& stack = renderer.child_stack;
  const size_t first = stack.size();
  for (const ButtonPart& part : button.parts) {
    if (part.states & mask) stack.push_back(part.id);
  }
  draw_id_list(renderer, list, movie, StackedIds{&stack, first, stack.size() - first}, world,
               cxform, mode);
  // Cutting the stack back to first restores exactly what the enclosing call indexes, after nested
  // draws have pushed and popped above it.
  stack.resize(first);
}

}  // namespace

ColorTransform concat_color_transform(const ColorTransform& parent, const ColorTransform& own) {
  const Rgba& pm = parent.mult;
  const Rgba& pa = parent.add;
  const Rgba& om = own.mult;
  const Rgba& oa = own.add;
  // The own transform applies first, c·om + oa, then the parent's, (c·om + oa)·pm + pa, which
  // expands to multiplier om·pm and offset pa + oa·pm. E.g. own mult 0.5 and add 0.1 under parent
  // mult 0.5 and add 0.2 give mult 0.25 and add 0.25.
  return ColorTransform{
      Rgba{om.r * pm.r, om.g * pm.g, om.b * pm.b, om.a * pm.a},
      Rgba{pa.r + oa.r * pm.r, pa.g + oa.g * pm.g, pa.b + oa.b * pm.b, pa.a + oa.a * pm.a}};
}

void draw(Renderer& renderer, const DisplayList& list, const Movie& movie, Quality quality,
          DrawableSize drawable) {
  const float sw = movie.stage_width;
  const float sh = movie.stage_height;
  // The viewport keeps the stage's aspect ratio inside the drawable.
  const Viewport viewport = letterbox_viewport(drawable.width, drawable.height, sw, sh);
  renderer.high_quality = quality == Quality::High;

  GfxBackend& gfx = *renderer.backend;
  const PipelineHandle clear = pipeline_for(renderer, StencilMode::Clear);
  gfx.begin_default_pass();
  // Every colour channel and stencil bit writable for the clears.
  gfx.apply_pipeline(clear);
  // The first clear runs before the viewport and scissor narrow the target, so it covers the whole
  // drawable in black. The second clear fills the stage area with the movie background.
  gfx.clear(Rgba{0, 0, 0, 1}, 0);
  gfx.apply_viewport(viewport.x, viewport.y, viewport.width, viewport.height);
  gfx.apply_scissor(viewport.x, viewport.y, viewport.width, viewport.height);
  gfx.clear(Rgba{movie.background.r, movie.background.g, movie.background.b, 1}, 0);

  // Maps stage x 0..sw to -1..1 and y 0..sh to 1..-1, so stage y grows downward; e.g. (sw, sh)
  // lands at (1, -1).
  set_projection(
      renderer, Matrix{2.0f / sw, 0, 0, -2.0f / sh, -1, 1},
      DrawableSize{static_cast<float>(viewport.width), static_cast<float>(viewport.height)});
  // Each frame starts with no mask active and in the plain drawing mode.
  renderer.mask_level = 0;
  renderer.mask_mode = MaskMode::Draw;
  draw_instance(renderer, list, movie, list.root, IDENTITY_MATRIX, IDENTITY_COLOR_TRANSFORM,
                DrawMode::Normal);

  gfx.end_pass();
  gfx.commit_frame();
}

void draw_instance(Renderer& renderer, const DisplayList& list, const Movie& movie, InstanceId id,
                   const Matrix& parent_matrix, const ColorTransform& parent_cxform,
                   DrawMode mode) {
  // Drawing never changes the slab, so the slot stays put for the whole call.
  const Instance* slot = occupied_slot(list.slots, id);
  // Vacant ids draw nothing. Invisible instances are skipped only in Normal mode, so a hidden clip
  // can still act as mask content.
  if (!slot || (mode == DrawMode::Normal && !slot->visible)) return;
  const Matrix world = concat_matrix(parent_matrix, slot->matrix);
  const ColorTransform cxform = concat_color_transform(parent_cxform, slot->color_transform);

  if (std::holds_alternative<SpriteInstance>(slot->kind)) {
    std::vector<InstanceId>& stack = renderer.child_stack;
    const size_t first = stack.size();
    // The sprite's children are appended past the caller's range. They are read by index through
    // StackedIds because deeper sprites push onto the same vector.
    append_child_indices(list.slots, id, stack);
    draw_id_list(renderer, list, movie, StackedIds{&stack, first, stack.size() - first}, world,
                 cxform, mode);
    stack.resize(first);
  } else if (std::holds_alternative<GraphicInstance>(slot->kind)) {
    draw_graphic(renderer, movie, *slot, world, cxform);
  } else if (const auto* text = std::get_if<EditTextInstance>(&slot->kind)) {
    if (!slot->character_id) return;
    const auto* definition = find_character<EditText>(movie, *slot->character_id);
    if (!definition) return;
    // Only the low byte of current_frame is compared, and a value of 1 there forces right
    // alignment.
    const bool right_align = (slot->current_frame & 0xFF) == 1;
    draw_edit_text(renderer, movie, *definition, text->current_text, right_align, world, cxform);
  } else if (const auto* button = std::get_if<ButtonInstance>(&slot->kind)) {
    draw_button(renderer, list, movie, *slot, *button, world, cxform, mode);
  }
}

namespace {

template <typename Ids>
void draw_id_list(Renderer& renderer, const DisplayList& list, const Movie& movie, const Ids& ids,
                  const Matrix& parent_matrix, const ColorTransform& parent_cxform, DrawMode mode) {
  // MaskContent draws every id, clip layers included, as plain mask geometry.
  if (mode == DrawMode::MaskContent) {
    // Inside a mask everything is mask content: nested clip depths and visibility ignored.
    for (size_t k = 0; k < ids.size(); ++k) {
      draw_instance(renderer, list, movie, ids[k], parent_matrix, parent_cxform,
                    DrawMode::MaskContent);
    }
    return;
  }
  size_t i = 0;
  while (i < ids.size()) {
    const InstanceId id = ids[i];
    const Instance* slot = occupied_slot(list.slots, id);
    ++i;
    if (!slot) continue;
    if (slot->clip_depth == 0) {
      draw_instance(renderer, list, movie, id, parent_matrix, parent_cxform, DrawMode::Normal);
      continue;
    }
    // A clip layer masks the following siblings whose depth is at most clip_depth − 16384. E.g.
    // clip_depth 16390 covers depths up to 6, so siblings at 3, 5 and 6 are masked and one at 7
    // ends the range.
    const int32_t last_depth = int32_t{slot->clip_depth} - 16384;
    const size_t first_maskee = i;
    while (i < ids.size()) {
      const Instance* maskee = occupied_slot(list.slots, ids[i]);
      // A vacant slot also ends the range, and the outer loop then skips it.
      if (!maskee || maskee->depth > last_depth) break;
      ++i;
    }
    // The stencil holds seven bits of level: a deeper mask could not keep its maskees inside
    // the enclosing masks, so it is left out with them.
    if (renderer.mask_level >= MAX_MASK_LEVEL) continue;

    // The mask is written into the stencil and the level rises, so maskees draw only inside it.
    // The same content is then drawn again in erase mode to remove the mask before later siblings
    // draw.
    renderer.mask_mode = MaskMode::Write;
    draw_instance(renderer, list, movie, id, parent_matrix, parent_cxform, DrawMode::MaskContent);
    renderer.mask_level += 1;
    renderer.mask_mode = MaskMode::Draw;
    for (size_t m = first_maskee; m < i; ++m) {
      // Maskees draw in Normal mode, so a clip layer among them nests a further mask at the next
      // level.
      draw_instance(renderer, list, movie, ids[m], parent_matrix, parent_cxform, DrawMode::Normal);
    }
    renderer.mask_mode = MaskMode::Erase;
    draw_instance(renderer, list, movie, id, parent_matrix, parent_cxform, DrawMode::MaskContent);
    // The level returns to its value before this mask; it was raised by one above, so it is at
    // least 1 here.
    renderer.mask_level = renderer.mask_level < 2 ? 0 : renderer.mask_level - 1;
    renderer.mask_mode = MaskMode::Draw;
  }
}

}  // namespace

void draw_children(Renderer& renderer, const DisplayList& list, const Movie& movie,
                   std::span<const InstanceId> ids, const Matrix& parent_matrix,
                   const ColorTransform& parent_cxform, DrawMode mode) {
  // For callers that hold a plain span of ids; the same grouping and mask passes apply to it.
  draw_id_list(renderer, list, movie, ids, parent_matrix, parent_cxform, mode);
}

}  // namespace velmora
