// The display modes end to end under a window manager, on a display of its own: openbox, which
// tells the frame of a new style only after the style changed; borderless still covers the monitor
// from its origin, and the window comes back at the client size it started with, its frame centred
// in the work area. Managers that never answer, or that are gone, cost a toggle no more than a
// bounded wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/swf_builder.h"
#include "support/tag_writer.h"
#include "support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::Geometry;
using test::Program;
using test::wait_until;
using test::XWindow;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 1024;
constexpr int STAGE_W = 200;
constexpr int STAGE_H = 150;

test::Bytes stage_movie() {
  return test::movie(
      STAGE_W, STAGE_H,
      {test::set_background_color(0x33, 0x99, 0x66), test::show_frame(), test::end_tag()});
}

// Whether the root names a check window that names itself, as a running manager's does.
bool manager_announced(const test::XConnection& x) {
  const std::vector<long> check = x.property(x.root(), "_NET_SUPPORTING_WM_CHECK");
  return check.size() == 1 &&
         x.property(static_cast<XWindow>(check[0]), "_NET_SUPPORTING_WM_CHECK") == check;
}

// openbox on the display, with its defaults but no key bindings (an empty configuration of its
// own, and a home of its own).
struct Openbox {
  test::TempDir home;
  pid_t pid = -1;

  explicit Openbox(const std::string& display) {
    const std::string config = (home.path / "rc.xml").string();
    test::write_file(config,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"></openbox_config>\n");
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with a test binary that crashed
      setenv("DISPLAY", display.c_str(), 1);
      setenv("HOME", home.path.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home.path / "config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home.path / "cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", "--config-file", config.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Openbox() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;
};

// What the client sees of a manager without one running: the root names a check window and
// lists _NET_FRAME_EXTENTS as supported, but nobody manages windows or tells frames. With
// `gone`, the check window no longer exists, as after a manager that died.
struct SilentManager {
  test::XConnection x;

  SilentManager(const std::string& display, bool gone) {
    if (!x.connect(display)) return;
    Display* d = x.display;
    const Window root = DefaultRootWindow(d);
    const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom check_atom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const long check_id = static_cast<long>(check);
    XChangeProperty(d, check, check_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check_id), 1);
    XChangeProperty(d, root, check_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check_id), 1);
    const long supported[] = {static_cast<long>(XInternAtom(d, "_NET_FRAME_EXTENTS", False)),
                              static_cast<long>(check_atom)};
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    if (gone) XDestroyWindow(d, check);
    XSync(d, False);
  }
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.width << "x" << r.height << "+" << r.left << "+" << r.top;
}

// The client rectangle, the frame the manager says it drew around it and the work area.
struct Placement {
  Geometry client;
  std::array<long, 4> frame{};  // left, right, top, bottom
  Rect work;

  Rect outer() const {
    return {client.x - static_cast<int>(frame[0]), client.y - static_cast<int>(frame[2]),
            client.width + static_cast<int>(frame[0] + frame[1]),
            client.height + static_cast<int>(frame[2] + frame[3])};
  }
};

std::ostream& operator<<(std::ostream& os, const Placement& p) {
  return os << "client " << p.client << ", frame (left, right, top, bottom) " << p.frame[0] << ", "
            << p.frame[1] << ", " << p.frame[2] << ", " << p.frame[3] << ", outer " << p.outer()
            << ", work area " << p.work;
}

// The first desktop's work area; the monitor where no manager says one.
Rect work_area(const test::XConnection& x) {
  const std::vector<long> work = x.property(x.root(), "_NET_WORKAREA");
  if (work.size() < 4) return {0, 0, SCREEN_W, SCREEN_H};
  return {static_cast<int>(work[0]), static_cast<int>(work[1]), static_cast<int>(work[2]),
          static_cast<int>(work[3])};
}

Placement placement(const test::XConnection& x, const Program& program, XWindow window) {
  Placement p;
  p.client = program.geometry(window);
  const std::vector<long> frame = x.property(window, "_NET_FRAME_EXTENTS");
  if (frame.size() == 4) p.frame = {frame[0], frame[1], frame[2], frame[3]};
  p.work = work_area(x);
  return p;
}

bool covers_monitor(const Placement& p) {
  return p.client == Geometry{0, 0, SCREEN_W, SCREEN_H + 1};
}

// Back at the stage's client size, the frame included in the centring; `framed` where the
// manager draws one.
bool windowed_centred(const Placement& p, bool framed) {
  if (p.client.width != STAGE_W || p.client.height != STAGE_H) return false;
  if (framed != (p.frame != std::array<long, 4>{})) return false;
  const Rect outer = p.outer();
  const int x = p.work.left + (p.work.width - outer.width) / 2;
  const int y = p.work.top + (p.work.height - outer.height) / 2;
  return std::abs(outer.left - x) <= 2 && std::abs(outer.top - y) <= 2;
}

enum class Mode { Windowed, Borderless };

const char* saved_name(Mode mode) {
  return mode == Mode::Borderless ? "borderless" : "window";
}

// Waits for the window to reach the mode's rectangle, saying what it saw last when it does not.
testing::AssertionResult reaches(const test::XConnection& x, const Program& program, XWindow window,
                                 Mode mode, bool framed) {
  Placement seen;
  const bool reached = wait_until(
      [&] {
        seen = placement(x, program, window);
        return mode == Mode::Borderless ? covers_monitor(seen) : windowed_centred(seen, framed);
      },
      10s);
  if (reached) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << (mode == Mode::Borderless ? "borderless" : "windowed") << " not reached; saw " << seen;
}

struct ToggleRun {
  const char* name;
  bool starts_borderless;
  int toggles;
};

// Starts the program on a display whose manager has come up, toggles the mode `toggles` times
// with F11 sent to the window and checks every step; the window stays open for the caller.
void start_and_toggle(const test::XConnection& x, Program& program, std::optional<XWindow>& window,
                      const ToggleRun& run, bool framed) {
  program.start();
  ASSERT_TRUE(wait_until([&] { return (window = program.find_window()).has_value(); }))
      << "no window titled VELMORA!!";
  Mode mode = run.starts_borderless ? Mode::Borderless : Mode::Windowed;
  if (mode == Mode::Windowed) {
    // The shell's own window, at the stage size, framed by the manager.
    Placement seen;
    EXPECT_TRUE(wait_until([&] {
      seen = placement(x, program, *window);
      return seen.client.width == STAGE_W && seen.client.height == STAGE_H &&
             framed == (seen.frame != std::array<long, 4>{});
    })) << "the window opened as "
        << seen;
  } else {
    EXPECT_TRUE(reaches(x, program, *window, mode, framed)) << "at start";
  }
  for (int step = 1; step <= run.toggles; ++step) {
    mode = mode == Mode::Borderless ? Mode::Windowed : Mode::Borderless;
    program.x_tool("xdotool key --window " + std::to_string(*window) + " F11");
    ASSERT_TRUE(wait_until([&] { return program.saved_display_mode() == saved_name(mode); }))
        << "toggle " << step << " did not switch to " << saved_name(mode) << "; the file holds "
        << program.saved_display_mode().value_or("nothing")
        << (program.exited() ? "; the program has ended" : "");
    EXPECT_TRUE(reaches(x, program, *window, mode, framed)) << "after toggle " << step;
  }
}

testing::AssertionResult exits_cleanly(Program& program) {
  if (!wait_until([&] { return program.exited(); })) {
    return testing::AssertionFailure() << "the close request was ignored";
  }
  if (!WIFEXITED(program.status) || WEXITSTATUS(program.status) != 0) {
    return testing::AssertionFailure() << "the program ended with status " << program.status;
  }
  return testing::AssertionSuccess();
}

const std::string SAVED_BORDERLESS = ", \"settings\": {\"displaysetting\": \"borderless\"}";

TEST(WindowManager, DisplayModesHoldTheirRectanglesUnderOpenbox) {
  const ToggleRun runs[] = {
      {"started windowed, there and back three times", false, 6},
      {"started from the saved borderless setting, toggled twice", true, 2},
  };
  for (const ToggleRun& run : runs) {
    SCOPED_TRACE(run.name);
    test::PrivateDisplay screen(24, SCREEN_W, SCREEN_H);
    test::XConnection x;
    ASSERT_TRUE(test::connect_to(screen, x));
    Openbox manager(screen.name);
    ASSERT_TRUE(wait_until([&] {
      return manager_announced(x) && x.property(x.root(), "_NET_WORKAREA").size() >= 4;
    })) << "openbox did not come up";

    Program program(screen.name, stage_movie(), run.starts_borderless ? SAVED_BORDERLESS : "");
    std::optional<XWindow> window;
    start_and_toggle(x, program, window, run, true);
    ASSERT_TRUE(window);

    // The manager asks the window to close, as its close button does.
    program.x_tool("wmctrl -i -c " + std::to_string(*window));
    EXPECT_TRUE(exits_cleanly(program));
  }
}

TEST(WindowManager, ToggleCompletesWhenTheManagerNeverAnswers) {
  const struct {
    const char* name;
    bool gone;
  } managers[] = {{"a manager that tells no frame", false}, {"a manager that is gone", true}};
  for (const auto& m : managers) {
    SCOPED_TRACE(m.name);
    test::PrivateDisplay screen(24, SCREEN_W, SCREEN_H);
    test::XConnection x;
    ASSERT_TRUE(test::connect_to(screen, x));
    SilentManager manager(screen.name, m.gone);
    ASSERT_TRUE(manager.x.display);
    ASSERT_EQ(manager_announced(x), !m.gone);

    Program program(screen.name, stage_movie());
    std::optional<XWindow> window;
    start_and_toggle(x, program, window, {m.name, false, 2}, false);
    ASSERT_TRUE(window);
    x.request_close(*window);
    EXPECT_TRUE(exits_cleanly(program));
  }
}

}  // namespace
}  // namespace velmora
