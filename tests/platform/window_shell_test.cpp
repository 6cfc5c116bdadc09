// The window shell under a real (virtual) display: context, loop order, event mapping, quit,
// window geometry, and the framebuffer it settles for where the display refuses what it asks.
#include "platform/window_shell.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame_pacer.h"
#include "support/program_lines.h"
#include "support/sdl_stand_in.h"

// A display stricter than the virtual one. This binary defines the SDL calls below, so the
// shell's calls bind to them; each passes on to SDL unless the refusal in force turns down the
// framebuffer attributes or the context version asked for so far.
namespace {

// What the display turns down while each predicate holds: a window, a context, or making a
// context current.
struct Refusals {
  std::function<bool()> window = nullptr;
  std::function<bool()> context = nullptr;
  std::function<bool()> current = nullptr;
};

struct StrictDisplay {
  std::map<SDL_GLattr, int> asked;
  Refusals refuses;
  // Samples and red bits asked for at each window the shell tried to create, and its flags.
  std::vector<std::pair<int, int>> windows_tried;
  std::vector<Uint32> window_flags;
  // Major and minor version asked for at each context tried on the window created last.
  std::vector<std::pair<int, int>> contexts_tried;
  int windows_open = 0;
  int contexts_open = 0;
  // Windows shown while no context of theirs was current.
  int shown_without_context = 0;
};

StrictDisplay g_display;

using velmora::test::next_definition;

}  // namespace

int SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
  g_display.asked[attr] = value;
  static const auto real = next_definition(&SDL_GL_SetAttribute, "SDL_GL_SetAttribute");
  return real(attr, value);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  g_display.windows_tried.emplace_back(g_display.asked[SDL_GL_MULTISAMPLESAMPLES],
                                       g_display.asked[SDL_GL_RED_SIZE]);
  g_display.window_flags.push_back(flags);
  g_display.contexts_tried.clear();
  if (g_display.refuses.window && g_display.refuses.window()) {
    SDL_SetError("Couldn't find matching GLX visual");
    return nullptr;
  }
  static const auto real = next_definition(&SDL_CreateWindow, "SDL_CreateWindow");
  SDL_Window* window = real(title, x, y, w, h, flags);
  if (window) ++g_display.windows_open;
  return window;
}

void SDL_DestroyWindow(SDL_Window* window) {
  if (window) --g_display.windows_open;
  static const auto real = next_definition(&SDL_DestroyWindow, "SDL_DestroyWindow");
  real(window);
}

void SDL_ShowWindow(SDL_Window* window) {
  if (SDL_GL_GetCurrentWindow() != window || !SDL_GL_GetCurrentContext()) {
    ++g_display.shown_without_context;
  }
  static const auto real = next_definition(&SDL_ShowWindow, "SDL_ShowWindow");
  real(window);
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
  g_display.contexts_tried.emplace_back(g_display.asked[SDL_GL_CONTEXT_MAJOR_VERSION],
                                        g_display.asked[SDL_GL_CONTEXT_MINOR_VERSION]);
  if (g_display.refuses.context && g_display.refuses.context()) {
    SDL_SetError("no context for that pixel format");
    return nullptr;
  }
  static const auto real = next_definition(&SDL_GL_CreateContext, "SDL_GL_CreateContext");
  SDL_GLContext context = real(window);
  if (context) ++g_display.contexts_open;
  return context;
}

// SDL makes a new context current itself; a refusal leaves none current, as a driver would.
int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
  static const auto real = next_definition(&SDL_GL_MakeCurrent, "SDL_GL_MakeCurrent");
  if (context && g_display.refuses.current && g_display.refuses.current()) {
    real(window, nullptr);
    return SDL_SetError("the context cannot be made current");
  }
  return real(window, context);
}

void SDL_GL_DeleteContext(SDL_GLContext context) {
  if (context) --g_display.contexts_open;
  static const auto real = next_definition(&SDL_GL_DeleteContext, "SDL_GL_DeleteContext");
  real(context);
}

namespace velmora {
namespace {

using test::no_multisampling_line;
using test::program_lines;

// Puts a refusal in force for one test.
struct Refusal {
  explicit Refusal(Refusals refusals) {
    g_display.refuses = std::move(refusals);
    g_display.windows_tried.clear();
    g_display.window_flags.clear();
    g_display.contexts_tried.clear();
    g_display.shown_without_context = 0;
  }
  ~Refusal() { g_display.refuses = {}; }
};

bool multisampling_asked() {
  return g_display.asked[SDL_GL_MULTISAMPLESAMPLES] > 0;
}
bool eight_bit_channels_asked() {
  return g_display.asked[SDL_GL_RED_SIZE] == 8;
}
bool first_version_asked() {
  return g_display.asked[SDL_GL_CONTEXT_MAJOR_VERSION] == 3 &&
         g_display.asked[SDL_GL_CONTEXT_MINOR_VERSION] == 3;
}

// Whether the display gives a window with 4 samples at channel sizes of its own choosing, asked
// of SDL's own calls around the stand-ins, so that neither a refusal in force nor the record of
// the shell's tries sees the probe; 0 bits ask for no minimum, so no other multisampled request
// can be given where this one is not.
bool display_offers_multisampling() {
  static const bool offers = [] {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const auto set = next_definition(&SDL_GL_SetAttribute, "SDL_GL_SetAttribute");
    const auto create_window = next_definition(&SDL_CreateWindow, "SDL_CreateWindow");
    const auto destroy_window = next_definition(&SDL_DestroyWindow, "SDL_DestroyWindow");
    const auto create_context = next_definition(&SDL_GL_CreateContext, "SDL_GL_CreateContext");
    const auto delete_context = next_definition(&SDL_GL_DeleteContext, "SDL_GL_DeleteContext");
    SDL_GL_ResetAttributes();
    for (SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) {
      set(channel, 0);
    }
    set(SDL_GL_STENCIL_SIZE, 8);
    set(SDL_GL_MULTISAMPLEBUFFERS, 1);
    set(SDL_GL_MULTISAMPLESAMPLES, 4);
    SDL_Window* window =
        create_window("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    int samples = 0;
    if (SDL_GLContext context = create_context(window)) {
      SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
      delete_context(context);
    }
    destroy_window(window);
    return samples == 4;
  }();
  return offers;
}

WindowConfig small_config() {
  WindowConfig config;
  config.title = "shell test";
  config.width = 320;
  config.height = 200;
  WindowIcon icon;
  icon.size = 16;
  icon.rgba.assign(16 * 16 * 4, 200);
  config.icons.push_back(icon);
  return config;
}

// Records every call by name; `on_pass` runs inside each update with the pass number.
struct RecordingHandler : WindowEventHandler {
  std::vector<std::string> calls;
  int passes = 0;
  std::function<void(int)> on_pass;
  std::vector<float> positions;  // x, y of every move
  std::vector<float> presses;    // x, y of every button down
  std::vector<int32_t> buttons;
  struct KeyCall {
    Key key;
    KeyModifiers modifiers;
    bool repeat;
  };
  std::vector<KeyCall> keys;

  void update() override {
    calls.push_back("update");
    if (on_pass) on_pass(passes);
    ++passes;
  }
  void draw() override { calls.push_back("draw"); }
  void on_mouse_move(float x, float y) override { positions.insert(positions.end(), {x, y}); }
  void on_mouse_down(int32_t button, float x, float y) override {
    calls.push_back("down");
    buttons.push_back(button);
    presses.insert(presses.end(), {x, y});
  }
  void on_mouse_up(int32_t button, float, float) override {
    calls.push_back("up");
    buttons.push_back(button);
  }
  void on_key_down(Key key, KeyModifiers modifiers, bool repeat) override {
    calls.push_back("key");
    keys.push_back({key, modifiers, repeat});
  }
  void on_quit_requested() override { calls.push_back("quit"); }
};

// Clears the window to the colour, reads back one pixel of it into out and ends the loop.
std::unique_ptr<WindowEventHandler> clearing_handler(std::array<float, 3> rgb,
                                                     std::vector<uint8_t>& out) {
  struct Handler : WindowEventHandler {
    std::array<float, 3> rgb{};
    std::vector<uint8_t>* out = nullptr;
    void draw() override {
      glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out->data());
      request_quit();
    }
  };
  auto handler = std::make_unique<Handler>();
  handler->rgb = rgb;
  handler->out = &out;
  return handler;
}

void push_window_event(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  SDL_PushEvent(&event);
}

TEST(WindowShell, ContextMeetsTheFramebufferRequest) {
  GLint stencil = -1, samples = -1;
  int gl_version = 0;
  int drawable_w = 0, drawable_h = 0;
  std::string title;
  bool have_context = false;
  testing::internal::CaptureStderr();
  const int status = run_window_shell(small_config(), [&]() -> std::unique_ptr<WindowEventHandler> {
    have_context = SDL_GL_GetCurrentContext() != nullptr;
    gl_version = epoxy_gl_version();
    SDL_Window* window = find_shell_window();
    if (window) title = SDL_GetWindowTitle(window);
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    return nullptr;
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(have_context);
  EXPECT_EQ(title, "shell test");
  EXPECT_EQ(drawable_w, 320);
  EXPECT_EQ(drawable_h, 200);
  EXPECT_EQ(stencil, 8);
  EXPECT_GE(gl_version, 21);
  // Where the display has no multisampled framebuffer at all, the window goes without and says
  // so.
  if (display_offers_multisampling()) {
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(program_lines(err), std::vector<std::string>{}) << err;
  } else {
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(program_lines(err), std::vector<std::string>{no_multisampling_line(4)}) << err;
  }
  // Nothing of the shell outlives it.
  EXPECT_EQ(find_shell_window(), nullptr);
}

TEST(WindowShell, CloseRequestIsReportedAndFinishesTheCurrentPass) {
  std::vector<std::string> calls;
  const int status = run_window_shell(small_config(), [&]() {
    struct Handler : RecordingHandler {
      std::vector<std::string>* out = nullptr;
      ~Handler() override { *out = calls; }
    };
    auto handler = std::make_unique<Handler>();
    handler->out = &calls;
    handler->on_pass = [](int pass) {
      if (pass == 1) push_window_event(SDL_WINDOWEVENT_CLOSE);
    };
    return handler;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "draw", "update", "draw", "quit", "update",
                                             "draw"}));
}

TEST(WindowShell, RequestQuitEndsTheLoopAtTheNextPassWithoutACloseRequest) {
  std::vector<std::string> calls;
  run_window_shell(small_config(), [&]() {
    struct Handler : RecordingHandler {
      std::vector<std::string>* out = nullptr;
      ~Handler() override { *out = calls; }
    };
    auto handler = std::make_unique<Handler>();
    handler->out = &calls;
    handler->on_pass = [](int) { request_quit(); };
    return handler;
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "draw"}));
}

TEST(WindowShell, MouseAndKeyEventsReachTheHandler) {
  struct Seen {
    std::vector<float> positions;
    std::vector<float> presses;
    std::vector<int32_t> buttons;
    std::vector<RecordingHandler::KeyCall> keys;
  } seen;
  run_window_shell(small_config(), [&]() {
    struct Handler : RecordingHandler {
      Seen* out = nullptr;
      ~Handler() override { *out = {positions, presses, buttons, keys}; }
    };
    auto handler = std::make_unique<Handler>();
    handler->out = &seen;
    handler->on_pass = [](int pass) {
      if (pass != 0) {
        request_quit();
        return;
      }
      SDL_Window* window = find_shell_window();
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      motion.motion.windowID = SDL_GetWindowID(window);
      motion.motion.x = 40;
      motion.motion.y = 30;
      SDL_PushEvent(&motion);
      SDL_Event event{};
      event.type = SDL_MOUSEBUTTONDOWN;
      event.button.windowID = SDL_GetWindowID(window);
      event.button.button = SDL_BUTTON_RIGHT;
      event.button.state = SDL_PRESSED;
      event.button.x = 7;
      event.button.y = 9;
      SDL_PushEvent(&event);
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.windowID = SDL_GetWindowID(window);
      key.key.state = SDL_PRESSED;
      key.key.repeat = 1;
      key.key.keysym.sym = SDLK_F11;
      key.key.keysym.mod = KMOD_LALT;
      SDL_PushEvent(&key);
      key.key.repeat = 0;
      key.key.keysym.sym = SDLK_KP_ENTER;
      key.key.keysym.mod = KMOD_NONE;
      SDL_PushEvent(&key);
      key.key.keysym.sym = SDLK_a;
      SDL_PushEvent(&key);
    };
    return handler;
  });
  // The drawable has the window's size here, so points and pixels agree. The real pointer may
  // add moves of its own.
  bool moved_to_pushed_point = false;
  for (size_t i = 0; i + 1 < seen.positions.size(); i += 2) {
    moved_to_pushed_point |= seen.positions[i] == 40 && seen.positions[i + 1] == 30;
  }
  EXPECT_TRUE(moved_to_pushed_point);
  EXPECT_EQ(seen.presses, (std::vector<float>{7, 9}));
  EXPECT_EQ(seen.buttons, (std::vector<int32_t>{1}));
  ASSERT_EQ(seen.keys.size(), 3u);
  EXPECT_EQ(seen.keys[0].key, Key::f11);
  EXPECT_TRUE(seen.keys[0].modifiers.alt);
  EXPECT_FALSE(seen.keys[0].modifiers.ctrl);
  EXPECT_TRUE(seen.keys[0].repeat);
  EXPECT_EQ(seen.keys[1].key, Key::keypad_enter);
  EXPECT_FALSE(seen.keys[1].modifiers.alt);
  EXPECT_FALSE(seen.keys[1].repeat);
  EXPECT_EQ(seen.keys[2].key, Key::other);
}

TEST(WindowShell, AChangedDrawableSizeIsReportedOnceBeforeTheUpdate) {
  std::vector<std::string> calls;
  run_window_shell(small_config(), [&]() {
    struct Handler : RecordingHandler {
      std::vector<std::string>* out = nullptr;
      void on_resize(int32_t w, int32_t h) override {
        calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
      }
      ~Handler() override { *out = calls; }
    };
    auto handler = std::make_unique<Handler>();
    handler->out = &calls;
    handler->on_pass = [](int pass) {
      if (pass == 0) SDL_SetWindowSize(find_shell_window(), 400, 300);
      if (pass == 3) request_quit();
    };
    return handler;
  });
  std::erase_if(calls, [](const std::string& c) { return c == "draw"; });
  EXPECT_EQ(calls,
            (std::vector<std::string>{"update", "resize 400x300", "update", "update", "update"}));
}

// The virtual display's swap returns at once; the loop still starts a pass at most once a
// refresh period (60 Hz where the display reports no rate), less the pacer's margin.
TEST(WindowShell, PassesStartNoSoonerThanOneRefreshPeriodApart) {
  constexpr int PASSES = 21;
  std::vector<double> starts;
  int32_t refresh_rate = -1;
  run_window_shell(small_config(), [&]() {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(find_shell_window()), &mode) == 0) {
      refresh_rate = mode.refresh_rate;
    }
    auto handler = std::make_unique<RecordingHandler>();
    handler->on_pass = [&](int pass) {
      starts.push_back(system_monotonic_clock().seconds());
      if (pass == PASSES - 1) request_quit();
    };
    return handler;
  });
  ASSERT_EQ(starts.size(), static_cast<size_t>(PASSES));
  ASSERT_GE(refresh_rate, 0);
  // Paced a hertz above the reported rate, or at 61 Hz for a rate the pacer does not trust.
  const double period = refresh_period(refresh_rate);
  // Each pass starts no sooner than its whole period after the loop began; the first one may
  // start a little after the loop did.
  EXPECT_GE(starts.back() - starts.front(), (PASSES - 1.5) * period);
}

TEST(WindowShell, DrawRunsWithTheWindowsContextCurrent) {
  std::vector<uint8_t> pixel(4, 0);
  run_window_shell(small_config(), [&]() { return clearing_handler({0, 1, 0}, pixel); });
  EXPECT_EQ(pixel, (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(WindowShell, GeometryFollowsTheAppliedStyle) {
  std::optional<ScreenRect> before, after_borderless, after_windowed;
  std::optional<MonitorInfo> monitor;
  bool resizable_windowed = false, bordered_borderless = true;
  run_window_shell(small_config(), [&]() -> std::unique_ptr<WindowEventHandler> {
    SDL_Window* window = find_shell_window();
    before = window_outer_rect(window);
    monitor = monitor_of(window);
    if (!monitor) return nullptr;
    apply_window_style(window, true, monitor->monitor);
    SDL_PumpEvents();
    after_borderless = window_outer_rect(window);
    bordered_borderless = (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0;
    apply_window_style(window, false, ScreenRect{100, 50, 500, 350});
    SDL_PumpEvents();
    after_windowed = window_outer_rect(window);
    resizable_windowed = (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) != 0;
    return nullptr;
  });
  ASSERT_TRUE(before && monitor && after_borderless && after_windowed);
  EXPECT_GE(before->right - before->left, 320);
  EXPECT_GE(before->bottom - before->top, 200);
  EXPECT_LE(monitor->monitor.left, monitor->work.left);
  EXPECT_GE(monitor->monitor.right, monitor->work.right);
  EXPECT_EQ(*after_borderless, monitor->monitor);
  EXPECT_FALSE(bordered_borderless);
  EXPECT_EQ(after_windowed->right - after_windowed->left, 400);
  EXPECT_EQ(after_windowed->bottom - after_windowed->top, 300);
  EXPECT_TRUE(resizable_windowed);
}

struct FramebufferCase {
  const char* name;
  int32_t samples_asked;
  Refusals refuses;
  std::vector<std::pair<int, int>> windows_tried;   // samples and red bits of each
  std::vector<std::pair<int, int>> contexts_tried;  // versions tried on the window kept
  bool keeps_multisampling;
};

// Each refusal moves on to the next request, and the window opens with the first framebuffer
// given, at its size and flags, with a stencil and a current context; it draws, was hidden until
// that context was current, and only a window without multisampling says so, in one line.
TEST(WindowShell, OpensAndDrawsWithTheFirstFramebufferTheDisplayGives) {
  const auto multisampled_8_bit = [] {
    return multisampling_asked() && eight_bit_channels_asked();
  };
  const FramebufferCase cases[] = {
      // The virtual display has no visual with 8 or more samples.
      {"no display offers 64 samples", 64, {}, {{64, 8}, {64, 0}, {0, 8}}, {{3, 3}}, false},
      {"no multisampled window",
       4,
       {.window = multisampling_asked},
       {{4, 8}, {4, 0}, {0, 8}},
       {{3, 3}},
       false},
      {"no multisampled context",
       4,
       {.context = multisampling_asked},
       {{4, 8}, {4, 0}, {0, 8}},
       {{3, 3}},
       false},
      {"no multisampled context made current",
       4,
       {.current = multisampling_asked},
       {{4, 8}, {4, 0}, {0, 8}},
       {{3, 3}},
       false},
      {"no multisampling nor 8-bit channels",
       4,
       {.window = [] { return multisampling_asked() || eight_bit_channels_asked(); }},
       {{4, 8}, {4, 0}, {0, 8}, {0, 0}},
       {{3, 3}},
       false},
      // A display of depth 16 offers its samples only at its own channel sizes.
      {"no 8-bit multisampled window",
       4,
       {.window = multisampled_8_bit},
       {{4, 8}, {4, 0}},
       {{3, 3}},
       true},
      {"no 8-bit multisampled context",
       4,
       {.context = multisampled_8_bit},
       {{4, 8}, {4, 0}},
       {{3, 3}},
       true},
      {"the first version's context cannot be made current",
       4,
       {.window = eight_bit_channels_asked, .current = first_version_asked},
       {{4, 8}, {4, 0}},
       {{3, 3}, {3, 1}},
       true},
  };
  for (const FramebufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal refusal(c.refuses);
    WindowConfig config = small_config();
    config.msaa_samples = c.samples_asked;
    GLint stencil = -1, samples = -1;
    int drawable_w = 0, drawable_h = 0;
    Uint32 flags = 0;
    bool current = false;
    std::vector<uint8_t> pixel(4, 0);
    testing::internal::CaptureStderr();
    const int status = run_window_shell(config, [&]() {
      SDL_Window* window = find_shell_window();
      current = window && SDL_GL_GetCurrentContext() != nullptr;
      SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
      flags = SDL_GetWindowFlags(window);
      SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
      SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
      return clearing_handler({1, 0, 1}, pixel);
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    // Where the display has no multisampling at all, a request that keeps it elsewhere ends
    // without it.
    const bool keeps = c.keeps_multisampling && display_offers_multisampling();
    if (keeps == c.keeps_multisampling) {
      EXPECT_EQ(g_display.windows_tried, c.windows_tried);
      EXPECT_EQ(g_display.contexts_tried, c.contexts_tried);
    }
    // Windows and contexts refused on the way are gone too.
    EXPECT_EQ(g_display.windows_open, 0);
    EXPECT_EQ(g_display.contexts_open, 0);
    for (Uint32 asked : g_display.window_flags) {
      EXPECT_EQ(asked & (SDL_WINDOW_HIDDEN | SDL_WINDOW_SHOWN), Uint32{SDL_WINDOW_HIDDEN});
    }
    EXPECT_EQ(g_display.shown_without_context, 0);
    EXPECT_NE(flags & SDL_WINDOW_SHOWN, 0u);
    EXPECT_TRUE(current);
    EXPECT_EQ(drawable_w, 320);
    EXPECT_EQ(drawable_h, 200);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(samples, keeps ? c.samples_asked : 0);
    EXPECT_EQ(pixel, (std::vector<uint8_t>{255, 0, 255, 255}));
    const std::vector<std::string> said =
        keeps ? std::vector<std::string>{} : std::vector{no_multisampling_line(c.samples_asked)};
    EXPECT_EQ(program_lines(err), said) << err;
  }
}

TEST(WindowShell, FailsOnlyWhenNoFramebufferIsGivenAtAll) {
  const auto always = [] { return true; };
  const struct {
    const char* name;
    Refusals refuses;
    std::string reason;
  } cases[] = {
      {"no window",
       {.window = always},
       "VELMORA!!: cannot create the window: Couldn't find matching GLX visual"},
      {"no context",
       {.context = always},
       "VELMORA!!: cannot create the OpenGL context: no context for that pixel format"},
      {"no context made current",
       {.current = always},
       "VELMORA!!: cannot create the OpenGL context: the context cannot be made current"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal refusal(c.refuses);
    bool started = false;
    testing::internal::CaptureStderr();
    const int status = run_window_shell(small_config(), [&]() {
      started = true;
      return std::unique_ptr<WindowEventHandler>();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(started);
    EXPECT_EQ(g_display.windows_tried,
              (std::vector<std::pair<int, int>>{{4, 8}, {4, 0}, {0, 8}, {0, 0}}));
    EXPECT_EQ(g_display.windows_open, 0);
    EXPECT_EQ(g_display.contexts_open, 0);
    EXPECT_EQ(program_lines(err), std::vector<std::string>{c.reason}) << err;
    EXPECT_EQ(find_shell_window(), nullptr);
  }
}

TEST(WindowShell, QueriesWithoutAWindowGiveNothing) {
  EXPECT_EQ(find_shell_window(), nullptr);
  EXPECT_FALSE(match_shell_window(nullptr));
  EXPECT_FALSE(window_outer_rect(nullptr));
  EXPECT_FALSE(monitor_of(nullptr));
  set_cursor(Cursor::Hand);  // no window: nothing happens
  request_quit();            // nor here; the next shell must still run
  int passes = 0;
  run_window_shell(small_config(), [&]() {
    struct Handler : WindowEventHandler {
      int* passes = nullptr;
      void update() override {
        if (++*passes == 3) request_quit();
      }
    };
    auto handler = std::make_unique<Handler>();
    handler->passes = &passes;
    return handler;
  });
  EXPECT_EQ(passes, 3);
}

}  // namespace
}  // namespace velmora
