#pragma once
// The value types every subsystem shares: points, rectangles, matrices, colour transforms and
// colours, all in 32-bit float pixels and 0..1 colour units.
#include <cfloat>

namespace velmora {

struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  float xmin = 0;
  float ymin = 0;
  float xmax = 0;
  float ymax = 0;
  bool operator==(const Rect&) const = default;
};

// The neutral element of rectangle unions.
inline constexpr Rect EMPTY_RECT{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct Matrix {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float tx = 0;
  float ty = 0;
  bool operator==(const Matrix&) const = default;
};

inline constexpr Matrix IDENTITY_MATRIX{1, 0, 0, 1, 0, 0};

// Straight-alpha colour, each component in 0..1.
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  bool operator==(const Rgba&) const = default;
};

// A component c becomes c * mult + add; offsets are fractions of full intensity.
struct ColorTransform {
  Rgba mult{1, 1, 1, 1};
  Rgba add{0, 0, 0, 0};
  bool operator==(const ColorTransform&) const = default;
};

inline constexpr ColorTransform IDENTITY_COLOR_TRANSFORM{{1, 1, 1, 1}, {0, 0, 0, 0}};

}  // namespace velmora
