/*
 * Implements the matrix and rectangle helpers in float, with each product written out term by
 * term. Matrices compose and invert in closed form. Rectangles combine through fmin and fmax, so a
 * NaN coordinate gives way to the other operand. transform_rect maps all four corners before
 * taking their box, because a rotation or skew can move any corner to an extreme.
 */
#include "base/geometry.h"

#include <cmath>

namespace velmora {

Matrix concat_matrix(const Matrix& a, const Matrix& b) {
  Matrix m;
  m.a = a.a * b.a + a.c * b.b;
  m.b = a.b * b.a + a.d * b.b;
  m.c = a.a * b.c + a.c * b.d;
  m.d = a.b * b.c + a.d * b.d;
  // The translation is A applied to B's translation.
  m.tx = a.a * b.tx + a.c * b.ty + a.tx;
  m.ty = a.b * b.tx + a.d * b.ty + a.ty;
  return m;
}

Matrix invert_matrix(const Matrix& m) {
  const float det = m.a * m.d - m.b * m.c;
  if (std::fabs(det) < SINGULAR_DETERMINANT) return Matrix{0, 0, 0, 0, -m.tx, -m.ty};
  Matrix r;
  r.a = m.d / det;
  r.b = -m.b / det;
  r.c = -m.c / det;
  r.d = m.a / det;
  // The inverse's translation is the inverse's linear part applied to (-tx, -ty). Example: scale 2
  // with tx 4 gives det 4, a 0.5 and tx -(2*4)/4 = -2.
  r.tx = -(m.d * m.tx - m.c * m.ty) / det;
  r.ty = -(m.a * m.ty - m.b * m.tx) / det;
  return r;
}

Point apply_matrix(const Matrix& m, Point p) {
  return Point{m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

Matrix translation_matrix(float x, float y) {
  return Matrix{1, 0, 0, 1, x, y};
}

Matrix scale_matrix(float sx, float sy) {
  return Matrix{sx, 0, 0, sy, 0, 0};
}

bool is_empty_rect(const Rect& r) {
  // A zero-width or zero-height rect is not empty.
  return r.xmin > r.xmax || r.ymin > r.ymax;
}

Rect union_rect(const Rect& a, const Rect& b) {
  return Rect{std::fmin(a.xmin, b.xmin), std::fmin(a.ymin, b.ymin), std::fmax(a.xmax, b.xmax),
              std::fmax(a.ymax, b.ymax)};
}

Rect transform_rect(const Matrix& m, const Rect& r) {
  if (is_empty_rect(r)) return r;
  const Point corners[4] = {
      apply_matrix(m, {r.xmin, r.ymin}),
      apply_matrix(m, {r.xmax, r.ymin}),
      apply_matrix(m, {r.xmin, r.ymax}),
      apply_matrix(m, {r.xmax, r.ymax}),
  };
  // Starting from EMPTY_RECT, the first union takes the first corner itself, since FLT_MAX and
  // -FLT_MAX lose to any finite coordinate.
  Rect out = EMPTY_RECT;
  for (const Point& p : corners) out = union_rect(out, Rect{p.x, p.y, p.x, p.y});
  return out;
}

bool rect_contains(const Rect& r, Point p) {
  return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

}  // namespace velmora
