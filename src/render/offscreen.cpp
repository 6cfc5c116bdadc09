/*
 * Keeps one surfaceless EGL context per profile, made on first request on Mesa's surfaceless
 * platform with desktop OpenGL bound, and renders through framebuffers built from a colour and a
 * depth-stencil renderbuffer. draw_offscreen_picture makes a multisampled framebuffer and a
 * single-sampled one, lets the caller draw into the first through a GlBackend, blits it into the
 * second, reads the pixels back and deletes both. Every framebuffer call issues GL commands, so
 * make_offscreen_context_current must have succeeded on the calling thread first.
 */
#include "render/offscreen.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velmora {
namespace {

// Success shows only in context: every failure before eglCreateContext leaves it EGL_NO_CONTEXT,
// even when display was already set, and error then holds the reason.
struct OffscreenContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::string error;
};

// Must run straight after the failing EGL call, since eglGetError reports the last error of this
// thread and then resets it.
std::string egl_error(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed with EGL error " + code;
}

OffscreenContext create_context(OffscreenProfile profile) {
  OffscreenContext c;
  // Asking EGL_NO_DISPLAY gives the client extensions; platform_base supplies
  // eglGetPlatformDisplayEXT and the Mesa extension the surfaceless platform, so both are required
  // before either is used.
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (extensions == nullptr || std::strstr(extensions, "EGL_EXT_platform_base") == nullptr ||
      std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr) {
    c.error = "no surfaceless EGL platform";
    return c;
  }
  c.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (c.display == EGL_NO_DISPLAY || eglInitialize(c.display, &major, &minor) != EGL_TRUE) {
    c.error = egl_error("eglInitialize (surfaceless platform)");
    return c;
  }
  // Selects desktop OpenGL rather than GLES for the context created below on this thread.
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
  const bool core = profile == OffscreenProfile::Core;
  const EGLint context_attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,
      core ? 3 : 2,
      EGL_CONTEXT_MINOR_VERSION,
      core ? 3 : 1,
      EGL_CONTEXT_OPENGL_PROFILE_MASK,
      core ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
      EGL_NONE};
  // Shares objects with no other context, so the Core and Legacy contexts never see each other's
  // names.
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, context_attributes);
  if (c.context == EGL_NO_CONTEXT) c.error = egl_error("eglCreateContext");
  return c;
}

// Function-local statics make each profile's creation run once, with thread-safe initialisation; a
// failed attempt is cached too, so later calls report the stored error without retrying.
const OffscreenContext& context_of(OffscreenProfile profile) {
  if (profile == OffscreenProfile::Core) {
    static const OffscreenContext core = create_context(OffscreenProfile::Core);
    return core;
  }
  static const OffscreenContext legacy = create_context(OffscreenProfile::Legacy);
  return legacy;
}

// Samples of 1 or less choose plain storage, so a sample count of 0 is accepted as single-sampled.
void make_renderbuffer(GLuint& name, GLenum format, int samples, int width, int height) {
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  }
}

// A multisampled image cannot be read; the blit resolves it into the single-sampled one.
std::vector<uint8_t> resolve_and_read(const OffscreenFramebuffer& drawn,
                                      const OffscreenFramebuffer& resolved, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.framebuffer);
  // The scissor test clips blits, so a scissor left on by the drawing would cut the copied
  // picture.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Sized in size_t so width * height * 4 cannot overflow int for large pictures.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.framebuffer);
  // With alignment 1 each row is exactly width * 4 bytes, matching the buffer's size.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace

bool make_offscreen_context_current(OffscreenProfile profile, std::string& error) {
  const OffscreenContext& c = context_of(profile);
  if (c.context == EGL_NO_CONTEXT) {
    error = c.error;
    return false;
  }
  // No surfaces are passed; drawing goes only to framebuffers made afterwards.
  if (eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context) != EGL_TRUE) {
    error = egl_error("eglMakeCurrent");
    return false;
  }
  return true;
}

// Leaves the new framebuffer bound to GL_FRAMEBUFFER when it succeeds.
OffscreenFramebuffer create_offscreen_framebuffer(int width, int height, int samples) {
  OffscreenFramebuffer target;
  GLuint fbo = 0;
  GLuint color = 0;
  GLuint depth_stencil = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  make_renderbuffer(color, GL_RGBA8, samples, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  make_renderbuffer(depth_stencil, GL_DEPTH24_STENCIL8, samples, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth_stencil);
  // Filled before the completeness check so that a failure frees all three names through
  // delete_offscreen_framebuffer.
  target.framebuffer = fbo;
  target.color = color;
  target.depth_stencil = depth_stencil;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    delete_offscreen_framebuffer(target);
    return {};
  }
  return target;
}

void delete_offscreen_framebuffer(const OffscreenFramebuffer& target) {
  // Zero names are skipped, so the empty result of a failed creation may be passed here.
  if (target.framebuffer != 0) glDeleteFramebuffers(1, &target.framebuffer);
  if (target.color != 0) glDeleteRenderbuffers(1, &target.color);
  if (target.depth_stencil != 0) glDeleteRenderbuffers(1, &target.depth_stencil);
}

int offscreen_picture_samples(int most_samples) {
  GLint offered = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &offered);
  // For example, most_samples 8 with 4 offered gives 4, and most_samples 0 gives 1.
  return std::max(1, std::min<int>(most_samples, offered));
}

std::optional<std::vector<uint8_t>> draw_offscreen_picture(
    int width, int height, int most_samples, const std::function<void(GlBackend&)>& draw_frame) {
  const OffscreenFramebuffer drawn =
      create_offscreen_framebuffer(width, height, offscreen_picture_samples(most_samples));
  const OffscreenFramebuffer resolved = create_offscreen_framebuffer(width, height, 1);
  std::optional<std::vector<uint8_t>> pixels;
  // When either framebuffer failed, draw_frame is never called and the result stays empty; both
  // are still deleted below.
  if (drawn.framebuffer != 0 && resolved.framebuffer != 0) {
    GlBackend backend;
    // Redirects the backend's default pass to the multisampled framebuffer instead of framebuffer
    // 0.
    backend.set_default_framebuffer(drawn.framebuffer, width, height);
    draw_frame(backend);
    pixels = resolve_and_read(drawn, resolved, width, height);
  }
  delete_offscreen_framebuffer(drawn);
  delete_offscreen_framebuffer(resolved);
  return pixels;
}

}  // namespace velmora
