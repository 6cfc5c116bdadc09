/*
 * Checks bounding rectangles of characters and of placed instances. character_bounds returns a
 * kind's stored rectangle: morph shapes join both ends and static text is mapped through its own
 * matrix. Bitmaps, sprites, buttons and unknown ids give EMPTY_RECT. instance_bounds unions a
 * sprite's children, hidden ones and masks included, or a button's up-state parts, all under the
 * caller's matrix.
 */
#include "display/bounds.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::button;
using test::button_record;
using test::empty_sprite;
using test::filled_shape;
using test::share;
using test::square;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint16_t SQUARE = 1;  // 0..10
constexpr uint16_t HOLDER = 2;
constexpr uint16_t BUTTON = 3;

// Shared movie: a 10-unit square, an empty one-frame sprite to hold children, and a button built
// from the square.
Movie bounds_movie() {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SQUARE, filled_shape({{square(0, 0, 10, 10)}}));
  add_character(movie, HOLDER, empty_sprite(1));
  // Only the first record is in the up state (0x1); the other two sit 100 units to either side and
  // appear only in other states.
  add_character(movie, BUTTON,
                button({
                    button_record(SQUARE, 1, 0x1),
                    button_record(SQUARE, 2, 0x2 | 0x4, Matrix{1, 0, 0, 1, 100, 0}),
                    button_record(SQUARE, 3, 0x8, Matrix{1, 0, 0, 1, -100, 0}),
                }));
  return movie;
}

TEST(Bounds, CharacterBoundsByKind) {
  Movie movie = bounds_movie();
  MorphShape morph;
  morph.start_bounds = Rect{0, 5, 10, 6};
  morph.end_bounds = Rect{-3, 7, 4, 20};
  // The union of {0, 5, 10, 6} and {-3, 7, 4, 20} is {-3, 5, 10, 20}.
  add_character(movie, 10, morph);
  StaticText text;
  text.bounds = Rect{0, 0, 10, 20};
  text.matrix = Matrix{0, 1, -1, 0, 100, 0};  // rotated 90 degrees
  add_character(movie, 11, text);
  StaticText empty_text;
  empty_text.bounds = EMPTY_RECT;
  empty_text.matrix = Matrix{-1, 0, 0, -1, 0, 0};
  add_character(movie, 12, empty_text);
  EditText edit;
  edit.bounds = Rect{1, 2, 3, 4};
  add_character(movie, 13, edit);
  add_character(movie, 14, Bitmap{});

  struct Case {
    const char* what;
    uint16_t id;
    Rect expected;
  };
  const Case cases[] = {
      {"shape", SQUARE, {0, 0, 10, 10}},
      {"morph shape: both ends", 10, {-3, 5, 10, 20}},
      {"static text: mapped by its matrix", 11, {80, 0, 100, 10}},
      {"static text: empty stays empty", 12, EMPTY_RECT},
      {"edit text", 13, {1, 2, 3, 4}},
      {"bitmap", 14, EMPTY_RECT},
      {"sprite", HOLDER, EMPTY_RECT},
      {"button", BUTTON, EMPTY_RECT},
      {"missing", 999, EMPTY_RECT},
  };
  for (const Case& c : cases) EXPECT_EQ(character_bounds(movie, c.id), c.expected) << c.what;
}

TEST(Bounds, ButtonCountsItsUpPartsOnly) {
  DisplayList list = new_display_list(share(bounds_movie()));
  const InstanceId id = place_at_depth(list, 0, 1, BUTTON, "");
  list.slots[id]->current_frame = 2;  // the shown state is not consulted
  // The parts at +100 and -100 would widen the box if their states were counted.
  EXPECT_EQ(instance_bounds(list, id, IDENTITY_MATRIX), (Rect{0, 0, 10, 10}));
}

TEST(Bounds, SpriteCountsInvisibleChildrenAndMasks) {
  DisplayList list = new_display_list(share(bounds_movie()));
  const InstanceId holder = place_at_depth(list, 0, 1, HOLDER, "");
  const InstanceId hidden = place_at_depth(list, holder, 1, SQUARE, "");
  list.slots[hidden]->visible = false;
  list.slots[hidden]->matrix = Matrix{1, 0, 0, 1, 50, 0};
  const InstanceId mask = place_at_depth(list, holder, 2, SQUARE, "");
  list.slots[mask]->clip_depth = 16390;
  list.slots[mask]->matrix = Matrix{1, 0, 0, 1, 0, -30};
  const Matrix doubled{2, 0, 0, 2, 1, 1};
  // The hidden square spans x 50..60, y 0..10 and the mask spans x 0..10, y -30..-20, so their
  // union is x 0..60, y -30..10. Doubling and adding 1 gives {1, -59, 121, 21}.
  EXPECT_EQ(instance_bounds(list, holder, doubled), (Rect{1, -59, 121, 21}));
  // From the root the holder sits at identity, so the same union comes back unscaled.
  EXPECT_EQ(instance_bounds(list, 0, IDENTITY_MATRIX), (Rect{0, -30, 60, 10}));
  EXPECT_EQ(instance_bounds(list, 77, IDENTITY_MATRIX), EMPTY_RECT);
  // A sprite with no children has no extent.
  EXPECT_EQ(instance_bounds(list, place_at_depth(list, 0, 2, HOLDER, ""), IDENTITY_MATRIX),
            EMPTY_RECT);
}

TEST(Bounds, NaNTermsAreIgnored) {
  Movie movie = bounds_movie();
  Shape odd;
  odd.bounds = Rect{NaN, 0, 50, NaN};
  add_character(movie, 20, odd);
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId holder = place_at_depth(list, 0, 1, HOLDER, "");
  place_at_depth(list, holder, 1, SQUARE, "");
  place_at_depth(list, holder, 2, 20, "");
  // The odd shape's corners give x 50 and y 0 once their NaN coordinates drop out.
  EXPECT_EQ(instance_bounds(list, holder, IDENTITY_MATRIX), (Rect{0, 0, 50, 10}));
}

}  // namespace
}  // namespace velmora
