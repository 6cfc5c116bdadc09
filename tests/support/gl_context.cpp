#include "support/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>

namespace velmora::test {

namespace {

// A surfaceless EGL context on Mesa: no window and no display server, so nothing but the GL
// driver is loaded (a windowing library's session-bus connection would trip the leak checker).
struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::string error;
};

std::string egl_error(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed with EGL error " + code;
}

// core: OpenGL 3.3 core profile; else the compatibility profile asked for as 2.1.
Context create_context(bool core) {
  Context c;
  c.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (c.display == EGL_NO_DISPLAY || eglInitialize(c.display, &major, &minor) != EGL_TRUE) {
    c.error = egl_error("eglInitialize (surfaceless platform)");
    return c;
  }
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    c.error = egl_error("eglBindAPI");
    return c;
  }
  // The surfaceless platform offers pbuffer configs only; no surface is ever made.
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglChooseConfig(c.display, config_attributes, &config, 1, &configs) != EGL_TRUE ||
      configs == 0) {
    c.error = egl_error("eglChooseConfig");
    return c;
  }
  const EGLint context_attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,
      core ? 3 : 2,
      EGL_CONTEXT_MINOR_VERSION,
      core ? 3 : 1,
      EGL_CONTEXT_OPENGL_PROFILE_MASK,
      core ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
      EGL_NONE};
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, context_attributes);
  if (c.context == EGL_NO_CONTEXT) c.error = egl_error("eglCreateContext");
  return c;
}

// Never torn down: terminating the display unloads the driver, after which the leak checker
// of the sanitizer build takes the driver's remaining allocations for leaks.
Context& test_context(bool core) {
  if (core) {
    static Context core_context = create_context(true);
    return core_context;
  }
  static Context legacy_context = create_context(false);
  return legacy_context;
}

bool make_current(bool core, std::string& error) {
  const Context& c = test_context(core);
  if (c.context == EGL_NO_CONTEXT) {
    error = c.error;
    return false;
  }
  if (eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context) != EGL_TRUE) {
    error = egl_error("eglMakeCurrent");
    return false;
  }
  return true;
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

GLuint make_framebuffer(GLuint& color, GLuint& depth_stencil, int samples, int width, int height) {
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
  return make_current(true, error);
}

bool make_legacy_gl_context_current(std::string& error) {
  return make_current(false, error);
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
