/*
 * Exercises the 2D affine helpers on Matrix{a, b, c, d, tx, ty}; the expected numbers show it maps
 * (x, y) to (a*x + c*y + tx, b*x + d*y + ty). The cases cover composition order, inversion with
 * its singular fallback, rectangle unions that ignore NaN, boxing a transformed rectangle and
 * inclusive point containment.
 */
#include "base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Geometry, ConcatAppliesTheRightOperandFirst) {
  const Matrix scale{2, 0, 0, 3, 0, 0};
  const Matrix move{1, 0, 0, 1, 10, 20};
  const Point p{1, 1};
  // Scale first: (1, 1) becomes (2, 3), then the move gives (12, 23); the other order moves to
  // (11, 21) and scales that to (22, 63).
  EXPECT_EQ(apply_matrix(concat_matrix(move, scale), p), (Point{12, 23}));
  EXPECT_EQ(apply_matrix(concat_matrix(scale, move), p), (Point{22, 63}));
  const Matrix skew{1, 2, 3, 4, 5, 6};
  const Matrix other{-1, 0.5f, 2, 1, -3, 7};
  EXPECT_EQ(apply_matrix(concat_matrix(skew, other), p),
            apply_matrix(skew, apply_matrix(other, p)));
}

TEST(Geometry, InverseUndoesARegularMatrix) {
  // Determinant 2*3 - 1*(-1) = 7, so the inverse exists and the round trip returns (5, 7) up to
  // float error.
  const Matrix m{2, 1, -1, 3, 40, -8};
  const Point p{5, 7};
  const Point back = apply_matrix(invert_matrix(m), apply_matrix(m, p));
  EXPECT_NEAR(back.x, p.x, 1e-5);
  EXPECT_NEAR(back.y, p.y, 1e-5);
}

TEST(Geometry, SingularInverseMapsEverythingToMinusTranslation) {
  // det is exactly 0, and 1e-7 * 1e-7 = 1e-14 falls below the threshold too.
  for (const Matrix& m :
       {Matrix{0, 0, 0, 0, 3, -4}, Matrix{1, 2, 2, 4, 3, -4}, Matrix{1e-7f, 0, 0, 1e-7f, 3, -4}}) {
    const Matrix inverse = invert_matrix(m);
    EXPECT_EQ(inverse, (Matrix{0, 0, 0, 0, -3, 4}));
    EXPECT_EQ(apply_matrix(inverse, {100, 200}), (Point{-3, 4}));
  }
  // 2e-6 * 2e-6 = 4e-12 is not below it.
  EXPECT_NE(invert_matrix(Matrix{2e-6f, 0, 0, 2e-6f, 0, 0}).a, 0);
}

TEST(Geometry, RectangleUnionsIgnoreNaN) {
  const Rect a{0, 0, 10, 10};
  EXPECT_EQ(union_rect(EMPTY_RECT, a), a);
  EXPECT_EQ(union_rect(a, Rect{NaN, -5, NaN, 20}), (Rect{0, -5, 10, 20}));
  EXPECT_TRUE(is_empty_rect(EMPTY_RECT));
  // A rectangle whose corners coincide is a point, not an empty rectangle.
  EXPECT_FALSE(is_empty_rect(Rect{1, 1, 1, 1}));
}

TEST(Geometry, TransformRectBoxesTheMappedCorners) {
  const Matrix rotate{0, 1, -1, 0, 100, 0};  // 90 degrees
  // Corners (0,0), (10,0), (0,20) and (10,20) map to (100,0), (100,10), (80,0) and (80,10), whose
  // box is x 80..100, y 0..10.
  EXPECT_EQ(transform_rect(rotate, Rect{0, 0, 10, 20}), (Rect{80, 0, 100, 10}));
  EXPECT_EQ(transform_rect(rotate, EMPTY_RECT), EMPTY_RECT);
}

TEST(Geometry, ContainsIsInclusiveAndNeverHoldsNaN) {
  const Rect r{0, 0, 10, 10};
  EXPECT_TRUE(rect_contains(r, {0, 10}));
  EXPECT_TRUE(rect_contains(r, {10, 0}));
  EXPECT_FALSE(rect_contains(r, {10.001f, 5}));
  EXPECT_FALSE(rect_contains(r, {NaN, 5}));
  EXPECT_FALSE(rect_contains(EMPTY_RECT, {0, 0}));
}

}  // namespace
}  // namespace velmora
