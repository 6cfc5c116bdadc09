#pragma once
// Drawing without a window: a surfaceless EGL context on Mesa (no display server needed) and
// framebuffers of our own to draw into. The snapshot tool and the GL tests use these.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/gfx.h"

namespace velmora {

enum class OffscreenProfile : uint8_t {
  Core,    // OpenGL 3.3 core
  Legacy,  // the compatibility profile, asked for as OpenGL 2.1
};

// Makes the process's context of that profile current, creating it on first use. It is never
// torn down: terminating the display unloads the driver, whose remaining allocations the leak
// checker would then report. Gives false and the reason when no context can be had.
bool make_offscreen_context_current(OffscreenProfile profile, std::string& error);

// A framebuffer with an RGBA8 colour and a depth24-stencil8 renderbuffer, multisampled when
// samples > 1. Gives 0 when the framebuffer is incomplete.
struct OffscreenFramebuffer {
  uint32_t framebuffer = 0;
  uint32_t color = 0;
  uint32_t depth_stencil = 0;
};
OffscreenFramebuffer create_offscreen_framebuffer(int width, int height, int samples);
void delete_offscreen_framebuffer(const OffscreenFramebuffer& target);

// The samples a picture drawn offscreen takes on the current GL: most_samples, fewer where the
// GL offers fewer, and at least 1 (none).
int offscreen_picture_samples(int most_samples);

// Draws one picture offscreen: draw_frame draws with a backend whose default pass goes to a
// framebuffer of width x height with offscreen_picture_samples(most_samples); the picture is
// then resolved and read back as RGBA rows, the bottom row first. Gives nothing when the GL
// cannot make the framebuffers.
std::optional<std::vector<uint8_t>> draw_offscreen_picture(
    int width, int height, int most_samples, const std::function<void(GlBackend&)>& draw_frame);

}  // namespace velmora
