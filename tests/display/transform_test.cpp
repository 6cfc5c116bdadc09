/*
 * Tests the script-facing transform accessors of display-list instances. Each test builds a movie,
 * places a shape or sprite through the display list, writes through the `set_*` setters and reads
 * back through `scale_rotation_of`, `x_of`, `y_of` or `world_matrix`. Besides the stored matrix,
 * the tests check two per-instance pieces of state: the `script_transform` flag, which accepted
 * setter calls raise, and `cached_scale_rotation`, which keeps the scale/rotation triple so the
 * angle survives a matrix that has lost it.
 */
#include "display/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/timeline.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

using test::empty_sprite;
using test::frame;
using test::place;
using test::share;
using test::sprite;
using test::translated;
using test::with_matrix;

constexpr uint16_t SHAPE = 1;

// Builds a one-frame movie with shape id 1 and places it at depth 1 under the root in slot 0. The
// tests then address the shape as slot 1; the `slots.size() == 2` check later confirms this
// layout.
DisplayList list_with_shape(Matrix matrix = IDENTITY_MATRIX) {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SHAPE, Shape{});
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, SHAPE, "");
  list.slots[id]->matrix = matrix;
  return list;
}

TEST(Transform, RotationIsNormalisedIntoHalfOpenRange) {
  struct Case {
    double in;
    double stored;
  };
  // The stored rotation lies in [-180, 180). For example 190 becomes -170 and -190 becomes 170,
  // 180 wraps to -180, and 540 takes two turns to reach -180.
  const Case cases[] = {{190, -170}, {180, -180}, {-180, -180}, {540, -180},
                        {360, 0},    {-190, 170}, {45, 45}};
  for (const Case& c : cases) {
    DisplayList list = list_with_shape();
    set_rotation(list.slots, 1, c.in);
    EXPECT_EQ(scale_rotation_of(list.slots, 1).rotation, c.stored) << c.in;
    EXPECT_TRUE(list.slots[1]->script_transform);
  }
}

TEST(Transform, NonFiniteValuesChangeNothing) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()};
  // NaN and infinity, with yscale also fed -infinity, must leave the matrix, the cache and the
  // flag as they were.
  for (double value : bad) {
    DisplayList list = list_with_shape(Matrix{2, 0, 0, 2, 5, 5});
    set_rotation(list.slots, 1, value);
    set_xscale(list.slots, 1, value);
    set_yscale(list.slots, 1, -value);
    EXPECT_EQ(list.slots[1]->matrix, (Matrix{2, 0, 0, 2, 5, 5}));
    EXPECT_FALSE(list.slots[1]->cached_scale_rotation);
    EXPECT_FALSE(list.slots[1]->script_transform);
  }
}

TEST(Transform, XScaleOnARotatedMatrixKeepsTheRotation) {
  DisplayList list = list_with_shape(Matrix{0, 1, -1, 0, 7, 8});
  // The input matrix is a 90° rotation at 100% scale. Halving xscale shrinks only the first column
  // (a, b) along its direction, so b becomes 0.5. `a` and `d` are cos 90° terms and come out only
  // near zero, not exactly zero.
  set_xscale(list.slots, 1, 50);
  const ScaleRotation triple = scale_rotation_of(list.slots, 1);
  EXPECT_EQ(triple.xscale, 50);
  EXPECT_DOUBLE_EQ(triple.yscale, 100);
  EXPECT_DOUBLE_EQ(triple.rotation, 90);
  const Matrix& m = list.slots[1]->matrix;
  EXPECT_EQ(m.b, 0.5f);
  EXPECT_EQ(m.c, -1.0f);
  EXPECT_LT(std::fabs(m.a), 1e-16);
  EXPECT_LT(std::fabs(m.d), 1e-16);
  EXPECT_EQ(m.tx, 7);
  EXPECT_EQ(m.ty, 8);
}

TEST(Transform, MirroringSurvivesARotationChange) {
  DisplayList list = list_with_shape();
  set_yscale(list.slots, 1, -100);
  set_rotation(list.slots, 1, 0);
  EXPECT_EQ(list.slots[1]->matrix.d, -1.0f);
  EXPECT_EQ(list.slots[1]->matrix.a, 1.0f);
  // Scaled to zero, the rotation is not lost.
  set_rotation(list.slots, 1, 30);
  set_xscale(list.slots, 1, 0);
  set_xscale(list.slots, 1, 100);
  EXPECT_DOUBLE_EQ(scale_rotation_of(list.slots, 1).rotation, 30);
}

TEST(Transform, DerivedTripleCarriesTheMirrorInYScale) {
  // A negative d reads as a negative yscale at 0°, not as a 180° rotation. An unknown id yields a
  // default-constructed triple.
  DisplayList list = list_with_shape(Matrix{2, 0, 0, -3, 0, 0});
  const ScaleRotation triple = scale_rotation_of(list.slots, 1);
  EXPECT_DOUBLE_EQ(triple.xscale, 200);
  EXPECT_DOUBLE_EQ(triple.yscale, -300);
  EXPECT_DOUBLE_EQ(triple.rotation, 0);
  EXPECT_EQ(scale_rotation_of(list.slots, 99), ScaleRotation{});
}

TEST(Transform, SettersTakeTheMatrixFromTheTimeline) {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SHAPE, Shape{});
  // Sprite 10 places the shape in frame 1, moves it to (50, 60) in frame 2 and, in frame 3, sets a
  // matrix that rotates by 90° and scales by 2.
  add_character(movie, 10,
                sprite(movie, {
                                  frame({place(1, SHAPE)}),
                                  frame({translated(test::modify(1), 50, 60)}),
                                  frame({with_matrix(test::modify(1), Matrix{0, 2, -2, 0, 1, 1})}),
                              }));
  DisplayList list = new_display_list(share(std::move(movie)));
  const InstanceId id = place_at_depth(list, 0, 1, 10, "");
  // This is the shape the sprite's first frame placed, its only child.
  const InstanceId child = std::get<SpriteInstance>(list.slots[id]->kind).children.begin()->second;

  // A tag's matrix on a timeline-owned instance drops the cache: the next read derives.
  list.slots[child]->cached_scale_rotation = ScaleRotation{10, 10, 10};
  goto_frame(list, id, 3);
  EXPECT_DOUBLE_EQ(scale_rotation_of(list.slots, child).xscale, 200);
  EXPECT_DOUBLE_EQ(scale_rotation_of(list.slots, child).rotation, 90);

  // After the script sets the scale, rewinding to frame 1 and replaying frame 2's move tag must
  // leave the script-set matrix untouched.
  set_xscale(list.slots, child, 100);
  const Matrix owned = list.slots[child]->matrix;
  goto_frame(list, id, 1);
  goto_frame(list, id, 2);
  EXPECT_EQ(list.slots[child]->matrix, owned);
}

TEST(Transform, PositionsAreTruncatedToATwentiethOfAPixel) {
  struct Case {
    double in;
    float stored;
  };
  // Values are truncated toward zero in twentieths of a pixel. For example 6.66 is 133.2 twips,
  // which truncates to 133, or 6.65. -7.349 is -146.98 twips, which truncates to -146, or -7.3.
  // 1e30 still fits in a float and is kept.
  const Case cases[] = {
      {7.0, 7.0f}, {6.66, 6.65f}, {-0.0999, -0.05f}, {-7.349, -7.3f}, {1e30, 1e30f}};
  for (const Case& c : cases) {
    DisplayList list = list_with_shape(Matrix{2, 0, 0, 2, 1, 1});
    set_x(list.slots, 1, c.in);
    set_y(list.slots, 1, -c.in);
    const Instance& slot = *list.slots[1];
    EXPECT_FLOAT_EQ(slot.matrix.tx, c.stored) << c.in;
    EXPECT_FLOAT_EQ(slot.matrix.ty, -c.stored) << c.in;
    EXPECT_FLOAT_EQ(slot.matrix.a, 2) << "the linear part stays";
    EXPECT_TRUE(slot.script_transform);
  }
}

TEST(Transform, PositionsThatAreNotFiniteOrPastAFloatAreIgnored) {
  // -1e300 is finite but beyond float range, so it is rejected like NaN and infinity.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), -1e300}) {
    DisplayList list = list_with_shape(Matrix{1, 0, 0, 1, 3, 4});
    set_x(list.slots, 1, bad);
    set_y(list.slots, 1, bad);
    EXPECT_EQ(list.slots[1]->matrix.tx, 3) << bad;
    EXPECT_EQ(list.slots[1]->matrix.ty, 4) << bad;
    EXPECT_FALSE(list.slots[1]->script_transform) << bad;
  }
  DisplayList list = list_with_shape();
  set_x(list.slots, 99, 5);  // past the slab: nothing happens
  EXPECT_EQ(list.slots.size(), 2u);
}

TEST(Transform, PositionsReadInWholeTwips) {
  // 5.95f is stored just under 119 twips, yet the reads return exactly 119/20.
  DisplayList list = list_with_shape(Matrix{1, 0, 0, 1, 5.95f, -0.35f});
  EXPECT_LT(list.slots[1]->matrix.tx, 5.95) << "the float lies below the twip";
  EXPECT_DOUBLE_EQ(x_of(list.slots, 1), 5.95);
  EXPECT_DOUBLE_EQ(y_of(list.slots, 1), -0.35);
  EXPECT_EQ(x_of(list.slots, 99), 0) << "a missing instance reads 0";
  // Twenty steps of -0.35 from 7: truncation only, no drift from the float storage.
  list.slots[1]->matrix.ty = 7;
  // Each pass reads whole twips and writes the truncated difference. The result is compared with
  // -0.1, two twips under the exact 140 - 20 × 7 = 0.
  for (int i = 0; i < 20; ++i) set_y(list.slots, 1, y_of(list.slots, 1) - 0.35);
  EXPECT_DOUBLE_EQ(y_of(list.slots, 1), -0.1);
}

TEST(Transform, WorldMatrixComposesTheAncestors) {
  Movie movie;
  movie.main_timeline = empty_sprite(1);
  add_character(movie, SHAPE, Shape{});
  add_character(movie, 10, empty_sprite(1));
  DisplayList list = new_display_list(share(std::move(movie)));
  // The root moves by 100 and `outer` scales by 2, so the leaf's (5, 5) becomes 100 + 2 × 5 = 110
  // and 0 + 2 × 5 = 10.
  list.slots[0]->matrix = Matrix{1, 0, 0, 1, 100, 0};
  const InstanceId outer = place_at_depth(list, 0, 1, 10, "");
  list.slots[outer]->matrix = Matrix{2, 0, 0, 2, 0, 0};
  const InstanceId leaf = place_at_depth(list, outer, 1, SHAPE, "");
  list.slots[leaf]->matrix = Matrix{1, 0, 0, 1, 5, 5};
  EXPECT_EQ(world_matrix(list.slots, leaf), (Matrix{2, 0, 0, 2, 110, 10}));
  EXPECT_EQ(world_matrix(list.slots, 1234), IDENTITY_MATRIX);
  // Removing `outer` also drops the leaf, whose world matrix then falls back to identity, the same
  // as for an unknown id.
  remove_instance(list, outer);
  EXPECT_EQ(world_matrix(list.slots, leaf), IDENTITY_MATRIX);
}

}  // namespace
}  // namespace velmora
