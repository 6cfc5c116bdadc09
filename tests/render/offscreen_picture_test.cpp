// A movie's frame drawn offscreen and read back as the snapshot tool does it, on GLs that offer
// fewer samples than the window's: stand-ins over libepoxy's entry points report the smaller
// maximum and refuse multisampled storage past it, as such a GL does.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "display/display_list.h"
#include "display/timeline.h"
#include "draw/frame.h"
#include "main/load_movie.h"
#include "platform/window_shell.h"
#include "render/offscreen.h"
#include "support/gl_context.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"

namespace velmora {
namespace {

// Plain statics: the stand-ins are plain functions put in epoxy's pointers.
struct FewerSamples {
  PFNGLGETINTEGERVPROC get_integerv = nullptr;  // the GL's own
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC storage_multisample = nullptr;
  std::optional<GLint> reported_max;  // nothing: the GL's own answer
  std::vector<GLsizei> samples_asked;
};
FewerSamples fewer;

void EPOXY_CALLSPEC get_integerv_stand_in(GLenum name, GLint* data) {
  if (name == GL_MAX_SAMPLES && fewer.reported_max) {
    *data = *fewer.reported_max;
    return;
  }
  fewer.get_integerv(name, data);
}

void EPOXY_CALLSPEC storage_multisample_stand_in(GLenum target, GLsizei samples, GLenum format,
                                                 GLsizei width, GLsizei height) {
  fewer.samples_asked.push_back(samples);
  GLint most = 0;
  get_integerv_stand_in(GL_MAX_SAMPLES, &most);
  // Such a GL fails the call and the renderbuffer keeps no storage.
  if (samples > most) return;
  fewer.storage_multisample(target, samples, format, width, height);
}

// Puts the stand-ins in for its lifetime. Each entry point is called once before: epoxy's
// pointer starts at a resolver that fills in the GL's function on the first call, and a
// resolver kept as the pass-through would call the stand-in in its place forever.
class FewerSamplesGl {
 public:
  explicit FewerSamplesGl(std::optional<GLint> reported_max) {
    GLint unused = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &unused);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, 1, 1);
    glDeleteRenderbuffers(1, &renderbuffer);
    fewer =
        FewerSamples{epoxy_glGetIntegerv, epoxy_glRenderbufferStorageMultisample, reported_max, {}};
    epoxy_glGetIntegerv = get_integerv_stand_in;
    epoxy_glRenderbufferStorageMultisample = storage_multisample_stand_in;
  }
  ~FewerSamplesGl() {
    epoxy_glGetIntegerv = fewer.get_integerv;
    epoxy_glRenderbufferStorageMultisample = fewer.storage_multisample;
  }
  FewerSamplesGl(const FewerSamplesGl&) = delete;
  FewerSamplesGl& operator=(const FewerSamplesGl&) = delete;
};

constexpr int WIDTH = 32;
constexpr int HEIGHT = 24;
using Rgb = std::array<int, 3>;
constexpr Rgb BACKGROUND{32, 64, 96};
constexpr Rgb RED{255, 0, 0};
constexpr Rgb HALF{(32 + 255 + 1) / 2, 64 / 2, 96 / 2};

// A 10 px red square at (5.6, 5.6): its left and top edges pass a tenth of a pixel after the
// centres of column and row 5, its right edge as far after the centre of column 15. A single
// sample per pixel gives those pixels all of one colour; multisampling about half of each.
std::shared_ptr<const Movie> edge_square_movie() {
  test::PlaceObject2 square;
  square.depth = 1;
  square.character_id = 1;
  square.matrix = test::BitWriter().matrix(std::nullopt, std::nullopt, 112, 112).finish();
  auto loaded = load_movie_file(
      test::movie(WIDTH, HEIGHT,
                  {test::set_background_color(32, 64, 96),
                   test::tag(2, test::solid_rect_shape_body(1, 1, 200, 200, {255, 0, 0})),
                   test::place_object2(square), test::show_frame(), test::end_tag()}));
  if (const auto* error = std::get_if<LoadError>(&loaded)) ADD_FAILURE() << error->message;
  return std::get<std::shared_ptr<const Movie>>(loaded);
}

// Rows of the picture come bottom first; y counts from the top.
testing::AssertionResult near(const std::vector<uint8_t>& picture, int x, int y, Rgb expected) {
  const size_t at = (static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + static_cast<size_t>(x)) * 4;
  for (size_t i = 0; i < 3; ++i) {
    if (std::abs(int{picture[at + i]} - expected[i]) > 8) {
      return testing::AssertionFailure()
             << "(" << x << ", " << y << ") is (" << int{picture[at]} << ", "
             << int{picture[at + 1]} << ", " << int{picture[at + 2]} << ")";
    }
  }
  return testing::AssertionSuccess();
}

struct SamplesCase {
  std::string name;
  std::optional<GLint> reported_max;  // nothing: the GL's own, at least 4 from OpenGL 3.0 on
  GLsizei samples;                    // 1: none
};
void PrintTo(const SamplesCase& c, std::ostream* out) {
  *out << c.name;
}

class OffscreenPictureTest : public testing::TestWithParam<SamplesCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::make_gl_context_current(error)) << error;
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

TEST_P(OffscreenPictureTest, DrawsWithUpToTheWindowsSamplesAsTheGlOffers) {
  const SamplesCase& c = GetParam();
  const std::shared_ptr<const Movie> movie = edge_square_movie();
  ASSERT_TRUE(movie);
  DisplayList list = new_display_list(movie);
  advance_frames(list, list.root);

  GLint drawn_samples = -1;
  std::optional<std::vector<uint8_t>> picture;
  std::vector<GLsizei> samples_asked;
  {
    FewerSamplesGl gl(c.reported_max);
    EXPECT_EQ(offscreen_picture_samples(WINDOW_MSAA_SAMPLES), c.samples);
    picture = draw_offscreen_picture(WIDTH, HEIGHT, WINDOW_MSAA_SAMPLES, [&](GlBackend& backend) {
      Renderer renderer = create_renderer(backend);
      draw(renderer, list, *movie, Quality::Medium, DrawableSize{WIDTH, HEIGHT});
      glGetIntegerv(GL_SAMPLES, &drawn_samples);
    });
    samples_asked = fewer.samples_asked;
  }
  ASSERT_TRUE(picture) << "no complete framebuffer";
  EXPECT_EQ(glGetError(), GL_NO_ERROR);

  EXPECT_TRUE(near(*picture, 10, 10, RED));
  EXPECT_TRUE(near(*picture, 25, 20, BACKGROUND));
  if (c.samples > 1) {
    // The GL may give more samples than asked, never fewer.
    EXPECT_EQ(samples_asked, std::vector<GLsizei>(samples_asked.size(), c.samples));
    EXPECT_FALSE(samples_asked.empty());
    EXPECT_GE(drawn_samples, c.samples);
    EXPECT_TRUE(near(*picture, 5, 10, HALF));
    EXPECT_TRUE(near(*picture, 10, 5, HALF));
    EXPECT_TRUE(near(*picture, 15, 10, HALF));
  } else {
    EXPECT_TRUE(samples_asked.empty());
    EXPECT_EQ(drawn_samples, 0);
    EXPECT_TRUE(near(*picture, 5, 10, BACKGROUND));
    EXPECT_TRUE(near(*picture, 10, 5, BACKGROUND));
    EXPECT_TRUE(near(*picture, 15, 10, RED));
  }
}

INSTANTIATE_TEST_SUITE_P(SamplesOffered, OffscreenPictureTest,
                         testing::Values(SamplesCase{"None", 0, 1}, SamplesCase{"One", 1, 1},
                                         SamplesCase{"Two", 2, 2}, SamplesCase{"Sixteen", 16, 4},
                                         SamplesCase{"TheGlsOwn", std::nullopt, 4}),
                         [](const testing::TestParamInfo<SamplesCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace velmora
