/*
 * Tests the digit text parser, the mapping from a value to a frame, and set_digit_clip_text on
 * clips that are numeric or not yet numeric. The last test checks the loader digits of the full
 * game after one tick.
 */
#include "game/title/digit_clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "display/timeline.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "support/flow_game.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(DigitText, NumberRule) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // The cases show the rule. Surrounding spaces, Unicode ones included, are trimmed, and one sign
  // is allowed, placed after the 0x prefix for hex. Hex must be a whole number that fits a signed
  // 64-bit integer, while decimals take a point and an exponent. nan is rejected but inf is
  // accepted, overflow gives infinity and underflow gives zero.
  const Case cases[] = {
      {" 7 ", 7},
      {"\t\n7\u3000", 7},    // ideographic space
      {"\u00a07\u2028", 7},  // no-break space, line separator
      {"0x1", 1},
      {"0XfF", 255},
      {"0x-10", -16},
      {"0x+7FFFFFFFFFFFFFFF", 9223372036854775807.0},
      {"0x-8000000000000000", -9223372036854775808.0},
      {"0x8000000000000000", std::nullopt},  // past a signed 64-bit integer
      {"0x", std::nullopt},
      {"0x+", std::nullopt},
      {"0x+-1", std::nullopt},
      {"0x1g", std::nullopt},
      {"0x1.8", std::nullopt},
      {"-5", -5},
      {"+5", 5},
      {"++5", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"1.5e2", 150},
      {".5", 0.5},
      {"5.", 5},
      {".", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"1e5x", std::nullopt},
      {"1 2", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", INF},
      {"-Infinity", -INF},
      {"1e999", INF},
      {"-1e999", -INF},
      {"1e-999", 0},
      {"123456789e99999999999999999999", INF},
      {"0.0000001e-99999", 0},
      {"1p3", std::nullopt},  // no hexadecimal floats
      {"1,5", std::nullopt},  // the point, whatever the locale says
  };
  for (const Case& c : cases) {
    const std::optional<double> value = digit_text_value(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (c.value) {
      EXPECT_EQ(*value, *c.value) << "'" << c.text << "'";
    }
  }
  // -1e-999 underflows to -0.0, which == treats as 0, so only signbit can check its sign.
  EXPECT_TRUE(std::signbit(*digit_text_value("-1e-999"))) << "underflow keeps the sign";
}

TEST(DigitText, FrameIsValuePlusTwoClamped) {
  struct Case {
    double value;
    uint16_t frame;
  };
  // The frame is value + 2 with the fraction dropped, clamped to 0..65535. For example, 7.9 gives
  // 9.9 and frame 9, -5 gives -3 and frame 0, 65533.5 gives 65535.5 and 65535, and 65532.5 gives
  // 65534.5 and 65534.
  const Case cases[] = {
      {0, 2},           {9, 11},         {-5, 0},   {-2, 0},
      {7.9, 9},         {INF, 65535},    {-INF, 0}, {9.2233720368547758e18, 65535},
      {65533.5, 65535}, {65532.5, 65534}};
  for (const Case& c : cases) EXPECT_EQ(digit_frame(c.value), c.frame) << c.value;
}

// A digit clip of 11 frames under the root, its frame-1 script already run.
struct DigitGame {
  GameState game;
  InstanceId clip = 0;
};

DigitGame numeric_digit_clip() {
  Movie movie = test::game_movie();
  add_character(movie, 22, test::empty_sprite(11));
  DigitGame d{test::game_state(std::move(movie))};
  d.clip = test::place(d.game, d.game.display_list.root, 1, 22, "n1_mc");
  // The clip is marked numeric by hand, so set_digit_clip_text acts on it at once.
  d.game.title.digit_clips[d.clip].numeric = true;
  return d;
}

TEST(DigitClips, NumericClipShowsTheDigitByFrameOrHides) {
  struct Case {
    std::optional<std::string> text;
    bool visible;
    uint16_t frame;  // when visible
  };
  // A frame of 0 is shown as 1. Infinity clamps to 65535 and then lands on the clip's last frame,
  // 11. Text that fails to parse, or no text at all, hides the clip.
  const Case cases[] = {
      {" 7 ", true, 9},   {"0x1", true, 3},    {"-5", true, 1},  // frame 0 is taken as 1
      {".", false, 0},    {"", false, 0},      {"0x", false, 0},
      {"1e5x", false, 0}, {"nan", false, 0},   {std::nullopt, false, 0},
      {"inf", true, 11},  {"1e999", true, 11}, {"0", true, 2},
  };
  for (const Case& c : cases) {
    DigitGame d = numeric_digit_clip();
    // Starting at frame 5 lets the hidden cases show that the clip is left where it was.
    goto_frame(d.game.display_list, d.clip, 5);
    set_digit_clip_text(d.game, d.clip, c.text);
    const Instance& slot = test::slot(d.game, d.clip);
    const std::string shown = c.text.value_or("(none)");
    EXPECT_EQ(slot.visible, c.visible) << shown;
    if (c.visible) {
      EXPECT_FALSE(slot.playing) << shown;
      EXPECT_EQ(slot.current_frame, c.frame) << shown;
    } else {
      EXPECT_EQ(slot.current_frame, 5) << shown << ": a hidden clip stays put";
    }
    const DigitClip& entry = d.game.title.digit_clips.at(d.clip);
    EXPECT_TRUE(entry.numeric) << shown;
    // The entry keeps the text whether it parsed or not.
    EXPECT_EQ(entry.text, c.text) << shown;
  }
}

TEST(DigitClips, ClipNotYetNumericKeepsTheTextForItsFrameOneScript) {
  test::FlowGame g(test::section_game_movie());
  const InstanceId clip = test::place(g.game, g.root(), 1, 22, "n1_mc");
  // Before its frame-1 script the clip is not numeric, so the text is only stored and the clip
  // keeps its frame, visibility and play state.
  set_digit_clip_text(g.game, clip, std::string("3"));
  const Instance& before = g.at(clip);
  EXPECT_EQ(before.current_frame, 1);
  EXPECT_TRUE(before.visible);
  EXPECT_TRUE(before.playing);
  const DigitClip& entry = g.game.title.digit_clips.at(clip);
  EXPECT_FALSE(entry.numeric);
  EXPECT_EQ(entry.text, "3");

  run_pending_scripts(g.game);  // the clip's own frame 1
  // Once its own script has made it numeric, the stored "3" shows as frame 5 (3 + 2), stopped.
  EXPECT_EQ(g.at(clip).current_frame, 5);
  EXPECT_FALSE(g.at(clip).playing);
  EXPECT_TRUE(g.game.title.digit_clips.at(clip).numeric);
}

TEST(DigitClips, TheLoaderDigitsShowOneHundredOnceTheirOwnScriptsRan) {
  test::FlowGame g(test::full_game_movie());
  tick_frame(g.game);
  const InstanceId load = g.child(g.root(), "load_mc");
  const uint16_t frames[] = {2, 2, 3};  // "0", "0", "1"
  for (int k = 1; k <= 3; ++k) {
    const Instance& digit = g.at(g.child(load, "n" + std::to_string(k) + "_mc"));
    EXPECT_EQ(digit.current_frame, frames[k - 1]) << k;
    EXPECT_TRUE(digit.visible) << k;
    EXPECT_FALSE(digit.playing) << k;
  }
}

}  // namespace
}  // namespace velmora
