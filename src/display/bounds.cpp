/*
 * Computes bounding boxes. character_bounds tries the id as each drawable kind in turn.
 * instance_bounds walks an instance's subtree, composing m with each child's matrix and uniting
 * the results. Sprites and buttons have no area of their own, only what their children give. Other
 * instances map their character's box through m. Missing slots give EMPTY_RECT, which leaves a
 * union unchanged.
 */
#include "display/bounds.h"

#include "base/geometry.h"

namespace velmora {

Rect character_bounds(const Movie& movie, uint16_t character_id) {
  if (const auto* shape = find_character<Shape>(movie, character_id)) return shape->bounds;
  if (const auto* morph = find_character<MorphShape>(movie, character_id)) {
    // Whatever the ratio: the union of both ends covers every tween.
    return union_rect(morph->start_bounds, morph->end_bounds);
  }
  if (const auto* text = find_character<StaticText>(movie, character_id)) {
    // Static text's bounds are first mapped through the text's own matrix into character space.
    return transform_rect(text->matrix, text->bounds);
  }
  if (const auto* edit = find_character<EditText>(movie, character_id)) return edit->bounds;
  return EMPTY_RECT;
}

Rect instance_bounds(const DisplayList& list, InstanceId id, const Matrix& m) {
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr) return EMPTY_RECT;
  Rect bounds = EMPTY_RECT;
  if (std::holds_alternative<SpriteInstance>(slot->kind)) {
    for (InstanceId child : child_indices(list.slots, id)) {
      const Instance* child_slot = occupied_slot(list.slots, child);
      if (child_slot == nullptr) continue;
      bounds =
          union_rect(bounds, instance_bounds(list, child, concat_matrix(m, child_slot->matrix)));
    }
    return bounds;
  }
  if (const auto* button = std::get_if<ButtonInstance>(&slot->kind)) {
    for (const ButtonPart& part : button->parts) {
      const Instance* part_slot = occupied_slot(list.slots, part.id);
      // Bit 0x1 of a part's states marks the up state; other parts and freed slots are skipped.
      if ((part.states & 0x1) == 0 || part_slot == nullptr) continue;
      bounds =
          union_rect(bounds, instance_bounds(list, part.id, concat_matrix(m, part_slot->matrix)));
    }
    return bounds;
  }
  // A non-container instance without a character has no area.
  if (!slot->character_id) return EMPTY_RECT;
  return transform_rect(m, character_bounds(*list.movie, *slot->character_id));
}

}  // namespace velmora
