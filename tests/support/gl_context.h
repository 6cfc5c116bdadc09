#pragma once
// An OpenGL context for tests: surfaceless EGL on Mesa (no window or display needed, so it
// runs the same with or without xvfb-run) drawing into offscreen framebuffers with 8-bit
// stencil that tests read back.
#include <array>
#include <cstdint>
#include <string>

#include "render/offscreen.h"

namespace velmora::test {

// Makes the process's test context current, creating it on first use (OpenGL 3.3 core).
// Returns false and sets error when no context can be had.
bool make_gl_context_current(std::string& error);

// The same for a second context of the compatibility profile, asked for as OpenGL 2.1, where
// the GLSL 1.20 form of the shaders compiles.
bool make_legacy_gl_context_current(std::string& error);

// A framebuffer with RGBA8 colour and a depth24-stencil8 buffer. With samples > 1 it is
// multisampled, and resolve() must run before the probes read it.
class GlTarget {
 public:
  GlTarget(int width, int height, int samples = 1);
  ~GlTarget();
  GlTarget(const GlTarget&) = delete;
  GlTarget& operator=(const GlTarget&) = delete;

  uint32_t framebuffer() const { return draw_.framebuffer; }
  // Where the probes read: the resolved image of a multisampled target.
  uint32_t read_framebuffer() const { return read_.framebuffer; }
  int width() const { return width_; }
  int height() const { return height_; }
  int samples() const { return samples_; }
  // The renderbuffer that holds the target's depth and stencil, every sample of it.
  uint32_t depth_stencil() const { return draw_.depth_stencil; }

  // Copies colour and stencil of a multisampled target into the image the probes read.
  void resolve();

  // Probes count rows from the top (y = 0 is the top row), as stage pixels do.
  std::array<uint8_t, 4> color_at(int x, int y) const;
  uint8_t stencil_at(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int samples_ = 1;
  OffscreenFramebuffer draw_;
  OffscreenFramebuffer read_;  // draw_ itself when single-sampled
};

}  // namespace velmora::test
