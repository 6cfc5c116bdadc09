#pragma once
// Where the stage sits in the window: scaled to fit, centred, black bars on the other axis.
// Drawing and mouse input share this one rule so that clicks land on what is drawn.
#include <cstdint>

#include "base/value_types.h"

namespace velmora {

// Drawable pixels; y counts from the bottom of the window, as the GL viewport does.
struct Viewport {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Viewport&) const = default;
};

// The stage area of a window_width x window_height drawable for a stage of the given size.
Viewport letterbox_viewport(float window_width, float window_height, float stage_width,
                            float stage_height);

// A window point (drawable pixels, origin top left) as a stage point (stage pixels).
Point window_to_stage(Point window_point, float window_width, float window_height,
                      float stage_width, float stage_height);

}  // namespace velmora
