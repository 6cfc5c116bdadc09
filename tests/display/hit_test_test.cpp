/*
 * Checks hit testing against filled shapes, static text, buttons and sprites. It covers a bare
 * character under a given matrix through character_hit_test, and placed instances in a display
 * list through hit_test. Fill paths use the even-odd rule within each fill style, and strokes
 * never hit. Invisible sprites and masks are skipped when reached from a parent, and buttons
 * answer only through their hit-test records. Self-nesting sprites stop at a bound.
 */
#include "display/hit_test.h"

#include <gtest/gtest.h>

#include "display/timeline.h"
#include "display/transform.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::button;
using test::button_record;
using test::empty_sprite;
using test::filled_shape;
using test::frame;
using test::place;
using test::share;
using test::sprite;
using test::square;
using test::translated;

constexpr uint16_t SQUARE = 1;     // 0..10
constexpr uint16_t RING = 2;       // 0..30 with a hole at 10..20
constexpr uint16_t TWO_FILLS = 3;  // 0..10 and 5..15, two fill styles
constexpr uint16_t STROKES = 4;    // a stroked 0..10 square, no fill
constexpr uint16_t CURVED = 5;     // under the curve from (20, 0) over (10, 20) back to (0, 0)
constexpr uint16_t CENTRED = 6;    // -5..5

// Shapes shared by the cases below; RING holds both squares in one fill, so the inner one cuts a
// hole.
Movie shapes_movie() {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SQUARE, filled_shape({{square(0, 0, 10, 10)}}));
  add_character(movie, RING, filled_shape({{square(0, 0, 30, 30), square(10, 10, 20, 20)}}));
  add_character(movie, TWO_FILLS, filled_shape({{square(0, 0, 10, 10)}, {square(5, 5, 15, 15)}}));
  add_character(movie, STROKES, test::stroked_shape({square(0, 0, 10, 10)}));
  Shape curved;
  curved.bounds = Rect{0, 0, 20, 20};
  // The fill path is a line along the x axis from (0, 0) to (20, 0), then a quadratic curve back
  // with control point (10, 20). At t = 0.5 the curve is at (10, 10), so it peaks at height 10
  // while its control triangle reaches 20.
  test::add_fill(curved.groups.emplace_back(), SolidFill{},
                 {LineSegment{{0, 0}, {20, 0}}, CurveSegment{{20, 0}, {10, 20}, {0, 0}}});
  add_character(movie, CURVED, curved);
  add_character(movie, CENTRED, filled_shape({{square(-5, -5, 5, 5)}}));
  return movie;
}

TEST(HitTest, ShapesByEvenOddFillPaths) {
  struct Case {
    const char* what;
    uint16_t shape;
    Point at;
    bool hit;
  };
  // Even-odd applies within one fill style only: the overlap of TWO_FILLS is hit instead of
  // cancelling out, while RING's two squares in one fill leave a hole.
  const Case cases[] = {
      {"ring body", RING, {5, 15}, true},
      {"ring hole", RING, {15, 15}, false},
      {"first fill", TWO_FILLS, {2, 2}, true},
      {"second fill", TWO_FILLS, {13, 13}, true},
      {"overlap of both fills", TWO_FILLS, {7, 7}, true},
      {"inside the bounds, outside both fills", TWO_FILLS, {13, 2}, false},
      {"strokes only", STROKES, {5, 5}, false},
      {"on a stroke", STROKES, {0, 5}, false},
      {"under the flattened curve", CURVED, {10, 8}, true},
      {"above the curve, inside its control polygon", CURVED, {10, 12}, false},
      {"left edge: bounds pass, crossing to the right", SQUARE, {0, 5}, true},
      {"right edge: bounds pass, no crossing to the right", SQUARE, {10, 5}, false},
      {"outside the bounds", SQUARE, {-1, 5}, false},
      {"missing character", 999, {5, 5}, false},
  };
  const Movie movie = shapes_movie();
  for (const Case& c : cases) {
    EXPECT_EQ(character_hit_test(movie, c.shape, IDENTITY_MATRIX, c.at.x, c.at.y), c.hit) << c.what;
  }
}

TEST(HitTest, CharacterMatrixMapsTheStagePoint) {
  const Movie movie = shapes_movie();
  const Matrix m{2, 0, 0, 2, 100, 100};
  // Stage (119, 119) maps back to local (9.5, 9.5), inside the square; (9, 9) maps to (-45.5,
  // -45.5), outside.
  EXPECT_TRUE(character_hit_test(movie, SQUARE, m, 119, 119));
  EXPECT_FALSE(character_hit_test(movie, SQUARE, m, 9, 9));
}

// A display list and the id of the sprite each test fills.
struct Scene {
  DisplayList list;
  InstanceId holder = 0;
};

// The root holds one sprite at depth 1; the test fills it.
Scene scene(Movie movie) {
  add_character(movie, 100, empty_sprite(1));
  Scene s{new_display_list(share(std::move(movie)))};
  s.holder = place_at_depth(s.list, 0, 1, 100, "");
  return s;
}

TEST(HitTest, InvisibleSpriteIsNeverHit) {
  Scene s = scene(shapes_movie());
  place_at_depth(s.list, s.holder, 1, SQUARE, "");
  EXPECT_TRUE(hit_test(s.list, 0, 5, 5));
  s.list.slots[s.holder]->visible = false;
  // Hiding the holder hides its square both from the root and when the holder itself is asked.
  EXPECT_FALSE(hit_test(s.list, 0, 5, 5));
  EXPECT_FALSE(hit_test(s.list, s.holder, 5, 5));
}

TEST(HitTest, MasksAreSkippedAndClipNothing) {
  Scene s = scene(shapes_movie());
  const InstanceId mask = place_at_depth(s.list, s.holder, 1, SQUARE, "");
  s.list.slots[mask]->clip_depth = 16384 + 5;
  const InstanceId maskee = place_at_depth(s.list, s.holder, 2, SQUARE, "");
  s.list.slots[maskee]->matrix = Matrix{1, 0, 0, 1, 20, 0};
  // The mask's square at 0..10 is not hit from the parent, while the square moved to 20..30 is
  // hit, unclipped.
  EXPECT_FALSE(hit_test(s.list, 0, 5, 5));
  EXPECT_TRUE(hit_test(s.list, 0, 25, 5));
  EXPECT_TRUE(hit_test(s.list, mask, 5, 5));  // asked directly, a mask is an ordinary shape
}

TEST(HitTest, ButtonsAreHitThroughTheirHitTestRecords) {
  Movie movie = shapes_movie();
  add_character(movie, 40,
                button({button_record(SQUARE, 1, 0x1),
                        button_record(SQUARE, 2, 0x8, Matrix{1, 0, 0, 1, 100, 0})}));
  add_character(movie, 41, button({button_record(SQUARE, 1, 0x1 | 0x2 | 0x4)}));
  // A hit record may name a sprite: only its first frame counts.
  add_character(movie, 42,
                sprite(movie, {frame({translated(place(1, SQUARE), 200, 0)}),
                               frame({translated(place(2, SQUARE), 300, 0)})}));
  add_character(movie, 43, button({button_record(42, 1, 0x8)}));
  Scene s = scene(std::move(movie));
  const InstanceId with_hit = place_at_depth(s.list, s.holder, 1, 40, "");
  const InstanceId without = place_at_depth(s.list, s.holder, 2, 41, "");
  const InstanceId through_sprite = place_at_depth(s.list, s.holder, 3, 43, "");
  // The holder moves everything down by 50, so the stage points below carry y + 50.
  s.list.slots[s.holder]->matrix = Matrix{1, 0, 0, 1, 0, 50};

  // (105, 55), minus the holder's 50 and the record's 100, is local (5, 5) in the hit-record
  // square.
  EXPECT_TRUE(hit_test(s.list, with_hit, 105, 55));
  EXPECT_FALSE(hit_test(s.list, with_hit, 5, 55));  // the drawn up part does not count
  // Button 41 has no hit-test record, so nothing hits it.
  EXPECT_FALSE(hit_test(s.list, without, 5, 55));
  EXPECT_TRUE(hit_test(s.list, through_sprite, 205, 55));
  EXPECT_FALSE(hit_test(s.list, through_sprite, 305, 55));
  EXPECT_TRUE(hit_test(s.list, 0, 105, 55));
}

TEST(HitTest, SingularWorldMatrixTakesMinusTranslation) {
  struct Case {
    float tx, ty;
    bool hit;
  };
  // The point every stage point maps to is (-tx, -ty): inside the -5..5 square or not.
  for (const Case& c : {Case{3, 4, true}, Case{30, 4, false}}) {
    Scene s = scene(shapes_movie());
    const InstanceId id = place_at_depth(s.list, s.holder, 1, CENTRED, "");
    s.list.slots[id]->matrix = Matrix{1, 0, 0, 1, c.tx, c.ty};
    // A zero x scale makes the world matrix singular.
    set_xscale(s.list.slots, id, 0);
    EXPECT_EQ(hit_test(s.list, id, 1000, -1000), c.hit) << c.tx;
    EXPECT_EQ(hit_test(s.list, id, c.tx, c.ty), c.hit) << c.tx;
  }
}

TEST(HitTest, StaticTextIsHitByItsGlyphs) {
  Movie movie = shapes_movie();
  Font font;
  font.glyphs.push_back(
      Glyph{test::to_pmr(test::polygon_segments({square(0, 0, 1024, 1024)})), 1024});
  add_character(movie, 20, font);
  StaticText text;
  text.bounds = Rect{0, 0, 100, 100};
  text.matrix = Matrix{1, 0, 0, 1, 50, 0};
  GlyphEntry entry;
  entry.font_id = 20;
  entry.x = 10;
  entry.y = 20;
  entry.height = 20;  // the 1024-unit glyph becomes 20 pixels
  GlyphEntry out_of_range = entry;
  out_of_range.glyph_index = 1;
  out_of_range.x = 70;
  GlyphEntry not_a_font = entry;
  not_a_font.font_id = SQUARE;
  not_a_font.x = 40;
  // out_of_range names glyph 1 of a one-glyph font and not_a_font names a shape, so both entries
  // add nothing.
  test::set_glyphs(text, {out_of_range, not_a_font, entry});
  add_character(movie, 21, text);

  // Stage (65, 25) is text-space (15, 25); minus the entry origin (10, 20) it is (5, 5), inside
  // the glyph's 0..20 square.
  EXPECT_TRUE(character_hit_test(movie, 21, IDENTITY_MATRIX, 65, 25));
  EXPECT_FALSE(character_hit_test(movie, 21, IDENTITY_MATRIX, 95, 25));   // skipped entry
  EXPECT_FALSE(character_hit_test(movie, 21, IDENTITY_MATRIX, 125, 25));  // skipped entry
  EXPECT_FALSE(character_hit_test(movie, 21, IDENTITY_MATRIX, 65, 45));   // beside the glyph
  EXPECT_FALSE(character_hit_test(movie, 21, IDENTITY_MATRIX, 15, 25));   // outside the bounds
}

TEST(HitTest, SelfPlacingSpritesEndAtTheNestingBound) {
  Movie movie = shapes_movie();
  add_character(movie, 30, sprite(movie, {frame({place(1, 30)})}));
  add_character(movie, 31, sprite(movie, {frame({place(1, 32), place(2, SQUARE)})}));
  add_character(movie, 32, sprite(movie, {frame({place(1, 31)})}));
  // Fans out twice per level: without a limit on the work this would never end.
  add_character(movie, 33, sprite(movie, {frame({place(1, 33), place(2, 33)})}));
  const Movie& m = movie;
  // Sprite 30 contains only itself, so the nesting ends with nothing drawn.
  EXPECT_FALSE(character_hit_test(m, 30, IDENTITY_MATRIX, 5, 5));
  // Sprites 31 and 32 place each other, and 31's square at depth 2 still answers at (5, 5).
  EXPECT_TRUE(character_hit_test(m, 31, IDENTITY_MATRIX, 5, 5));
  EXPECT_FALSE(character_hit_test(m, 31, IDENTITY_MATRIX, 50, 5));
  EXPECT_FALSE(character_hit_test(m, 33, IDENTITY_MATRIX, 5, 5));

  Scene s = scene(std::move(movie));
  place_at_depth(s.list, s.holder, 1, 31, "");
  // The placed cycle survives three root ticks and still answers like the bare character.
  for (int tick = 0; tick < 3; ++tick) advance_frames(s.list, 0);
  EXPECT_TRUE(hit_test(s.list, 0, 5, 5));
  EXPECT_FALSE(hit_test(s.list, 0, 50, 5));
}

}  // namespace
}  // namespace velmora
