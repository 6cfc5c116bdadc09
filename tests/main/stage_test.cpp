/*
 * Checks start-up and the Stage's construction. start_app is driven through a recording shell
 * whose window, audio and geometry stubs all append to one event list, so the order of window
 * opening, audio start, renderer creation, window queries, style changes and handler install can
 * be compared whole, together with the movie's reference count at each point. Further tests cover
 * how the saved display mode is read and written, the borderless keys, how new_stage seeds its
 * generator and takes over settings and audio, and how stage_window_config converts the stage size
 * and builds the icons.
 */
#include "main/stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/random.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// 550 x 400 at 24 frames a second, returned shared so tests can follow its use_count.
std::shared_ptr<const Movie> small_movie() {
  auto movie = std::make_shared<Movie>();
  movie->stage_width = 550;
  movie->stage_height = 400;
  movie->frame_rate = 24;
  return movie;
}

// The start outer rect and the monitor's two rects, all given as corner coordinates; the monitor
// reports a 1280 x 1024 rect and a 1280 x 1000 one.
constexpr ScreenRect START_RECT{10, 20, 726, 459};
constexpr MonitorInfo MONITOR{{0, 0, 1280, 1024}, {0, 0, 1280, 1000}};

// An output device whose stream reports its start and its end into the shell's events.
struct RecordingStream final : AudioStream {
  std::vector<std::string>& events;
  explicit RecordingStream(std::vector<std::string>& events) : events(events) {}
  // Logged on destruction, so the event list shows when the Stage lets go of the stream relative
  // to the window closing.
  ~RecordingStream() override { events.push_back("audio stream dropped"); }
  bool start() override {
    events.push_back("audio stream started");
    return true;
  }
  AudioFormat format() const override { return {2, 44100, 1024}; }
  bool lost() const override { return false; }
};

struct RecordingDevice final : AudioDevice {
  std::vector<std::string>& events;
  explicit RecordingDevice(std::vector<std::string>& events) : events(events) {}
  std::optional<AudioFormat> default_output_format() override { return AudioFormat{2, 44100}; }
  // Ignores the requested format and both callbacks and hands back a recording stream writing to
  // the same event list.
  std::unique_ptr<AudioStream> build_output_stream(AudioFormat, AudioDataCallback,
                                                   AudioErrorCallback) override {
    return std::make_unique<RecordingStream>(events);
  }
};

struct RecordingAudio final : AudioHost {
  std::vector<std::string>& events;
  explicit RecordingAudio(std::vector<std::string>& events) : events(events) {}
  std::unique_ptr<AudioDevice> default_output_device() override {
    return std::make_unique<RecordingDevice>(events);
  }
};

// Stands in for the window shell and records what start_app asks of it, in order.
struct RecordingShell final : AppShell, DisplayWindow {
  // Declared before audio, which binds a reference to it, so the list already exists when the
  // audio member is built.
  std::vector<std::string> events;
  RecordingAudio audio{events};
  // Set by start before start_app runs; make_rendering_context dereferences it.
  const std::shared_ptr<const Movie>* movie = nullptr;
  // Stays -1 until the rendering context is made.
  long movie_refs_at_context = -1;
  std::function<void(Stage&)> while_running;
  std::vector<ScreenRect> applied;

  int run(const WindowConfig&, const ShellStartUp& start_up) override {
    events.push_back("open window");
    // start_up builds the handler; a null one is logged, and the window still closes normally.
    std::unique_ptr<WindowEventHandler> handler = start_up();
    events.push_back(handler ? "handler installed" : "no handler");
    // Only a Stage handler is handed to while_running, and only when a callback is set.
    if (auto* stage = dynamic_cast<Stage*>(handler.get()); stage && while_running) {
      while_running(*stage);
    }
    // Destroyed before the close is logged, so the stream's drop appears ahead of "window closed".
    handler.reset();
    events.push_back("window closed");
    return 0;
  }
  std::unique_ptr<GfxBackend> make_rendering_context() override {
    events.push_back("rendering context");
    movie_refs_at_context = movie->use_count();
    return std::make_unique<test::FakeBackend>();
  }
  DisplayWindow& display_window() override { return *this; }
  AudioHost& audio_host() override { return audio; }

  std::optional<ScreenRect> outer_rect() override {
    events.push_back("outer rect");
    return START_RECT;
  }
  std::optional<MonitorInfo> monitor() override {
    events.push_back("monitor");
    return MONITOR;
  }
  void apply_style(bool borderless, ScreenRect outer) override {
    events.push_back(borderless ? "apply borderless" : "apply windowed");
    applied.push_back(outer);
  }
};

// Each test gets a fresh temp directory with the settings path inside it, so whether the file
// exists shows whether start-up saved anything.
struct StartAppTest : ::testing::Test {
  test::TempDir dir;
  std::filesystem::path settings_file = dir.path / "flash_save.json";
  std::shared_ptr<const Movie> movie = small_movie();
  RecordingShell shell;

  // Sets displaysetting only when a mode is given; nothing is written to disk here.
  SettingsStore store_with(std::optional<SettingValue> mode) {
    SettingsStore settings;
    settings.path = settings_file;
    if (mode) set_setting(settings, "settings", "displaysetting", *mode);
    return settings;
  }
  int start(SettingsStore settings) {
    shell.movie = &movie;
    return start_app(stage_window_config(*movie), std::move(settings), movie, shell);
  }
};

TEST_F(StartAppTest, BuildsTheRendererFirstThenTheStageWithThreeMovieReferences) {
  long refs_while_running = -1;
  const double before = system_monotonic_clock().seconds();
  shell.while_running = [&](Stage& stage) {
    refs_while_running = movie.use_count();
    EXPECT_EQ(stage.game.movie, movie);
    EXPECT_EQ(stage.shell_movie, movie);
    EXPECT_EQ(stage.game.display_list.movie, movie);
    ASSERT_EQ(stage.game.display_list.slots.size(), 1u);
    EXPECT_EQ(stage.game.quality, Quality::Medium);
    EXPECT_EQ(stage.game.clock_ms, 0);
    EXPECT_FALSE(stage.game.borderless);
    EXPECT_EQ(stage.renderer.backend, stage.gfx.get());
    EXPECT_NE(stage.renderer.shader.id, 0u);
    // Read from the monotonic clock during the start, never from the wall clock.
    EXPECT_EQ(stage.clock, &system_monotonic_clock());
    EXPECT_GE(stage.start_time, before);
    EXPECT_LE(stage.start_time, system_monotonic_clock().seconds());
    EXPECT_EQ(stage.last_time, stage.start_time);
    EXPECT_EQ(stage.time_accumulator, 0);
    EXPECT_EQ(stage.display_window, &shell);
    EXPECT_TRUE(stage.game.audio.stream);
    EXPECT_EQ(stage.game.audio.mixer->sample_rate, 44100u);
  };
  EXPECT_EQ(start(store_with(std::nullopt)), 0);
  // The test's and start_app's own: no Stage holds the movie while the renderer is made.
  EXPECT_EQ(shell.movie_refs_at_context, 2);
  // The display list's, the game part's and the shell part's on top.
  EXPECT_EQ(refs_while_running, 5);
  // The Stage is gone once start_app returns.
  EXPECT_EQ(movie.use_count(), 1);
  // 716 x 439 is the start outer rect's width and height: 726 - 10 and 459 - 20.
  EXPECT_EQ(remembered_window_size().size, (WindowSize{716, 439}));
}

// Anything but exactly "borderless" keeps the window: the outer rect is asked once, the monitor
// never, no style is applied and no settings file is written. The embedded-zero case is 11
// characters with the zero included, so it differs from the 10-character word.
TEST_F(StartAppTest, OnlyTheExactStringBorderlessAppliesTheSavedMode) {
  struct Case {
    const char* name;
    std::optional<SettingValue> value;
  };
  const Case cases[] = {
      {"no entry", std::nullopt},
      {"window", SettingValue{std::string("window")}},
      {"a number", SettingValue{1.0}},
      {"other case", SettingValue{std::string("Borderless")}},
      {"trailing space", SettingValue{std::string("borderless ")}},
      {"embedded zero", SettingValue{std::string("borderless\0", 11)}},
  };
  for (const Case& c : cases) {
    shell.events.clear();
    bool borderless = true;
    shell.while_running = [&](Stage& stage) { borderless = stage.game.borderless; };
    start(store_with(c.value));
    EXPECT_EQ(shell.events,
              (std::vector<std::string>{"open window", "audio stream started", "rendering context",
                                        "outer rect", "handler installed", "audio stream dropped",
                                        "window closed"}))
        << c.name;
    EXPECT_FALSE(borderless) << c.name;
    EXPECT_FALSE(std::filesystem::exists(settings_file)) << c.name;
  }
}

// The saved mode is applied after the renderer and before the handler, querying the outer rect a
// second time and then the monitor, and the mode is written back to the settings file.
TEST_F(StartAppTest, SavedBorderlessCoversTheMonitorBeforeTheLoopAndSaves) {
  bool borderless = false;
  shell.while_running = [&](Stage& stage) { borderless = stage.game.borderless; };
  start(store_with(SettingValue{std::string("borderless")}));
  EXPECT_EQ(shell.events, (std::vector<std::string>{
                              "open window", "audio stream started", "rendering context",
                              "outer rect", "outer rect", "monitor", "apply borderless",
                              "handler installed", "audio stream dropped", "window closed"}));
  ASSERT_EQ(shell.applied.size(), 1u);
  // The monitor's 1280 x 1024 rect with its bottom one pixel lower, not the 1000-high rect.
  EXPECT_EQ(shell.applied[0], (ScreenRect{0, 0, 1280, 1025}));
  EXPECT_TRUE(borderless);
  const SettingsStore on_disk = load_settings(settings_file);
  EXPECT_EQ(get_setting_string(on_disk, "settings", "displaysetting"), "borderless");
}

// F11 toggles; a repeat (third argument true) and a bare Enter do nothing; Alt with keypad Enter
// toggles back. Each toggle applies a style, two in all, and the final mode is saved.
TEST_F(StartAppTest, KeysToggleTheDisplayModeAndRepeatsAreIgnored) {
  std::vector<bool> modes;
  shell.while_running = [&](Stage& stage) {
    const KeyModifiers none{};
    const KeyModifiers alt{false, false, true, false};
    stage.on_key_down(Key::f11, none, false);
    modes.push_back(stage.game.borderless);
    stage.on_key_down(Key::f11, none, true);
    modes.push_back(stage.game.borderless);
    stage.on_key_down(Key::enter, none, false);
    modes.push_back(stage.game.borderless);
    stage.on_key_down(Key::keypad_enter, alt, false);
    modes.push_back(stage.game.borderless);
  };
  start(store_with(std::nullopt));
  EXPECT_EQ(modes, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(shell.applied.size(), 2u);
  const SettingsStore on_disk = load_settings(settings_file);
  EXPECT_EQ(get_setting_string(on_disk, "settings", "displaysetting"), "window");
}

// The construction is bracketed by two clock reads, so its seed must lie between theirs. The three
// references are the test's, the game's and the display list's; no renderer backend exists until a
// rendering context is made.
TEST(NewStage, SeedsTheGeneratorFromTheClockAndMovesTheSettingsIn) {
  SettingsStore settings;
  set_setting(settings, "settings", "qualitysetting", std::string("HIGH"));
  auto movie = small_movie();
  // The seed is the nanoseconds since 1970 plus 1, read from the wall clock at construction.
  const auto seed_at = [](int64_t file_time) {
    // File time counts 100-nanosecond ticks, so times 100 gives nanoseconds; one tick after the
    // epoch seeds 1 * 100 + 1 = 101.
    return static_cast<uint64_t>(file_time - UNIX_EPOCH_FILE_TIME) * 100 + 1;
  };
  const int64_t before = system_time();
  const Stage stage = new_stage(movie, std::move(settings));
  const int64_t after = system_time();
  EXPECT_GE(stage.game.game_random.state, seed_at(before));
  EXPECT_LE(stage.game.game_random.state, seed_at(after));
  EXPECT_EQ(get_setting_string(stage.game.settings, "settings", "qualitysetting"), "HIGH");
  // Settings do not pick the quality; the game does that later.
  EXPECT_EQ(stage.game.quality, Quality::Medium);
  EXPECT_EQ(movie.use_count(), 3);
  EXPECT_EQ(stage.renderer.backend, nullptr);
}

TEST(NewStage, TwoClockReadingsGiveDifferentFirstDraws) {
  // The four-argument form takes the clock reading directly: epoch + 1 and epoch + 2 give states
  // 101 and 201.
  Stage first = new_stage(small_movie(), AudioOutput{}, SettingsStore{}, UNIX_EPOCH_FILE_TIME + 1);
  Stage second = new_stage(small_movie(), AudioOutput{}, SettingsStore{}, UNIX_EPOCH_FILE_TIME + 2);
  EXPECT_EQ(first.game.game_random.state, 101u);
  EXPECT_EQ(second.game.game_random.state, 201u);
  EXPECT_NE(first.game.game_random.next_unit(), second.game.game_random.next_unit());
}

TEST(NewStage, MovesTheAudioOutputIn) {
  AudioOutput audio;
  audio.next_voice_id = 5;
  const std::shared_ptr<Mixer> mixer = audio.mixer;
  // The mixer pointer and the next voice id both survive the move.
  const Stage stage = new_stage(small_movie(), std::move(audio), SettingsStore{});
  EXPECT_EQ(stage.game.audio.mixer, mixer);
  EXPECT_EQ(stage.game.audio.next_voice_id, 5u);
  // The two-argument form gives a silent output that the sound operations can still use.
  const Stage silent = new_stage(small_movie(), SettingsStore{});
  EXPECT_FALSE(silent.game.audio.stream);
  ASSERT_TRUE(silent.game.audio.mixer);
  EXPECT_TRUE(silent.game.audio.mixer->voices.empty());
}

// Conversion truncates toward zero (550.9 to 550, -0.5 to 0), maps NaN to 0 and clamps values past
// the int32 range to its limits; the height's 400 passes through unchanged.
TEST(StageWindowConfig, TruncatesAndSaturatesTheStageSize) {
  struct Case {
    float stage;
    int32_t pixels;
  };
  const Case cases[] = {
      {550.9f, 550},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {3e9f, std::numeric_limits<int32_t>::max()},
      {-3e9f, std::numeric_limits<int32_t>::min()},
      {-0.5f, 0},
  };
  for (const Case& c : cases) {
    Movie movie;
    movie.stage_width = c.stage;
    movie.stage_height = 400;
    const WindowConfig config = stage_window_config(movie);
    EXPECT_EQ(config.width, c.pixels) << c.stage;
    EXPECT_EQ(config.height, 400);
  }
}

// Each icon is size x size RGBA at 4 bytes a pixel: 16 * 16 * 4 = 1024 up to 64 * 64 * 4 = 16384.
TEST(StageWindowConfig, AsksForAResizableMultisampledWindowWithThreeIcons) {
  Movie movie;
  const WindowConfig config = stage_window_config(movie);
  EXPECT_EQ(config.title, "VELMORA!!");
  EXPECT_TRUE(config.dpi_aware);
  EXPECT_TRUE(config.resizable);
  EXPECT_FALSE(config.start_fullscreen);
  EXPECT_EQ(config.msaa_samples, 4);
  EXPECT_EQ(config.swap_interval, 1);
  ASSERT_EQ(config.icons.size(), 3u);
  const int32_t sizes[] = {16, 32, 64};
  const size_t bytes[] = {1024, 4096, 16384};
  for (size_t i = 0; i < 3; ++i) {
    const WindowIcon& icon = config.icons[i];
    EXPECT_EQ(icon.size, sizes[i]);
    ASSERT_EQ(icon.rgba.size(), bytes[i]);
    // A round icon: the corner is clear, the middle opaque.
    EXPECT_EQ(icon.rgba[3], 0) << icon.size;
    // Byte offset of the centre pixel: for size 16, (8 * 16 + 8) * 4 = 544, with its alpha at 547.
    const size_t middle = (static_cast<size_t>(icon.size / 2) * icon.size + icon.size / 2) * 4;
    EXPECT_EQ(icon.rgba[middle + 3], 255) << icon.size;
  }
}

}  // namespace
}  // namespace velmora
