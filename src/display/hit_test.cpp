/*
 * Answers pointer tests: whether a stage point falls inside an instance subtree, a button's
 * records, a character or a shape's fills. hit_test walks the display list down to leaf instances
 * and hands each character, with its world matrix, to CharacterHit. CharacterHit maps the point
 * into local space through the inverted matrix and dispatches on the character's kind. Shapes and
 * glyphs are tested by even-odd crossing counts over flattened segments, sprite definitions by
 * recursing through their first frame's place tags, and other characters by their bounds. One
 * visit counter per top-level test caps the work of self-nesting sprites.
 */
#include "display/hit_test.h"

#include "base/geometry.h"
#include "display/bounds.h"
#include "display/transform.h"

namespace velmora {

namespace {

// Sprites that place each other several times on their first frame fan out exponentially
// within the nesting bound; past this many character visits a pointer test gives up (no hit).
constexpr unsigned MAX_HIT_TEST_VISITS = 1u << 16;

// Flips the parity once for every crossing to the right of (x, y) of the segments for_each
// hands over.
template <typename ForEachSegment>
bool odd_crossings(ForEachSegment for_each, float x, float y, std::vector<Point>& points) {
  bool odd = false;
  // Each segment is flattened into the caller's points buffer, which is cleared and reused rather
  // than reallocated; every polyline edge that crosses the horizontal line through y to the right
  // of x flips the parity.
  for_each([&](const Segment& segment) {
    points.clear();
    flatten_segment(segment, points);
    for (size_t i = 1; i < points.size(); ++i) {
      const float x0 = points[i - 1].x, y0 = points[i - 1].y;
      const float x1 = points[i].x, y1 = points[i].y;
      // Half-open test: an edge counts only when exactly one endpoint lies above y. Horizontal
      // edges are thus skipped, so the division below never divides by zero, and a vertex shared
      // by two edges is counted once.
      if ((y0 > y) == (y1 > y)) continue;
      // Example: edge (0,0) to (10,10) with point (2,5) gives xi = 10 * (5 / 10) + 0 = 5, and 2 <
      // 5 flips the parity.
      const float xi = (x1 - x0) * ((y - y0) / (y1 - y0)) + x0;
      if (x < xi) odd = !odd;
    }
  });
  return odd;
}

// Adapts a plain span of segments, as a glyph holds, to the callback form.
bool odd_crossings(std::span<const Segment> segments, float x, float y,
                   std::vector<Point>& points) {
  return odd_crossings(
      [&](auto&& f) {
        for (const Segment& segment : segments) f(segment);
      },
      x, y, points);
}

bool static_text_hit(const Movie& movie, const StaticText& text, Point local) {
  // Cheap reject first: the text's bounds, mapped by its matrix, must contain the point.
  if (!rect_contains(transform_rect(text.matrix, text.bounds), local)) return false;
  std::vector<Point> points;
  bool hit = false;
  for_each_glyph(text, [&](const GlyphEntry& entry) {
    // Once a glyph has hit, later callbacks return at once.
    if (hit) return;
    const Font* font = find_character<Font>(movie, entry.font_id);
    // An unknown font or a glyph index past its table is skipped, not counted as a hit.
    if (font == nullptr || entry.glyph_index >= font->glyphs.size()) return;
    // Outlines are in em units, so the entry's height over the em size scales them; the glyph
    // matrix is the text matrix, then the glyph's offset, then that scale, and the point goes back
    // through its inverse.
    const float s = entry.height / font->em_size;
    const Matrix glyph = concat_matrix(
        concat_matrix(text.matrix, translation_matrix(entry.x, entry.y)), scale_matrix(s, s));
    const Point g = apply_matrix(invert_matrix(glyph), local);
    hit = odd_crossings(std::span<const Segment>(font->glyphs[entry.glyph_index].segments), g.x,
                        g.y, points);
  });
  return hit;
}

struct CharacterHit {
  const Movie& movie;
  float x = 0;
  float y = 0;
  unsigned visits = 0;

  bool test(uint16_t character_id, const Matrix& m, unsigned nesting) {
    // The counter is shared by the whole recursion of one character_hit_test, so it caps total
    // visits, not depth; past it the answer is no hit.
    if (++visits > MAX_HIT_TEST_VISITS) return false;
    const Point local = apply_matrix(invert_matrix(m), Point{x, y});
    if (character_kind(movie, character_id) == CharacterKind::None) return false;
    if (const auto* shape = find_character<Shape>(movie, character_id)) {
      return rect_contains(shape->bounds, local) && shape_hit_test(shape->groups, local.x, local.y);
    }
    if (const auto* text = find_character<StaticText>(movie, character_id)) {
      return static_text_hit(movie, *text, local);
    }
    if (const auto* sprite = find_character<Sprite>(movie, character_id)) {
      // The same bound as instance nesting: a sprite placing itself ends here.
      if (nesting >= MAX_INSTANCE_NESTING || sprite->frames.empty()) return false;
      // Only the first frame's tags are read, with no instance state: tags that remove a depth or
      // only modify it are skipped, and each placed character is tested under m times its
      // placement matrix, or identity when the tag has none.
      for (const PlaceRecord& place : frame_tags(*sprite, sprite->frames.front())) {
        if ((place.flags & (PLACE_REMOVE | PLACE_HAS_CHARACTER)) != PLACE_HAS_CHARACTER) continue;
        const Matrix* matrix = place_matrix(movie, place);
        const Matrix child = concat_matrix(m, matrix ? *matrix : IDENTITY_MATRIX);
        if (test(place.character_id, child, nesting + 1)) return true;
      }
      return false;
    }
    // Any other character kind hits by its bounding rectangle alone.
    return rect_contains(character_bounds(movie, character_id), local);
  }
};

}  // namespace

bool shape_hit_test(std::span<const PathGroup> groups, float x, float y) {
  std::vector<Point> points;
  // A point inside any single fill path counts, so overlapping fills are never combined; one
  // points buffer serves every fill.
  for (const PathGroup& group : groups) {
    for (const FillPath& fill : group.fills) {
      const auto segments = [&](auto&& f) { for_each_segment(group, fill, f); };
      if (odd_crossings(segments, x, y, points)) return true;
    }
  }
  return false;
}

bool character_hit_test(const Movie& movie, uint16_t character_id, const Matrix& m, float x,
                        float y) {
  // A fresh visit counter for each top-level test.
  CharacterHit hit{movie, x, y};
  return hit.test(character_id, m, 0);
}

bool button_hit_test(const DisplayList& list, std::span<const ButtonRecord> records,
                     const Matrix& world, float x, float y) {
  for (const ButtonRecord& record : records) {
    // Records without this state bit are skipped; the first record that hits decides.
    if ((record.states & 0x8) == 0) continue;
    if (character_hit_test(*list.movie, record.character_id, concat_matrix(world, record.matrix), x,
                           y)) {
      return true;
    }
  }
  return false;
}

bool hit_test(const DisplayList& list, InstanceId id, float x, float y) {
  const Instance* slot = occupied_slot(list.slots, id);
  if (slot == nullptr || !slot->visible) return false;
  // A sprite hits when any visible child subtree hits; children with a clip depth are masks and
  // are skipped.
  if (std::holds_alternative<SpriteInstance>(slot->kind)) {
    for (InstanceId child : child_indices(list.slots, id)) {
      const Instance* child_slot = occupied_slot(list.slots, child);
      if (child_slot != nullptr && child_slot->clip_depth == 0 && hit_test(list, child, x, y)) {
        return true;
      }
    }
    return false;
  }
  if (!slot->character_id) return false;
  if (std::holds_alternative<ButtonInstance>(slot->kind)) {
    const Button* button = find_character<Button>(*list.movie, *slot->character_id);
    return button != nullptr &&
           button_hit_test(list, button->records, world_matrix(list.slots, id), x, y);
  }
  // Graphics and edit texts are tested as their character under the world matrix; edit text
  // contents play no part.
  return character_hit_test(*list.movie, *slot->character_id, world_matrix(list.slots, id), x, y);
}

}  // namespace velmora
