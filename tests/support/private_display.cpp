/*
 * Runs the program end to end against a private Xvfb. PrivateDisplay forks Xvfb and reads the
 * display number Xvfb reports on a pipe. XConnection opens Xlib on that name to read pixels and
 * window properties. Program copies the executable, movie and settings into a temporary folder and
 * forks it with DISPLAY set to the private server. Window lookups and geometry go through xdotool
 * and xwininfo, run as shell commands on the same display. The PrivateDisplay destructor
 * terminates the server, so a connection or program that uses its name works only while it lives.
 */
#include "support/private_display.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "game/save/settings.h"
#include "main/swf_select.h"
#include "support/program_lines.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Moves a masked channel to the top of a byte. For a 16-bit red mask 0xF800 (5 bits, 11 trailing
// zeros), p = 0xF800 gives 0x1F, shifted left by 3 to 0xF8. A zero mask gives 0.
uint8_t channel(unsigned long p, unsigned long mask) {
  if (mask == 0) return 0;
  const int bits = std::popcount(mask);
  return static_cast<uint8_t>(((p & mask) >> std::countr_zero(mask)) << (8 - bits));
}

// The integer after the first occurrence of label, or -1 when the label is absent; atoi skips the
// spaces after the colon.
int field_of(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + label.size());
}

}  // namespace

// done is tested before the deadline each round, so a condition that already holds returns true
// even with a zero limit.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Reads the command's whole standard output in 512-byte chunks. A command popen cannot start gives
// an empty string, and the exit status is discarded.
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

// -displayfd has Xvfb pick a free display number and write it, ended by a newline, to the given
// descriptor. The parent reads until that newline, end of file or 31 bytes. When pipe or exec
// fails, name stays empty, which connect_to reports.
PrivateDisplay::PrivateDisplay(int depth, int w, int h) : width(w), height(h) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with a test binary that crashed
    // The child keeps only the write end, which Xvfb receives by number; pipe's descriptors stay
    // open across exec.
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    // _exit leaves the copied test process's atexit handlers and static destructors unrun.
    _exit(127);
  }
  // Closing the parent's copy of the write end lets read return 0 when Xvfb dies or never starts,
  // instead of blocking.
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
  // used - 1 drops the newline, so "99\n" becomes ":99".
  if (used > 1) name = ":" + std::string(buffer, used - 1);
}

// SIGTERM and then a blocking waitpid, so the server is gone before the destructor returns.
PrivateDisplay::~PrivateDisplay() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

XConnection::~XConnection() {
  if (display) XCloseDisplay(display);
}

bool XConnection::connect(const std::string& name) {
  display = XOpenDisplay(name.c_str());
  return display != nullptr;
}

testing::AssertionResult connect_to(const PrivateDisplay& screen, XConnection& x) {
  if (screen.name.empty()) return testing::AssertionFailure() << "Xvfb did not start";
  if (!x.connect(screen.name)) {
    return testing::AssertionFailure() << "no Xlib connection to " << screen.name;
  }
  return testing::AssertionSuccess();
}

XWindow XConnection::root() const {
  return DefaultRootWindow(display);
}

// One XGetImage of the root window for the whole block, then each pixel split through the image's
// own channel masks. The result is empty when XGetImage returns null.
std::vector<std::array<uint8_t, 3>> XConnection::block(int x, int y, int w, int h) const {
  XImage* image = XGetImage(display, root(), x, y, static_cast<unsigned>(w),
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

// A 1x1 block; nullopt when that read failed.
std::optional<std::array<uint8_t, 3>> XConnection::pixel(int x, int y) const {
  const std::vector<std::array<uint8_t, 3>> one = block(x, y, 1, 1);
  if (one.empty()) return std::nullopt;
  return one[0];
}

// Reads up to 1024 items. Xlib returns format-32 data as an array of long, which is why the items
// are read as longs.
std::vector<long> XConnection::property(XWindow window, const char* name) const {
  std::vector<long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The window may be gone; Xlib's own handler would end the test binary on the error.
  XSync(display, False);
  // The silent handler is in force only between the two XSyncs. The first XSync sends errors from
  // earlier requests to the previous handler; the second collects any error from this request
  // before that handler returns.
  const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                         AnyPropertyType, &actual, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  if (data) XFree(data);
  return values;
}

// A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the window itself with no event
// mask, so it reaches the client that created the window.
void XConnection::request_close(XWindow window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Builds the folder the program starts from: its own copy of the executable, an empty
// portable.txt, game.swf, and the settings JSON whose assets.checked holds the movie's stamp. A
// settings_members of ", \"x\": 1" yields {"assets": {...}, "x": 1}.
Program::Program(std::string display_name, const Bytes& movie, const std::string& settings_members)
    : display(std::move(display_name)) {
  fs::copy_file(VELMORA_EXE_PATH, dir.path / "velmora");
  write_file(dir.path / "portable.txt", "");
  const fs::path swf = dir.path / "game.swf";
  write_file(swf, movie);
  write_file(settings_file,
             "{\"assets\": {\"checked\": \"" + swf_stamp(swf) + "\"}" + settings_members + "}");
}

// Kills and reaps only a child that exited() has not already reaped.
Program::~Program() {
  if (pid > 0 && status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// The child runs inside the folder with standard error redirected to stderr.txt; exit code 126
// marks a failed setup and 127 a failed exec. Without WAYLAND_DISPLAY, only the private DISPLAY is
// left for the program to use.
void Program::start() {
  const fs::path err = dir.path / "stderr.txt";
  pid = fork();
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    if (!freopen(err.c_str(), "w", stderr)) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    execl("./velmora", "velmora", static_cast<char*>(nullptr));
    _exit(127);
  }
}

// Does not block. Once waitpid reaps the child, the raw status is cached, so later calls skip
// waitpid and the destructor leaves the pid alone.
bool Program::exited() {
  if (status != -1) return true;
  int s = 0;
  if (waitpid(pid, &s, WNOHANG) != pid) return false;
  status = s;
  return true;
}

std::vector<std::string> Program::program_lines() const {
  return test::program_lines(read_text(dir.path / "stderr.txt"));
}

// args runs through the shell with DISPLAY set to the private display; its standard error is
// discarded.
std::string Program::x_tool(const std::string& args) const {
  return run_output("DISPLAY=" + display + " " + args + " 2>/dev/null");
}

// Matches the window named exactly VELMORA!!. When xdotool prints several ids, stoul reads the
// first.
std::optional<XWindow> Program::find_window() const {
  const std::string out = x_tool("xdotool search --name '^VELMORA!!$'");
  if (out.empty()) return std::nullopt;
  return static_cast<XWindow>(std::stoul(out));
}

// Parsed from xwininfo's labelled lines; a label missing from the output leaves that field at -1.
Geometry Program::geometry(XWindow window) const {
  const std::string info = x_tool("xwininfo -id " + std::to_string(window));
  return {field_of(info, "Absolute upper-left X:"), field_of(info, "Absolute upper-left Y:"),
          field_of(info, "Width:"), field_of(info, "Height:")};
}

std::optional<std::string> Program::saved_display_mode() const {
  return get_setting_string(load_settings(settings_file), "settings", "displaysetting");
}

}  // namespace velmora::test
