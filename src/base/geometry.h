#pragma once
// Matrix and rectangle arithmetic shared by the display list and the renderer, in 32-bit floats
// with a fixed order of operations so both sides get bit-identical results.
#include "base/value_types.h"

namespace velmora {

// Below this |determinant| a matrix counts as singular.
inline constexpr float SINGULAR_DETERMINANT = 1e-12f;

// A x B: the result maps p to A(B(p)).
Matrix concat_matrix(const Matrix& a, const Matrix& b);

// The ordinary inverse; a singular matrix gives linear part 0 and translation (-tx, -ty), so
// every point maps to that one point.
Matrix invert_matrix(const Matrix& m);

Point apply_matrix(const Matrix& m, Point p);

Matrix translation_matrix(float x, float y);
Matrix scale_matrix(float sx, float sy);

bool is_empty_rect(const Rect& r);

// Smaller minimum, larger maximum; a NaN coordinate yields to the other operand.
Rect union_rect(const Rect& a, const Rect& b);

// The box around the four mapped corners (NaN coordinates ignored); an empty rect stays as is.
Rect transform_rect(const Matrix& m, const Rect& r);

// Inclusive on all four sides; never true for an empty rect or a NaN coordinate.
bool rect_contains(const Rect& r, Point p);

}  // namespace velmora
