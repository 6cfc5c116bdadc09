#include "base/letterbox.h"

#include <cmath>

#include "base/saturate.h"

namespace velmora {

Viewport letterbox_viewport(float window_width, float window_height, float stage_width,
                            float stage_height) {
  // fmin takes the other ratio when one of them is NaN.
  const float s = std::fmin(window_width / stage_width, window_height / stage_height);
  const float scaled_width = stage_width * s;
  const float scaled_height = stage_height * s;
  Viewport v;
  v.x = saturate_cast<int32_t>((window_width - scaled_width) * 0.5f);
  v.y = saturate_cast<int32_t>((window_height - scaled_height) * 0.5f);
  v.width = saturate_cast<int32_t>(scaled_width);
  v.height = saturate_cast<int32_t>(scaled_height);
  return v;
}

Point window_to_stage(Point window_point, float window_width, float window_height,
                      float stage_width, float stage_height) {
  const Viewport v = letterbox_viewport(window_width, window_height, stage_width, stage_height);
  const float k = static_cast<float>(v.width) / stage_width;
  // The viewport's top edge, counted from the window's top. Summed wide: both terms may be
  // saturated.
  const float top = window_height - static_cast<float>(static_cast<int64_t>(v.y) + v.height);
  return Point{(window_point.x - static_cast<float>(v.x)) / k, (window_point.y - top) / k};
}

}  // namespace velmora
