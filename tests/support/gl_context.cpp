/*
 * Gives renderer tests an offscreen GL context, in a core or legacy profile, and a GlTarget to
 * draw into and read pixels back from. GlTarget draws into draw_. With more than one sample it
 * also owns a single-sample read_ framebuffer, and resolve blits colour and stencil into it. So on
 * a multisampled target, resolve must run between drawing and color_at or stencil_at, which read
 * only read_. With one sample, read_ is draw_ itself and resolve does nothing.
 */
#include "support/gl_context.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace velmora::test {

bool make_gl_context_current(std::string& error) {
  return make_offscreen_context_current(OffscreenProfile::Core, error);
}

bool make_legacy_gl_context_current(std::string& error) {
  return make_offscreen_context_current(OffscreenProfile::Legacy, error);
}

GlTarget::GlTarget(int width, int height, int samples)
    : width_(width),
      height_(height),
      samples_(samples),
      draw_(create_offscreen_framebuffer(width, height, samples)),
      read_(samples > 1 ? create_offscreen_framebuffer(width, height, 1) : draw_) {}

GlTarget::~GlTarget() {
  // read_ is deleted only when it is a framebuffer of its own; with one sample it shares draw_'s.
  if (read_.framebuffer != draw_.framebuffer) delete_offscreen_framebuffer(read_);
  delete_offscreen_framebuffer(draw_);
}

void GlTarget::resolve() {
  if (read_.framebuffer == draw_.framebuffer) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, read_.framebuffer);
  // The blit obeys the scissor and the write masks; a whole copy needs them open. The state
  // is put back afterwards because the renderer's backend remembers what it set.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLboolean color_mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
  GLint stencil_mask = 0;
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil_mask);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_STENCIL_BUFFER_BIT,
                    GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
  glStencilMask(static_cast<GLuint>(stencil_mask));
}

std::array<uint8_t, 4> GlTarget::color_at(int x, int y) const {
  std::array<uint8_t, 4> rgba{};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom, so y is flipped: on a target 100 high, y = 0 reads row 99.
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

uint8_t GlTarget::stencil_at(int x, int y) const {
  uint8_t value = 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
  return value;
}

}  // namespace velmora::test
