/*
 * Draws one round icon in software at three sizes. sample_icon decides the colour and whether a
 * point in unit coordinates falls inside the shape, and draw_icon averages a 4x4 grid of these
 * samples per pixel into straight-alpha RGBA bytes.
 */
#include "main/window_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/saturate.h"

namespace velmora {
namespace {

struct Colour {
  float r, g, b;
};

constexpr Colour SKY{0.23f, 0.63f, 0.91f};
constexpr Colour RIM{0.09f, 0.16f, 0.33f};
constexpr Colour MARK{1.0f, 1.0f, 1.0f};

float distance_to_segment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  // t is the point's projection onto the segment, clamped to its ends; both segments used here
  // have non-zero length, so the division is defined.
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// A sky-blue disc with a dark rim and a white V, in unit coordinates. Nothing outside the disc.
struct Sample {
  Colour colour;
  bool inside;
};

Sample sample_icon(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.5f;
  const float r = std::sqrt(dx * dx + dy * dy);
  // Past radius 0.47 is transparent, 0.40 to 0.47 is the rim, and everything within 0.40 is sky or
  // mark.
  if (r > 0.47f) return {{0, 0, 0}, false};
  if (r > 0.40f) return {RIM, true};
  // Two strokes of half-width 0.07 join the upper corners (0.30, 0.30) and (0.70, 0.30) at (0.5,
  // 0.72); with y rising with the row index, that point is the bottom of the V.
  const bool on_mark = distance_to_segment(x, y, 0.30f, 0.30f, 0.5f, 0.72f) < 0.07f ||
                       distance_to_segment(x, y, 0.70f, 0.30f, 0.5f, 0.72f) < 0.07f;
  return {on_mark ? MARK : SKY, true};
}

WindowIcon draw_icon(int32_t size) {
  constexpr int SUB = 4;  // 4x4 samples per pixel smooth the edges
  WindowIcon icon;
  icon.size = size;
  icon.rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int32_t py = 0; py < size; ++py) {
    for (int32_t px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < SUB; ++sy) {
        for (int sx = 0; sx < SUB; ++sx) {
          // Each sample sits at the centre of its sub-cell: for size 16, px 0 and sx 0 give (0 +
          // 0.125) / 16, about 0.0078.
          const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / SUB) /
                          static_cast<float>(size);
          const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / SUB) /
                          static_cast<float>(size);
          const Sample s = sample_icon(x, y);
          if (!s.inside) continue;
          r += s.colour.r;
          g += s.colour.g;
          b += s.colour.b;
          covered += 1;
        }
      }
      // Rows follow each other with no padding, 4 bytes per pixel.
      uint8_t* out = &icon.rgba[(static_cast<size_t>(py) * static_cast<size_t>(size) +
                                 static_cast<size_t>(px)) *
                                4];
      // A pixel with no covered sample keeps the zero colour it was resized with.
      if (covered > 0) {
        // Straight alpha: the average colour of the covered samples.
        out[0] = saturate_cast<uint8_t>(r / covered * 255.0f + 0.5f);
        out[1] = saturate_cast<uint8_t>(g / covered * 255.0f + 0.5f);
        out[2] = saturate_cast<uint8_t>(b / covered * 255.0f + 0.5f);
      }
      // Alpha is the covered fraction: 12 of 16 samples gives 0.75 × 255 + 0.5 = 191.75 before the
      // cast.
      out[3] = saturate_cast<uint8_t>(covered / (SUB * SUB) * 255.0f + 0.5f);
    }
  }
  return icon;
}

}  // namespace

std::vector<WindowIcon> window_icons() {
  return {draw_icon(16), draw_icon(32), draw_icon(64)};
}

}  // namespace velmora
