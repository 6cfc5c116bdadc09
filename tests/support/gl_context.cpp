#include "support/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace velmora::test {

namespace {

struct Context {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string error;
};

Context create_context() {
  Context c;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    c.error = std::string("SDL_Init: ") + SDL_GetError();
    return c;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  c.window = SDL_CreateWindow("velmora tests", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16,
                              16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (c.window == nullptr) {
    c.error = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return c;
  }
  c.context = SDL_GL_CreateContext(c.window);
  if (c.context == nullptr) c.error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
  return c;
}

void make_renderbuffer(GLuint& name, GLenum format, int samples, int width, int height) {
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  }
}

GLuint make_framebuffer(GLuint& color, GLuint& depth_stencil, int samples, int width,
                        int height) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  make_renderbuffer(color, GL_RGBA8, samples, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  make_renderbuffer(depth_stencil, GL_DEPTH24_STENCIL8, samples, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth_stencil);
  return fbo;
}

}  // namespace

bool make_gl_context_current(std::string& error) {
  // Kept for the whole process: creating a context per test costs more than the tests.
  static Context context = create_context();
  if (context.context == nullptr) {
    error = context.error;
    return false;
  }
  if (SDL_GL_MakeCurrent(context.window, context.context) != 0) {
    error = std::string("SDL_GL_MakeCurrent: ") + SDL_GetError();
    return false;
  }
  return true;
}

GlTarget::GlTarget(int width, int height, int samples)
    : width_(width), height_(height), samples_(samples) {
  draw_fbo_ = make_framebuffer(draw_color_, draw_depth_stencil_, samples, width, height);
  read_fbo_ = samples > 1 ? make_framebuffer(read_color_, read_depth_stencil_, 1, width, height)
                          : draw_fbo_;
}

GlTarget::~GlTarget() {
  if (read_fbo_ != draw_fbo_) {
    glDeleteFramebuffers(1, &read_fbo_);
    glDeleteRenderbuffers(1, &read_color_);
    glDeleteRenderbuffers(1, &read_depth_stencil_);
  }
  glDeleteFramebuffers(1, &draw_fbo_);
  glDeleteRenderbuffers(1, &draw_color_);
  glDeleteRenderbuffers(1, &draw_depth_stencil_);
}

void GlTarget::resolve() {
  if (read_fbo_ == draw_fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, read_fbo_);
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
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

uint8_t GlTarget::stencil_at(int x, int y) const {
  uint8_t value = 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
  return value;
}

}  // namespace velmora::test
