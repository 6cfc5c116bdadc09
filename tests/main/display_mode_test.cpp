/*
 * Tests the display-mode switch and the pure geometry it uses. set_display_mode changes between
 * windowed and borderless through a FakeWindow that records each style it applies. It always
 * updates the borderless flag and writes the mode name to the settings file, even when there is no
 * window. WindowSizeCell keeps the first windowed size it is offered, and that size is restored on
 * the way back to windowed. Separate tests check which key presses toggle the mode, how
 * letterbox_viewport fits the stage into a window, and how window_to_stage maps window points back
 * onto the stage.
 */
#include "main/display_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/letterbox.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// A window that may or may not be found, on a monitor that may or may not answer.
struct FakeWindow final : DisplayWindow {
  // An empty rect stands for a window that could not be found, and an empty monitor_info for a
  // monitor that does not answer.
  std::optional<ScreenRect> rect;
  std::optional<MonitorInfo> monitor_info;
  struct Applied {
    bool borderless;
    ScreenRect outer;
  };
  std::vector<Applied> applied;

  std::optional<ScreenRect> outer_rect() override { return rect; }
  std::optional<MonitorInfo> monitor() override { return monitor_info; }
  // Storing the applied rect means later outer_rect calls see the window where it was moved.
  void apply_style(bool borderless, ScreenRect outer) override {
    applied.push_back({borderless, outer});
    rect = outer;
  }
};

// A 1920x1080 monitor at (100, 50) with a 40-pixel panel along its bottom.
constexpr MonitorInfo MONITOR{{100, 50, 2020, 1130}, {100, 50, 2020, 1090}};

struct DisplayModeTest : ::testing::Test {
  test::TempDir dir;
  SettingsStore settings;
  FakeWindow window;
  WindowSizeCell remembered;
  bool borderless = false;

  void SetUp() override {
    settings.path = dir.path / "flash_save.json";
    // The window starts at 1016 - 300 = 716 by 639 - 200 = 439.
    window.rect = ScreenRect{300, 200, 1016, 639};
    window.monitor_info = MONITOR;
  }
  std::optional<std::string> saved_mode() {
    // The settings are loaded back from disk, so the checks see what was actually written.
    const SettingsStore on_disk = load_settings(settings.path);
    return get_setting_string(on_disk, "settings", "displaysetting");
  }
};

// The borderless rect is the full monitor with its bottom moved down one pixel, to 1131. The
// windowed size 716 × 439 is remembered before the switch.
TEST_F(DisplayModeTest, BorderlessCoversTheMonitorAndOnePixelMore) {
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Borderless);
  EXPECT_TRUE(borderless);
  ASSERT_EQ(window.applied.size(), 1u);
  EXPECT_TRUE(window.applied[0].borderless);
  EXPECT_EQ(window.applied[0].outer, (ScreenRect{100, 50, 2020, 1131}));
  EXPECT_EQ(remembered.size, (WindowSize{716, 439}));
  EXPECT_EQ(saved_mode(), "borderless");
}

TEST_F(DisplayModeTest, WindowedRestoresTheRememberedSizeCentredInTheWorkArea) {
  window.rect = ScreenRect{0, 0, 801, 603};
  // The first offer, 801 × 603, is the one the cell keeps for later.
  remembered.offer({801, 603});
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Borderless);
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Windowed);
  EXPECT_FALSE(borderless);
  ASSERT_EQ(window.applied.size(), 2u);
  EXPECT_FALSE(window.applied[1].borderless);
  // (1920 - 801) / 2 = 559 and (1040 - 603) / 2 = 218, both truncated.
  EXPECT_EQ(window.applied[1].outer, (ScreenRect{659, 268, 1460, 871}));
  // The borderless size offered on the way back was not kept.
  EXPECT_EQ(remembered.size, (WindowSize{801, 603}));
  EXPECT_EQ(saved_mode(), "window");
}

TEST_F(DisplayModeTest, WindowedWithoutARememberedSizeUsesTheDefault) {
  // With no rect, nothing is offered to the cell, so the windowed size falls back to 716 × 439.
  window.rect.reset();  // not found at the first offer...
  window.monitor_info = MonitorInfo{{0, 0, 1001, 800}, {0, 0, 1001, 800}};
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Windowed);
  ASSERT_EQ(window.applied.size(), 1u);
  // (1001 - 716) / 2 = 142 and (800 - 439) / 2 = 180.
  EXPECT_EQ(window.applied[0].outer, (ScreenRect{142, 180, 858, 619}));
}

TEST_F(DisplayModeTest, CentringTruncatesTowardZeroWhenTheWindowIsLargerThanTheWorkArea) {
  remembered.offer({1001, 701});
  window.monitor_info = MonitorInfo{{0, 0, 600, 500}, {0, 0, 600, 500}};
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Windowed);
  ASSERT_EQ(window.applied.size(), 1u);
  // (600 - 1001) / 2 = -200 (not -201) and (500 - 701) / 2 = -100.
  EXPECT_EQ(window.applied[0].outer, (ScreenRect{-200, -100, 801, 601}));
}

// Without a window or monitor no style is applied and no size is remembered, but the flag and the
// file still change.
TEST_F(DisplayModeTest, NoWindowStillFlipsTheFlagAndWritesTheFile) {
  window.rect.reset();
  window.monitor_info.reset();
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Borderless);
  EXPECT_TRUE(borderless);
  EXPECT_TRUE(window.applied.empty());
  EXPECT_FALSE(remembered.size);
  EXPECT_EQ(saved_mode(), "borderless");
  set_display_mode(window, remembered, settings, borderless, DisplayMode::Windowed);
  EXPECT_FALSE(borderless);
  EXPECT_EQ(saved_mode(), "window");
}

// F11 toggles with any modifiers. Enter and keypad Enter toggle only when alt, the third modifier
// field, is set. A repeated press never toggles.
TEST(DisplayModeKeys, F11OrAltEnterTogglesOnTheFirstPressOnly) {
  struct Case {
    Key key;
    KeyModifiers modifiers;
    bool repeat;
    bool toggles;
  };
  const KeyModifiers none{};
  const KeyModifiers alt{false, false, true, false};
  const KeyModifiers ctrl_alt_shift{true, true, true, false};
  const Case cases[] = {
      {Key::f11, none, false, true},
      {Key::f11, ctrl_alt_shift, false, true},
      {Key::f11, none, true, false},
      {Key::enter, alt, false, true},
      {Key::keypad_enter, alt, false, true},
      {Key::enter, ctrl_alt_shift, false, true},
      {Key::enter, alt, true, false},
      {Key::enter, none, false, false},
      {Key::keypad_enter, KeyModifiers{true, true, false, true}, false, false},
      {Key::other, alt, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toggles_display_mode(c.key, c.modifiers, c.repeat), c.toggles)
        << static_cast<int>(c.key) << " alt " << c.modifiers.alt << " repeat " << c.repeat;
  }
}

// Later offers are ignored once a size is held.
TEST(RememberedWindowSize, KeepsOnlyTheFirstOffer) {
  WindowSizeCell cell;
  EXPECT_FALSE(cell.size);
  cell.offer({800, 600});
  cell.offer({1024, 768});
  EXPECT_EQ(cell.size, (WindowSize{800, 600}));
}

// The scale is the smaller of the width and height ratios. For 1000 × 500 against 550 × 400 that
// is min(1.82, 1.25) = 1.25, which gives a width of 687.5 and a left margin of (1000 - 687.5) / 2
// = 156.25, both truncated. The viewport is left, top, width and height.
TEST(Letterbox, FitsTheStageAndCentresIt) {
  struct Case {
    float ww, wh, sw, sh;
    Viewport viewport;
  };
  const Case cases[] = {
      // Wider than the stage: bars left and right; 687.5 and 156.25 truncate.
      {1000, 500, 550, 400, {156, 0, 687, 500}},
      // Taller: 727.27 high at 136.36, truncated.
      {1000, 1000, 550, 400, {0, 136, 1000, 727}},
      {550, 400, 550, 400, {0, 0, 550, 400}},
      {0, 0, 550, 400, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterbox_viewport(c.ww, c.wh, c.sw, c.sh), c.viewport) << c.ww << "x" << c.wh;
  }
}

TEST(Letterbox, ANaNRatioGivesWayToTheOtherOneAndHugeScalesSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN width ratio is ignored, so the height ratio of 1 sets the size.
  EXPECT_EQ(letterbox_viewport(nan, 400, 550, 400), (Viewport{0, 0, 550, 400}));
  // The scale overflows to infinity: the size clamps high, the margins (-infinity) low.
  constexpr int32_t lo = std::numeric_limits<int32_t>::min();
  constexpr int32_t hi = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(letterbox_viewport(1e30f, 1e30f, 1e-30f, 1e-30f), (Viewport{lo, lo, hi, hi}));
}

TEST(WindowToStage, MapsTheViewportCornersOntoTheStage) {
  struct Case {
    Point window;
    Point stage;
  };
  // k is the fitted viewport width, 687, over the stage width. It scales both axes, so the
  // window's bottom edge at 500 maps to stage y 500 / k.
  const float k = 687.0f / 550.0f;
  const Case cases[] = {
      {{156, 0}, {0, 0}},
      {{156 + 687, 500}, {550, 500 / k}},
      {{0, 250}, {-156 / k, 250 / k}},
  };
  for (const Case& c : cases) {
    const Point p = window_to_stage(c.window, 1000, 500, 550, 400);
    EXPECT_FLOAT_EQ(p.x, c.stage.x) << c.window.x << "," << c.window.y;
    EXPECT_FLOAT_EQ(p.y, c.stage.y) << c.window.x << "," << c.window.y;
  }
}

TEST(WindowToStage, CountsTheTopMarginFromTheViewportsBottomEdge) {
  // 1000 x 1001 for a square stage: the viewport is 1000 high at y 0 (0.5 truncated), so one
  // spare row lies above it and window row 1 is stage row 0.
  const Point p = window_to_stage({0, 1}, 1000, 1001, 100, 100);
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 0);
}

}  // namespace
}  // namespace velmora
