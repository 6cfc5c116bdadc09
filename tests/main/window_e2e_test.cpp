// The program end to end on a display of its own: it opens its window at the stage size, draws
// the stage in the movie's background colour with the edges of its shape antialiased, switches
// to borderless on F11 and ends normally on a close request. On a display of depth 16 it opens
// and draws, antialiased, as well.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/letterbox.h"
#include "game/save/settings.h"
#include "main/swf_select.h"
#include "support/shape_writer.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A virtual display for this test alone, so that windows of other tests running at the same
// time neither cover the program's window nor take its key presses.
struct PrivateDisplay {
  pid_t pid = -1;
  std::string name;

  explicit PrivateDisplay(int depth = 24) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen =
          std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x" + std::to_string(depth);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    size_t used = 0;
    while (used + 1 < sizeof buffer) {
      const ssize_t n = read(fds[0], buffer + used, sizeof buffer - 1 - used);
      if (n <= 0) break;
      used += static_cast<size_t>(n);
      if (buffer[used - 1] == '\n') break;
    }
    close(fds[0]);
    if (used > 1) name = ":" + std::string(buffer, used - 1);
  }
  ~PrivateDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The few Xlib calls the test needs, loaded at run time: the test binary does not link Xlib.
struct Xlib {
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  decltype(&XOpenDisplay) open_display = load<decltype(&XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) close_display = load<decltype(&XCloseDisplay)>("XCloseDisplay");
  decltype(&XInternAtom) intern_atom = load<decltype(&XInternAtom)>("XInternAtom");
  decltype(&XSendEvent) send_event = load<decltype(&XSendEvent)>("XSendEvent");
  decltype(&XFlush) flush = load<decltype(&XFlush)>("XFlush");
  decltype(&XGetImage) get_image = load<decltype(&XGetImage)>("XGetImage");
  Display* display = nullptr;

  template <typename F>
  F load(const char* symbol) {
    return library ? reinterpret_cast<F>(dlsym(library, symbol)) : nullptr;
  }
  bool connect(const std::string& name) {
    if (!open_display || !close_display || !intern_atom || !send_event || !flush || !get_image) {
      return false;
    }
    display = open_display(name.c_str());
    return display != nullptr;
  }
  ~Xlib() {
    if (display) close_display(display);
    if (library) dlclose(library);
  }

  // The colours on screen in the w x h block at root coordinates (x, y), row by row, each
  // channel's bits at the top of its byte (a display of depth 16 keeps 5 or 6 of them).
  std::vector<std::array<uint8_t, 3>> block(int x, int y, int w, int h) {
    XImage* image = get_image(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<std::array<uint8_t, 3>> colours;
    for (int row = 0; row < h; ++row) {
      for (int column = 0; column < w; ++column) {
        const unsigned long p = XGetPixel(image, column, row);
        colours.push_back({channel(p, image->red_mask), channel(p, image->green_mask),
                           channel(p, image->blue_mask)});
      }
    }
    XDestroyImage(image);
    return colours;
  }
  std::optional<std::array<uint8_t, 3>> pixel(int x, int y) {
    const std::vector<std::array<uint8_t, 3>> one = block(x, y, 1, 1);
    if (one.empty()) return std::nullopt;
    return one[0];
  }
  static uint8_t channel(unsigned long p, unsigned long mask) {
    if (mask == 0) return 0;
    const int bits = std::popcount(mask);
    return static_cast<uint8_t>(((p & mask) >> std::countr_zero(mask)) << (8 - bits));
  }

  // What a window manager sends when the user clicks the close box.
  void request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send_event(display, window, False, NoEventMask, &event);
    flush(display);
  }
};

std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

int field_of(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + label.size());
}

struct Program {
  test::TempDir dir;
  fs::path settings_file = dir.path / "saves" / "flash_save.json";
  std::string display;
  pid_t pid = -1;
  int status = -1;

  explicit Program(std::string display_name) : display(std::move(display_name)) {
    fs::copy_file(VELMORA_EXE_PATH, dir.path / "velmora");
    test::write_file(dir.path / "portable.txt", "");
    const fs::path swf = dir.path / "game.swf";
    test::write_file(
        swf, test::movie(550, 400,
                         {test::set_background_color(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2]),
                          triangle_tags(), test::show_frame(), test::end_tag()}));
    test::write_file(settings_file, "{\"assets\": {\"checked\": \"" + swf_stamp(swf) + "\"}}");
  }
  ~Program() {
    if (pid > 0 && status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  void start() {
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(126);
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      execl("./velmora", "velmora", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  bool exited() {
    if (status != -1) return true;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) != pid) return false;
    status = s;
    return true;
  }

  std::string x_tool(const std::string& args) const {
    return run_output("DISPLAY=" + display + " " + args + " 2>/dev/null");
  }
  std::optional<Window> find_window() const {
    const std::string out = x_tool("xdotool search --name '^VELMORA!!$'");
    if (out.empty()) return std::nullopt;
    return static_cast<Window>(std::stoul(out));
  }
  Geometry geometry(Window window) const {
    const std::string info = x_tool("xwininfo -id " + std::to_string(window));
    return {field_of(info, "Absolute upper-left X:"), field_of(info, "Absolute upper-left Y:"),
            field_of(info, "Width:"), field_of(info, "Height:")};
  }
  std::optional<std::string> saved_display_mode() const {
    return get_setting_string(load_settings(settings_file), "settings", "displaysetting");
  }
};

// Starts the program and waits for its window, which opens at the stage size.
testing::AssertionResult opens_its_window(Program& program, std::optional<Window>& window) {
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
testing::AssertionResult edges_antialiased(Xlib& x, const Geometry& window) {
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

TEST(WindowEndToEnd, OpensDrawsTogglesBorderlessAndClosesCleanly) {
  PrivateDisplay screen;
  ASSERT_FALSE(screen.name.empty()) << "Xvfb did not start";
  Xlib x;
  ASSERT_TRUE(x.connect(screen.name)) << "no Xlib connection to " << screen.name;

  Program program(screen.name);
  std::optional<Window> window;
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
  EXPECT_TRUE(edges_antialiased(x, start));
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
}

// No GL visual of this display has both 8-bit channels and multisampling; it has multisampling
// at its own channel sizes.
TEST(WindowEndToEnd, OpensAndDrawsAntialiasedOnADisplayOfDepth16) {
  PrivateDisplay screen(16);
  ASSERT_FALSE(screen.name.empty()) << "Xvfb did not start";
  Xlib x;
  ASSERT_TRUE(x.connect(screen.name)) << "no Xlib connection to " << screen.name;

  Program program(screen.name);
  std::optional<Window> window;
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
  EXPECT_TRUE(edges_antialiased(x, start));

  x.request_close(*window);
  ASSERT_TRUE(wait_until([&] { return program.exited(); })) << "the close request was ignored";
  ASSERT_TRUE(WIFEXITED(program.status));
  EXPECT_EQ(WEXITSTATUS(program.status), 0);
}

}  // namespace
}  // namespace velmora
