/*
 * Realises the GfxBackend interface on a current OpenGL context reached through libepoxy. Shaders,
 * textures, pipelines and buffers live in vectors inside GlBackend::State and are named by handles
 * whose id is the index plus one. Shader sources written as GLSL ES 1.00 are rewritten by
 * translate_shader_source for the dialect chosen at construction, then compiled and linked. Every
 * apply_* method and draw go through set_cached, which skips a GL call when the cached value
 * already matches, so no other code may change the context's state. apply_bindings only records
 * the vertex buffer; draw binds it and sets the attribute pointers from the current pipeline's
 * layout, so apply_pipeline and apply_bindings must come before draw, and apply_uniforms writes to
 * the shader of the pipeline applied last.
 */
#include "render/gfx.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstring>

namespace velmora {

namespace {

// One uniform's place in the caller's block: offset and size are in bytes, size being 16 per
// Float4 or 64 per Mat4 element times count. Location is -1 when the linked program has no such
// active uniform; then only the held copy is updated.
struct GlUniform {
  GLint location = -1;
  UniformType type = UniformType::Float4;
  uint32_t count = 1;
  size_t offset = 0;
  size_t size = 0;
};

// uploaded is as long as the whole uniform block and starts zeroed; has_uploaded stays false until
// the first apply_uniforms, so the first block is sent in full even where it equals those zeros.
struct GlShader {
  GLuint program = 0;
  std::vector<GlUniform> uniforms;
  // What each uniform holds now, so unchanged values are not uploaded again.
  std::vector<std::byte> uploaded;
  bool has_uploaded = false;
};

// filter and wrap mirror what was last set on the texture object, so the setters can return early
// on a repeated value.
struct GlTexture {
  GLuint name = 0;
  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Clamp;
};

struct GlBuffer {
  GLuint name = 0;
  BufferKind kind = BufferKind::Vertex;
};

// Grouped so that set_cached compares and sends together the values that one GL call takes.
struct StencilFunc {
  CompareFunc compare = CompareFunc::Always;
  uint8_t reference = 0;
  uint8_t read_mask = 0;
  bool operator==(const StencilFunc&) const = default;
};

struct StencilOps {
  StencilOp fail = StencilOp::Keep;
  StencilOp depth_fail = StencilOp::Keep;
  StencilOp pass = StencilOp::Keep;
  bool operator==(const StencilOps&) const = default;
};

struct BlendFunc {
  BlendFactor src_rgb = BlendFactor::One;
  BlendFactor dst_rgb = BlendFactor::Zero;
  BlendFactor src_alpha = BlendFactor::One;
  BlendFactor dst_alpha = BlendFactor::Zero;
  bool operator==(const BlendFunc&) const = default;
};

// The pair draw compares with its cache: a change of either the vertex buffer or the pipeline's
// layout sends the attribute pointers again.
struct AttributeSource {
  GLuint buffer = 0;
  VertexLayout layout;
  bool operator==(const AttributeSource&) const = default;
};

using Rectangle = std::array<int, 4>;

// Sets a piece of GL state only when it differs from what was last set; an empty cache
// entry means "unknown", so the first call always goes through.
template <typename T, typename Apply>
void set_cached(std::optional<T>& cached, const T& value, Apply apply) {
  if (cached && *cached == value) return;
  apply(value);
  cached = value;
}

GLenum gl_blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

GLenum gl_compare(CompareFunc f) {
  // Only Equal has its own GL function; any other value, which in the header is just Always,
  // becomes GL_ALWAYS.
  return f == CompareFunc::Equal ? GL_EQUAL : GL_ALWAYS;
}

GLenum gl_stencil_op(StencilOp op) {
  switch (op) {
    case StencilOp::Keep:
      return GL_KEEP;
    case StencilOp::Zero:
      return GL_ZERO;
    case StencilOp::Replace:
      return GL_REPLACE;
    case StencilOp::Invert:
      return GL_INVERT;
    case StencilOp::IncrementClamp:
      // GL_INCR and GL_DECR saturate at the ends of the stencil range rather than wrapping.
      return GL_INCR;
    case StencilOp::DecrementClamp:
      return GL_DECR;
  }
  return GL_KEEP;
}

// ASCII letters, digits and underscore, the characters GLSL identifiers are made of.
bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces whole identifiers by the table's words (an empty word deletes the identifier).
template <size_t N>
std::string replace_words(std::string_view text,
                          const std::array<std::pair<std::string_view, std::string_view>, N>& map) {
  std::string out;
  out.reserve(text.size() + 32);
  size_t i = 0;
  while (i < text.size()) {
    if (!is_identifier_char(text[i])) {
      out += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size() && is_identifier_char(text[j])) ++j;
    std::string_view word = text.substr(i, j - i);
    std::string_view replacement = word;
    for (const auto& [from, to] : map) {
      if (word == from) replacement = to;
    }
    out += replacement;
    i = j;
  }
  return out;
}

// Drops whole lines that are precision statements (GLSL 1.20 has no precision qualifiers).
std::string drop_precision_lines(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    // Each line keeps its newline, so kept lines are copied back unchanged; a last line without
    // one runs to the end of the text.
    std::string_view line = text.substr(i, next - i);
    size_t first = line.find_first_not_of(" \t");
    // Blank lines are kept; a line is dropped only when its first non-blank text is "precision"
    // followed by a space, e.g. "  precision mediump float;".
    if (first == std::string_view::npos || line.substr(first).substr(0, 10) != "precision ") {
      out += line;
    }
    i = next;
  }
  return out;
}

std::string compile_log(GLuint object, bool program) {
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The reported length counts the terminating NUL, so the string is cut back below to the count
  // GL says it wrote; a zero or negative length gives an empty log.
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  GLsizei written = 0;
  if (length > 0) {
    if (program) {
      glGetProgramInfoLog(object, length, &written, log.data());
    } else {
      glGetShaderInfoLog(object, length, &written, log.data());
    }
  }
  log.resize(static_cast<size_t>(written > 0 ? written : 0));
  return log;
}

// Compiles one stage; on failure returns 0 and sets error.
GLuint compile_stage(GLenum kind, const std::string& source, std::string& error) {
  // On failure the shader object is deleted here, so the caller owns only a nonzero result.
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = (kind == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") +
            compile_log(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlslDialect detect_glsl_dialect() {
  // epoxy_gl_version gives the version times ten: desktop 3.3 gives 33 and Glsl140, desktop 2.1
  // gives 21 and Glsl120; any ES context keeps its sources as written.
  if (!epoxy_is_desktop_gl()) return GlslDialect::Es100;
  return epoxy_gl_version() >= 31 ? GlslDialect::Glsl140 : GlslDialect::Glsl120;
}

std::string translate_shader_source(std::string_view source, ShaderStage stage,
                                    GlslDialect dialect) {
  if (dialect == GlslDialect::Es100) return std::string(source);
  // Everything after the version line; a source without one is taken whole.
  std::string_view body = source;
  // Only a "#version" at the very start is stripped, up to and including its newline; a source
  // that is only that line leaves an empty body.
  if (body.substr(0, 8) == "#version") {
    size_t end = body.find('\n');
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
  }
  std::string out;
  // For 1.40, attribute and varying become in or out by stage, texture2D becomes texture, and
  // gl_FragColor becomes a declared output that create_shader binds to colour number 0.
  if (dialect == GlslDialect::Glsl140) {
    const bool vertex = stage == ShaderStage::Vertex;
    const std::array<std::pair<std::string_view, std::string_view>, 4> words{{
        {"attribute", "in"},
        {"varying", vertex ? "out" : "in"},
        {"texture2D", "texture"},
        {"gl_FragColor", "frag_color"},
    }};
    out = "#version 140\n";
    // Only the fragment stage declares frag_color, right after the version line so that it comes
    // before any use in the body.
    if (!vertex) out += "out vec4 frag_color;\n";
    out += replace_words(body, words);
  } else {
    // Precision statements are dropped first, then any remaining qualifier word is deleted, e.g.
    // "varying mediump vec2 uv;" becomes "varying  vec2 uv;".
    const std::array<std::pair<std::string_view, std::string_view>, 3> words{{
        {"highp", ""},
        {"mediump", ""},
        {"lowp", ""},
    }};
    out = "#version 120\n";
    out += replace_words(drop_precision_lines(body), words);
  }
  return out;
}

// Owns every object the backend made and the cache of context state; each optional starts empty,
// meaning unknown, so the first set of each piece of state reaches GL.
struct GlBackend::State {
  GlslDialect dialect = GlslDialect::Glsl140;
  bool has_framebuffers = false;
  bool has_instancing = false;
  GLuint vertex_array = 0;

  // Objects are only appended here, so a handle's id is its index plus one.
  std::vector<GlShader> shaders;
  std::vector<GlTexture> textures;
  std::vector<PipelineDesc> pipelines;
  std::vector<GlBuffer> buffers;

  // 0 and no fixed size until set_default_framebuffer; while fixed_size is empty, drawable_size
  // asks SDL.
  uint32_t default_framebuffer = 0;
  std::optional<DrawableSize> fixed_size;

  // The state last set on the context.
  PipelineHandle current_pipeline;
  std::optional<GLuint> program;
  std::optional<bool> blend_enabled;
  std::optional<BlendFunc> blend_func;
  std::optional<bool> stencil_enabled;
  std::optional<StencilFunc> stencil_func;
  std::optional<StencilOps> stencil_ops;
  std::optional<uint8_t> stencil_write_mask;
  std::optional<bool> color_write;
  std::optional<bool> scissor_enabled;
  std::optional<Rectangle> viewport;
  std::optional<Rectangle> scissor;
  std::optional<GLuint> array_buffer;
  std::optional<GLuint> element_buffer;
  std::optional<GLuint> texture;
  std::optional<AttributeSource> attribute_source;
  GLuint pending_vertex_buffer = 0;

  // Each lookup takes id - 1 as the index and answers null (or name 0 for buffers) for id 0 or an
  // id past the end, e.g. id 3 with two shaders gives null.
  GlShader* shader_of(ShaderHandle h) {
    return h.id >= 1 && h.id <= shaders.size() ? &shaders[h.id - 1] : nullptr;
  }
  GlTexture* texture_of(TextureHandle h) {
    return h.id >= 1 && h.id <= textures.size() ? &textures[h.id - 1] : nullptr;
  }
  const PipelineDesc* pipeline_of(PipelineHandle h) const {
    return h.id >= 1 && h.id <= pipelines.size() ? &pipelines[h.id - 1] : nullptr;
  }
  GLuint buffer_name(BufferHandle h) const {
    return h.id >= 1 && h.id <= buffers.size() ? buffers[h.id - 1].name : 0;
  }

  // These keep the cached bindings in step with GL: any bind of a texture, buffer or program in
  // this file has to go through them, or the cache no longer matches the context.
  void bind_texture(GLuint name) {
    set_cached(texture, name, [](GLuint n) { glBindTexture(GL_TEXTURE_2D, n); });
  }
  void bind_array_buffer(GLuint name) {
    set_cached(array_buffer, name, [](GLuint n) { glBindBuffer(GL_ARRAY_BUFFER, n); });
  }
  void bind_element_buffer(GLuint name) {
    set_cached(element_buffer, name, [](GLuint n) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, n); });
  }
  void use_program(GLuint name) {
    set_cached(program, name, [](GLuint n) { glUseProgram(n); });
  }
};

// Takes the dialect of the context current at construction.
GlBackend::GlBackend() : GlBackend(detect_glsl_dialect()) {}

GlBackend::GlBackend(GlslDialect dialect) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.dialect = dialect;
  const bool desktop = epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
  // Framebuffer objects are core from version 3.0; below that the ARB extension is looked for, and
  // without either begin_default_pass never binds a framebuffer.
  s.has_framebuffers = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
  // Instancing needs desktop 3.1 or ES 3.0; without it draw issues one plain draw whatever the
  // instance count.
  s.has_instancing = version >= 31 || (!desktop && version >= 30);
  // A core profile draws nothing without a vertex array object; one is enough for us.
  if (version >= 30 || epoxy_has_gl_extension("GL_ARB_vertex_array_object")) {
    glGenVertexArrays(1, &s.vertex_array);
    glBindVertexArray(s.vertex_array);
  }
  // Fixed state that no pipeline changes: no depth test or writes, no culling, additive blending,
  // unit 0 active for every texture bind, unpadded pixel rows, and attribute 0 enabled once for
  // good while draw switches attribute 1.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBlendEquation(GL_FUNC_ADD);
  glActiveTexture(GL_TEXTURE0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glEnableVertexAttribArray(0);
}

GlBackend::~GlBackend() = default;

// Takes effect at the next begin_default_pass; from then on drawable_size reports this width and
// height instead of asking SDL.
void GlBackend::set_default_framebuffer(uint32_t framebuffer, int width, int height) {
  state_->default_framebuffer = framebuffer;
  state_->fixed_size = DrawableSize{static_cast<float>(width), static_cast<float>(height)};
}

// Any failure leaves result.shader empty, with the log in result.error, and deletes the objects
// made so far.
ShaderResult GlBackend::create_shader(const ShaderDesc& desc) {
  State& s = *state_;
  ShaderResult result;
  GLuint vs = compile_stage(
      GL_VERTEX_SHADER, translate_shader_source(desc.vertex_source, ShaderStage::Vertex, s.dialect),
      result.error);
  // A vertex failure returns before the fragment stage is tried, so only the first error is
  // reported.
  if (vs == 0) return result;
  GLuint fs =
      compile_stage(GL_FRAGMENT_SHADER,
                    translate_shader_source(desc.fragment_source, ShaderStage::Fragment, s.dialect),
                    result.error);
  if (fs == 0) {
    glDeleteShader(vs);
    return result;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  for (size_t i = 0; i < desc.attributes.size(); ++i) {
    // Attributes take locations 0, 1, ... in list order; these bindings only take effect at the
    // link below.
    glBindAttribLocation(program, static_cast<GLuint>(i), desc.attributes[i].c_str());
  }
  // Only 1.40 sources declare frag_color, and its colour number has to be bound before linking.
  if (s.dialect == GlslDialect::Glsl140) glBindFragDataLocation(program, 0, "frag_color");
  glLinkProgram(program);
  // Deleting the attached stages only flags them; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    result.error = "link: " + compile_log(program, true);
    glDeleteProgram(program);
    return result;
  }

  GlShader shader;
  shader.program = program;
  size_t offset = 0;
  // Offsets pack the uniforms in declaration order with no gaps, e.g. a Mat4 then a Float4[2] get
  // offsets 0 and 64 and sizes 64 and 32, a block of 96 bytes.
  for (const UniformDesc& u : desc.uniforms) {
    GlUniform gu;
    gu.location = glGetUniformLocation(program, u.name.c_str());
    gu.type = u.type;
    gu.count = u.array_count;
    gu.offset = offset;
    gu.size = (u.type == UniformType::Mat4 ? 64 : 16) * static_cast<size_t>(u.array_count);
    offset += gu.size;
    shader.uniforms.push_back(gu);
  }
  shader.uploaded.resize(offset);
  // glUniform1i acts on the program in use, so the program is made current first, through the
  // cache; an unknown sampler name gives location -1, which GL ignores.
  s.use_program(program);
  for (size_t i = 0; i < desc.samplers.size(); ++i) {
    glUniform1i(glGetUniformLocation(program, desc.samplers[i].c_str()), static_cast<GLint>(i));
  }
  s.shaders.push_back(std::move(shader));
  result.shader = ShaderHandle{static_cast<uint32_t>(s.shaders.size())};
  return result;
}

TextureHandle GlBackend::create_texture(uint32_t width, uint32_t height,
                                        std::span<const uint8_t> rgba) {
  State& s = *state_;
  GLuint name = 0;
  glGenTextures(1, &name);
  s.bind_texture(name);
  // These defaults must match the GlTexture record pushed below, since the setters compare against
  // it and would otherwise skip a needed change.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Short data would make GL read past the caller's buffer: upload nothing then.
  const bool complete = rgba.size() >= static_cast<size_t>(width) * height * 4;
  // The texture is allocated either way, its contents undefined when the data fall short: e.g. 2 x
  // 3 pixels need 24 bytes, and 23 leave it unfilled.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               complete ? rgba.data() : nullptr);
  s.textures.push_back(GlTexture{name, TextureFilter::Linear, TextureWrap::Clamp});
  return TextureHandle{static_cast<uint32_t>(s.textures.size())};
}

void GlBackend::set_texture_filter(TextureHandle texture, TextureFilter filter) {
  State& s = *state_;
  GlTexture* t = s.texture_of(texture);
  // Unknown handles and unchanged settings return without a GL call; the bind below goes through
  // the cache, so a later apply_bindings binds its own texture again.
  if (t == nullptr || t->filter == filter) return;
  s.bind_texture(t->name);
  const GLint mode = filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
  t->filter = filter;
}

void GlBackend::set_texture_wrap(TextureHandle texture, TextureWrap wrap) {
  State& s = *state_;
  GlTexture* t = s.texture_of(texture);
  // Both axes take the same mode; unknown handles and unchanged modes return early as for the
  // filter.
  if (t == nullptr || t->wrap == wrap) return;
  s.bind_texture(t->name);
  const GLint mode = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
  t->wrap = wrap;
}

PipelineHandle GlBackend::create_pipeline(const PipelineDesc& desc) {
  // Stores a copy of the descriptor; nothing reaches GL until apply_pipeline, and the shader
  // handle is not checked here.
  state_->pipelines.push_back(desc);
  return PipelineHandle{static_cast<uint32_t>(state_->pipelines.size())};
}

void GlBackend::apply_pipeline(PipelineHandle pipeline) {
  State& s = *state_;
  // Applying the current pipeline again does nothing; an unknown handle leaves the current
  // pipeline and all state as they were.
  if (pipeline == s.current_pipeline) return;
  const PipelineDesc* p = s.pipeline_of(pipeline);
  if (p == nullptr) return;
  s.current_pipeline = pipeline;
  // A pipeline whose shader handle names no shader keeps whichever program was in use.
  if (const GlShader* shader = s.shader_of(p->shader)) s.use_program(shader->program);

  set_cached(s.blend_enabled, p->blend.enabled,
             [](bool on) { on ? glEnable(GL_BLEND) : glDisable(GL_BLEND); });
  // The blend function is sent only while blending is on; turning blending off leaves the cached
  // function, so a later pipeline with the same function skips the call.
  if (p->blend.enabled) {
    const BlendFunc func{p->blend.src_rgb, p->blend.dst_rgb, p->blend.src_alpha,
                         p->blend.dst_alpha};
    set_cached(s.blend_func, func, [](const BlendFunc& f) {
      glBlendFuncSeparate(gl_blend_factor(f.src_rgb), gl_blend_factor(f.dst_rgb),
                          gl_blend_factor(f.src_alpha), gl_blend_factor(f.dst_alpha));
    });
  }

  const StencilState& st = p->stencil;
  set_cached(s.stencil_enabled, st.enabled,
             [](bool on) { on ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST); });
  // As for blending, the function and operations are sent only while the test is on.
  if (st.enabled) {
    set_cached(s.stencil_func, StencilFunc{st.compare, st.reference, st.read_mask},
               [](const StencilFunc& f) {
                 glStencilFunc(gl_compare(f.compare), f.reference, f.read_mask);
               });
    set_cached(s.stencil_ops, StencilOps{st.fail_op, st.depth_fail_op, st.pass_op},
               [](const StencilOps& o) {
                 glStencilOp(gl_stencil_op(o.fail), gl_stencil_op(o.depth_fail),
                             gl_stencil_op(o.pass));
               });
  }
  // The write mask also limits clears, so it follows the pipeline even with the test off.
  set_cached(s.stencil_write_mask, st.write_mask, [](uint8_t m) { glStencilMask(m); });
  // One flag masks all four channels together.
  set_cached(s.color_write, p->color_write, [](bool on) {
    const GLboolean v = on ? GL_TRUE : GL_FALSE;
    glColorMask(v, v, v, v);
  });
}

// The data are uploaded once with GL_STATIC_DRAW; the bind goes through the cache, so a new index
// buffer displaces the one apply_bindings set until apply_bindings runs again.
BufferHandle GlBackend::create_buffer(BufferKind kind, std::span<const std::byte> data) {
  State& s = *state_;
  GLuint name = 0;
  glGenBuffers(1, &name);
  if (kind == BufferKind::Vertex) {
    s.bind_array_buffer(name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(),
                 GL_STATIC_DRAW);
  } else {
    s.bind_element_buffer(name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(),
                 GL_STATIC_DRAW);
  }
  s.buffers.push_back(GlBuffer{name, kind});
  return BufferHandle{static_cast<uint32_t>(s.buffers.size())};
}

// Unknown or zero handles bind name 0, so Bindings{} unbinds the element buffer and texture and
// leaves no vertex buffer for the next draw.
void GlBackend::apply_bindings(const Bindings& bindings) {
  State& s = *state_;
  // The attribute pointer is set at draw time, when the pipeline's layout is known too.
  s.pending_vertex_buffer = s.buffer_name(bindings.vertex_buffer);
  s.bind_element_buffer(s.buffer_name(bindings.index_buffer));
  const GlTexture* t = s.texture_of(bindings.texture);
  s.bind_texture(t != nullptr ? t->name : 0);
}

// Writes to the shader of the pipeline applied last; with none, the block is ignored. Only
// uniforms whose bytes differ from the held copy are sent.
void GlBackend::apply_uniforms(std::span<const std::byte> block) {
  State& s = *state_;
  const PipelineDesc* p = s.pipeline_of(s.current_pipeline);
  GlShader* shader = p != nullptr ? s.shader_of(p->shader) : nullptr;
  if (shader == nullptr) return;
  for (const GlUniform& u : shader->uniforms) {
    // A block too short for a uniform stops the walk there, e.g. a 70-byte block covers a leading
    // Mat4 (64 bytes) but not a Float4 at offset 64, so that one and all after it are not sent.
    if (u.offset + u.size > block.size()) break;
    const std::byte* src = block.data() + u.offset;
    std::byte* held = shader->uploaded.data() + u.offset;
    if (shader->has_uploaded && std::memcmp(held, src, u.size) == 0) continue;
    std::memcpy(held, src, u.size);
    // The held copy is updated even for a uniform the program lacks, so it keeps matching the
    // block.
    if (u.location < 0) continue;
    // Copied out so the floats are properly aligned whatever the caller's buffer is.
    std::array<float, 16> values{};
    // Element i goes to location + i in its own call, each u.size / u.count bytes: 16 for Float4,
    // 64 for Mat4, which the 16-float array holds; an array_count of 0 gives size 0, and nothing
    // is sent.
    for (uint32_t i = 0; i < u.count; ++i) {
      std::memcpy(values.data(), src + i * (u.size / u.count), u.size / u.count);
      if (u.type == UniformType::Mat4) {
        glUniformMatrix4fv(u.location + static_cast<GLint>(i), 1, GL_FALSE, values.data());
      } else {
        glUniform4fv(u.location + static_cast<GLint>(i), 1, values.data());
      }
    }
  }
  shader->has_uploaded = true;
}

void GlBackend::apply_viewport(int x, int y, int width, int height) {
  set_cached(state_->viewport, Rectangle{x, y, width, height},
             [](const Rectangle& r) { glViewport(r[0], r[1], r[2], r[3]); });
}

// The scissor clips only while its test is on, which begin_default_pass turns on.
void GlBackend::apply_scissor(int x, int y, int width, int height) {
  set_cached(state_->scissor, Rectangle{x, y, width, height},
             [](const Rectangle& r) { glScissor(r[0], r[1], r[2], r[3]); });
}

// Either part may be left out, and with neither no GL call is made; the clear values themselves
// are set each time rather than cached.
void GlBackend::clear(std::optional<Rgba> color, std::optional<uint8_t> stencil) {
  GLbitfield bits = 0;
  if (color) {
    glClearColor(color->r, color->g, color->b, color->a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (stencil) {
    glClearStencil(*stencil);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits != 0) glClear(bits);
}

// Sizes are truncated to whole pixels, e.g. an offscreen 640 x 480 target gives viewport and
// scissor (0, 0, 640, 480).
void GlBackend::begin_default_pass() {
  State& s = *state_;
  if (s.has_framebuffers) glBindFramebuffer(GL_FRAMEBUFFER, s.default_framebuffer);
  const DrawableSize size = drawable_size();
  const int w = static_cast<int>(size.width);
  const int h = static_cast<int>(size.height);
  // Nothing in this file turns the test off, so the cache sends this only on the first pass.
  set_cached(s.scissor_enabled, true, [](bool) { glEnable(GL_SCISSOR_TEST); });
  apply_viewport(0, 0, w, h);
  apply_scissor(0, 0, w, h);
}

// OpenGL has no render passes and the window shell swaps the buffers, so neither the end of
// a pass nor the commit of a frame has anything left to do here.
void GlBackend::end_pass() {}
void GlBackend::commit_frame() {}

void GlBackend::draw(uint32_t first, uint32_t count, uint32_t instances) {
  State& s = *state_;
  // Returns before any state changes when there is nothing to draw.
  if (count == 0 || instances == 0) return;
  const PipelineDesc* p = s.pipeline_of(s.current_pipeline);
  // Without a valid current pipeline the default layout is used: two floats at offset 0 with an
  // 8-byte stride.
  const VertexLayout layout = p != nullptr ? p->layout : VertexLayout{};
  // Attribute pointers capture the array buffer bound when they are set, so it is bound just
  // before; both are sent again only when the buffer or layout differs from the last draw's.
  set_cached(s.attribute_source, AttributeSource{s.pending_vertex_buffer, layout},
             [&s](const AttributeSource& a) {
               s.bind_array_buffer(a.buffer);
               glVertexAttribPointer(0, static_cast<GLint>(a.layout.components), GL_FLOAT, GL_FALSE,
                                     static_cast<GLsizei>(a.layout.stride),
                                     reinterpret_cast<const void*>(uintptr_t{a.layout.offset}));
               // Attribute 1 is enabled only for layouts with a second attribute; attribute 0
               // stays enabled from the constructor.
               if (a.layout.second_components == 0) {
                 glDisableVertexAttribArray(1);
                 return;
               }
               glEnableVertexAttribArray(1);
               glVertexAttribPointer(
                   1, static_cast<GLint>(a.layout.second_components), GL_FLOAT, GL_FALSE,
                   static_cast<GLsizei>(a.layout.stride),
                   reinterpret_cast<const void*>(uintptr_t{a.layout.second_offset}));
             });
  // first counts 32-bit indices, so the byte offset into the element buffer is first * 4, e.g.
  // first 6 starts 24 bytes in.
  const auto* offset = reinterpret_cast<const void*>(uintptr_t{first} * sizeof(uint32_t));
  if (instances == 1 || !s.has_instancing) {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, offset);
  } else {
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, offset,
                            static_cast<GLsizei>(instances));
  }
}

DrawableSize GlBackend::drawable_size() {
  // A fixed size wins; otherwise the current SDL GL window's drawable size in pixels, or 0 x 0
  // when no window is current.
  if (state_->fixed_size) return *state_->fixed_size;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (window == nullptr) return {};
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return DrawableSize{static_cast<float>(w), static_cast<float>(h)};
}

uint32_t GlBackend::max_texture_size() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  // A zero or negative answer from GL gives 0.
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}

}  // namespace velmora
