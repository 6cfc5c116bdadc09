// The program end to end on a display of its own: it opens its window at the stage size, draws
// the stage in the movie's background colour with the edges of its shape antialiased, switches
// to borderless on F11 and ends normally on a close request. On a display of depth 16 it opens
// and draws, antialiased, as well. Where a display has no multisampled visual at all, the
// program says so once and draws the rest the same.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/letterbox.h"
#include "platform/window_shell.h"
#include "support/private_display.h"
#include "support/program_lines.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <epoxy/glx.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::Geometry;
using test::no_multisampling_line;
using test::Program;
using test::wait_until;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 1024;
constexpr std::array<uint8_t, 3> BACKGROUND{0x33, 0x99, 0x66};
constexpr std::array<uint8_t, 3> BLACK{0, 0, 0};

// The stage's one shape: a white triangle of slanted edges, clear of the points the tests read
// the background at. Its corners in stage pixels.
constexpr std::array<std::array<int, 2>, 3> TRIANGLE{{{40, 60}, {240, 100}, {100, 180}}};

double triangle_perimeter() {
  double length = 0;
  for (size_t i = 0; i < 3; ++i) {
    length += std::hypot(TRIANGLE[(i + 1) % 3][0] - TRIANGLE[i][0],
                         TRIANGLE[(i + 1) % 3][1] - TRIANGLE[i][1]);
  }
  return length;
}

// The triangle's definition and its placement at depth 1.
test::Bytes triangle_tags() {
  test::BitWriter w;
  w.u16(1).rect(TRIANGLE[0][0] * 20, TRIANGLE[1][0] * 20, TRIANGLE[0][1] * 20, TRIANGLE[2][1] * 20);
  test::write_style_arrays(w, 1, {test::SolidFillSpec{{255, 255, 255}}}, {});
  test::ShapeRecordWriter records(w, 1, 1, 0);
  records.change({.move_to = std::pair{TRIANGLE[0][0] * 20, TRIANGLE[0][1] * 20}, .fill0 = 1});
  for (size_t i = 0; i < 3; ++i) {
    const std::array<int, 2>& from = TRIANGLE[i];
    const std::array<int, 2>& to = TRIANGLE[(i + 1) % 3];
    records.line((to[0] - from[0]) * 20, (to[1] - from[1]) * 20);
  }
  records.end();
  test::PlaceObject2 place;
  place.character_id = 1;
  return test::concat({test::tag(2, w.finish()), test::place_object2(place)});
}

test::Bytes stage_movie() {
  return test::movie(550, 400,
                     {test::set_background_color(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2]),
                      triangle_tags(), test::show_frame(), test::end_tag()});
}

// Whether the display has a double-buffered GL visual with a stencil and at least `samples`
// samples at any channel size, asked of GLX directly so that the answer does not come from the
// program under test. GLX gets a connection of its own that stays open: closing it unloads the
// driver, whose allocations the leak checker could then no longer trace to it.
bool display_offers_multisampling(const std::string& display_name, int samples) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  // Name and value pairs.
  // clang-format off
  const int attributes[] = {
      GLX_X_RENDERABLE, True,
      GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
      GLX_RENDER_TYPE, GLX_RGBA_BIT,
      GLX_DOUBLEBUFFER, True,
      GLX_STENCIL_SIZE, 8,
      GLX_SAMPLE_BUFFERS, 1,
      GLX_SAMPLES, samples,
      None};
  // clang-format on
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (configs) XFree(configs);
  return count > 0;
}

// Starts the program and waits for its window, which opens at the stage size.
testing::AssertionResult opens_its_window(Program& program, std::optional<test::XWindow>& window) {
  program.start();
  if (!wait_until([&] { return (window = program.find_window()).has_value(); })) {
    return testing::AssertionFailure() << "no window titled VELMORA!!";
  }
  const Geometry g = program.geometry(*window);
  if (g.width != 550 || g.height != 400) {
    return testing::AssertionFailure() << "the window opened at " << g;
  }
  return testing::AssertionSuccess();
}

// Whether the triangle's edges, in the window whose client area starts at (x, y), are
// antialiased: at least one pixel in two along them has a colour between the background's and
// the fill's (without multisampling none has). Both colours are read off the screen, so that
// they are what the display makes of them.
testing::AssertionResult edges_antialiased(const test::XConnection& x, const Geometry& window) {
  const std::optional<std::array<uint8_t, 3>> background = x.pixel(window.x + 275, window.y + 200);
  const std::optional<std::array<uint8_t, 3>> fill = x.pixel(window.x + 127, window.y + 113);
  const int w = TRIANGLE[1][0] - TRIANGLE[0][0] + 4;
  const int h = TRIANGLE[2][1] - TRIANGLE[0][1] + 4;
  const std::vector<std::array<uint8_t, 3>> box =
      x.block(window.x + TRIANGLE[0][0] - 2, window.y + TRIANGLE[0][1] - 2, w, h);
  if (!background || !fill || box.empty()) return testing::AssertionFailure() << "no image";
  const auto between = [&](const std::array<uint8_t, 3>& c) {
    for (size_t i = 0; i < 3; ++i) {
      if (c[i] < std::min((*background)[i], (*fill)[i])) return false;
      if (c[i] > std::max((*background)[i], (*fill)[i])) return false;
    }
    return c != *background && c != *fill;
  };
  const auto count = std::count_if(box.begin(), box.end(), between);
  if (static_cast<double>(count) * 2 < triangle_perimeter()) {
    return testing::AssertionFailure()
           << count << " pixels between the background and the fill along edges of "
           << triangle_perimeter() << " pixels";
  }
  return testing::AssertionSuccess();
}

// The edges are antialiased where the display offers the window's multisampling; where it
// offers none at any channel size the program says so in its one line, and the edges cannot be.
// Whether the edge count was checked.
bool check_antialiasing(const test::XConnection& x, const Program& program,
                        const Geometry& window) {
  const std::vector<std::string> lines = program.program_lines();
  const auto said =
      std::count(lines.begin(), lines.end(), no_multisampling_line(WINDOW_MSAA_SAMPLES));
  if (!display_offers_multisampling(program.display, WINDOW_MSAA_SAMPLES)) {
    EXPECT_EQ(said, 1) << testing::PrintToString(lines);
    return false;
  }
  EXPECT_EQ(said, 0) << testing::PrintToString(lines);
  EXPECT_TRUE(edges_antialiased(x, window));
  return true;
}

constexpr const char* NO_EDGE_COUNT =
    "the display offers no 4x multisampled visual at any channel size: the edges are not "
    "counted";

TEST(WindowEndToEnd, OpensDrawsTogglesBorderlessAndClosesCleanly) {
  test::PrivateDisplay screen(24, SCREEN_W, SCREEN_H);
  test::XConnection x;
  ASSERT_TRUE(test::connect_to(screen, x));

  Program program(screen.name, stage_movie());
  std::optional<test::XWindow> window;
  ASSERT_TRUE(opens_its_window(program, window));

  // At the stage size the stage fills the whole client area.
  const Geometry start = program.geometry(*window);
  auto shows = [&](int x_root, int y_root, std::array<uint8_t, 3> colour) {
    return wait_until([&] { return x.pixel(x_root, y_root) == colour; }, 10s);
  };
  EXPECT_TRUE(shows(start.x + 275, start.y + 200, BACKGROUND));
  EXPECT_TRUE(shows(start.x + 3, start.y + 3, BACKGROUND));
  EXPECT_TRUE(shows(start.x + 546, start.y + 396, BACKGROUND));
  EXPECT_TRUE(shows(start.x + 127, start.y + 113, {255, 255, 255}));
  const bool edges_counted = check_antialiasing(x, program, start);
  EXPECT_FALSE(program.saved_display_mode());

  program.x_tool("xdotool windowfocus --sync " + std::to_string(*window));
  program.x_tool("xdotool key F11");
  EXPECT_TRUE(wait_until([&] { return program.saved_display_mode() == "borderless"; }))
      << "F11 did not switch the display mode";

  // Borderless: the monitor and one row more.
  const Geometry covering{0, 0, SCREEN_W, SCREEN_H + 1};
  EXPECT_TRUE(wait_until([&] { return program.geometry(*window) == covering; }))
      << program.geometry(*window);

  // The stage is letterboxed into the taller-than-wide window: bars above and below.
  const Viewport v = letterbox_viewport(SCREEN_W, SCREEN_H + 1, 550, 400);
  ASSERT_GT(v.y, 4);
  EXPECT_TRUE(shows(SCREEN_W / 2, SCREEN_H / 2, BACKGROUND));
  EXPECT_TRUE(shows(SCREEN_W / 2, v.y / 2, BLACK));
  EXPECT_TRUE(shows(SCREEN_W / 2, SCREEN_H - v.y / 2, BLACK));
  EXPECT_TRUE(shows(3, v.y + 3, BACKGROUND));

  x.request_close(*window);
  ASSERT_TRUE(wait_until([&] { return program.exited(); })) << "the close request was ignored";
  ASSERT_TRUE(WIFEXITED(program.status));
  EXPECT_EQ(WEXITSTATUS(program.status), 0);
  // Nothing is saved at exit; the file holds what the switch wrote.
  EXPECT_EQ(program.saved_display_mode(), "borderless");
  if (!edges_counted) GTEST_SKIP() << NO_EDGE_COUNT;
}

// No GL visual of this display has both 8-bit channels and multisampling; it has multisampling
// at its own channel sizes.
TEST(WindowEndToEnd, OpensAndDrawsAntialiasedOnADisplayOfDepth16) {
  test::PrivateDisplay screen(16, SCREEN_W, SCREEN_H);
  test::XConnection x;
  ASSERT_TRUE(test::connect_to(screen, x));

  Program program(screen.name, stage_movie());
  std::optional<test::XWindow> window;
  ASSERT_TRUE(opens_its_window(program, window));
  const Geometry start = program.geometry(*window);
  // The background's 5, 6 and 5 top bits.
  const std::array<uint8_t, 3> background_16{0x30, 0x98, 0x60};
  EXPECT_TRUE(
      wait_until([&] { return x.pixel(start.x + 275, start.y + 200) == background_16; }, 10s))
      << "the stage is not drawn";
  // White keeps the top 5, 6 and 5 bits of every channel.
  EXPECT_TRUE(wait_until(
      [&] {
        return x.pixel(start.x + 127, start.y + 113) == std::array<uint8_t, 3>{0xf8, 0xfc, 0xf8};
      },
      10s))
      << "the shape is not drawn";
  const bool edges_counted = check_antialiasing(x, program, start);

  x.request_close(*window);
  ASSERT_TRUE(wait_until([&] { return program.exited(); })) << "the close request was ignored";
  ASSERT_TRUE(WIFEXITED(program.status));
  EXPECT_EQ(WEXITSTATUS(program.status), 0);
  if (!edges_counted) GTEST_SKIP() << NO_EDGE_COUNT;
}

}  // namespace
}  // namespace velmora
