/*
 * Tests the HUD display scripts by placing their sprites under the root of a game built from the
 * section movie, then checking the children's visibility, texts, rotations, frames and tints.
 * DisplayFixture owns the GameState and hands out a fresh depth on each place call, which also
 * runs the pending frame scripts at once. Its child lookups fail the running test when a name is
 * missing. visibility folds the seven speed-meter children into one '1'/'0' string, so a single
 * comparison checks them all. Most tests are table-driven, and SCOPED_TRACE names the failing
 * case.
 */
#include "game/hud/displays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/display_list.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

// Settings outside the meter's 0 to 2 range, used by the meter mode and frame tests.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct DisplayFixture {
  GameState game = test::game_state(test::section_game_movie().movie);
  // Post-incremented by place, so sprites land on depths 1, 2, 3 and so on and never replace one
  // another.
  uint16_t next_depth = 1;

  // Places the sprite under the root and runs its frame 1.
  InstanceId place(uint16_t character_id, const std::string& name) {
    const InstanceId id = test::place_named(game.display_list, game.display_list.root, next_depth++,
                                            character_id, name);
    // Runs the placed sprite's frame 1 script right away, so the test sees its effects without
    // ticking a frame.
    run_pending_scripts(game);
    return id;
  }
  InstanceId child(InstanceId parent, const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, parent, name);
    // A missing child fails the test with its name, and 0 is returned instead of throwing.
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  Instance& slot(InstanceId id) { return *occupied_slot(game.display_list.slots, id); }
  Instance& slot(InstanceId parent, const std::string& name) { return slot(child(parent, name)); }
  // std::get throws bad_variant_access unless the child's kind holds an EditTextInstance.
  std::string text(InstanceId parent, const std::string& name) {
    return std::get<EditTextInstance>(slot(parent, name).kind).current_text;
  }
  void set_text(InstanceId parent, const std::string& name, const std::string& value) {
    std::get<EditTextInstance>(slot(parent, name).kind).current_text = value;
  }
  bool right_aligned(InstanceId parent, const std::string& name) {
    // Masks current_frame to its low byte and counts only a value of exactly 1 as right-aligned.
    return (slot(parent, name).current_frame & 0xFF) == 1;
  }
  double rotation(InstanceId parent, const std::string& name) {
    return scale_rotation_of(game.display_list.slots, child(parent, name)).rotation;
  }
};

// This order sets the string positions. For example, "0010100" means only hscore_txt (index 2) and
// rightarrow_mc (index 4) are shown.
const std::vector<std::string> METER_CHILDREN{"blind_txt",   "score_txt",     "hscore_txt",
                                              "vscore_txt",  "rightarrow_mc", "uparrow_mc",
                                              "movearrow_mc"};

std::string visibility(DisplayFixture& f, InstanceId meter) {
  std::string shown;
  for (const std::string& name : METER_CHILDREN) shown += f.slot(meter, name).visible ? '1' : '0';
  return shown;
}

// Placing the meter with meter_blind set and a stale meter_last_vx shows that frame 1 clears both,
// stops the clip and shows mode 0 with every figure at "0.00".
TEST(HudDisplays, SpeedMeterFrameResetsTheMeter) {
  DisplayFixture f;
  f.game.chara.flight.meter_blind = true;
  f.game.hud.meter_last_vx = 3;
  const InstanceId meter = f.place(506, "speed_mc");
  EXPECT_FALSE(f.slot(meter).playing);
  EXPECT_TRUE(f.right_aligned(meter, "score_txt"));
  EXPECT_FALSE(f.right_aligned(meter, "hscore_txt"));
  EXPECT_FALSE(f.game.chara.flight.meter_blind);
  EXPECT_EQ(f.game.hud.meter_last_vx, 0);
  EXPECT_EQ(f.game.hud.meter_last_vy, 0);
  // Mode 0: the horizontal figure and its arrow.
  EXPECT_EQ(visibility(f, meter), "0010100");
  EXPECT_EQ(f.text(meter, "score_txt"), "0.00");
  EXPECT_EQ(f.text(meter, "hscore_txt"), "0.00");
  EXPECT_EQ(f.text(meter, "vscore_txt"), "0.00");
}

TEST(HudDisplays, SpeedMeterFrameHidesBothFiguresWhateverTheMode) {
  // A setting outside 0 to 2 (a hand-edited settings file) leaves the other children as they
  // were, but the frame still hides the horizontal and the vertical figure.
  for (const double setting : {3.0, -1.0, INF}) {
    SCOPED_TRACE(setting);
    DisplayFixture f;
    f.game.meter_setting = setting;
    const InstanceId meter = f.place(506, "speed_mc");
    // The frame hides hscore_txt and vscore_txt and leaves the other five in their placed, shown
    // state.
    EXPECT_EQ(visibility(f, meter), "1100111");
    // All seven are shown again before the frame reruns, so a '1' can only mean the frame left
    // that child alone.
    for (const std::string& name : METER_CHILDREN) f.slot(meter, name).visible = true;
    run_speed_meter_frame(f.game, meter);
    EXPECT_EQ(visibility(f, meter), "1100111");
  }
}

TEST(HudDisplays, ApplyMeterMode) {
  struct Case {
    double setting;
    bool blind;
    std::string shown;  // in METER_CHILDREN order; "untouched" keeps the all-shown start
  };
  // The table shows 2.7 acting as mode 2, and -0.5 and NaN acting as mode 0. 3, -1, INF and 1e300
  // leave all seven children shown. Blind always shows blind_txt, keeps only the mode's arrow, and
  // in mode 2 shows nothing else.
  const std::vector<Case> cases{
      {0, false, "0010100"},     {1, false, "0001010"},   {2, false, "0100001"},
      {0, true, "1000100"},      {1, true, "1000010"},    {2, true, "1000000"},
      {2.7, false, "0100001"},   {NaN, false, "0010100"}, {-0.5, false, "0010100"},
      {3, false, "1111111"},     {-1, false, "1111111"},  {INF, false, "1111111"},
      {1e300, false, "1111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SCOPED_TRACE(c.blind);
    DisplayFixture f;
    const InstanceId meter = f.place(506, "speed_mc");
    for (const std::string& name : METER_CHILDREN) f.slot(meter, name).visible = true;
    f.game.meter_setting = c.setting;
    f.game.chara.flight.meter_blind = c.blind;
    apply_meter_mode(f.game, meter);
    EXPECT_EQ(visibility(f, meter), c.shown);
  }
}

TEST(HudDisplays, SpeedMeterWritesOnlyWhatChanged) {
  DisplayFixture f;
  const InstanceId meter = f.place(506, "speed_mc");
  // Marks each text so that a rewrite shows.
  const auto mark = [&] {
    for (const char* name : {"score_txt", "hscore_txt", "vscore_txt"}) f.set_text(meter, name, "-");
  };
  const auto texts = [&] {
    return f.text(meter, "score_txt") + " " + f.text(meter, "hscore_txt") + " " +
           f.text(meter, "vscore_txt");
  };
  struct Step {
    double vx;
    double vy;
    std::string texts;
    double up_arrow;
    double move_arrow;
  };
  // Each row gives a velocity, the texts expected after the mark, and the two arrow rotations. "-"
  // means the text was not rewritten. Row 1: hypot(3, 4) = 5.00. The move arrow is atan2(-vy, vx)
  // in degrees, so (3, 4) gives -53.13. vscore shows the magnitude (-8 gives 8.00), while hscore
  // keeps its sign (-6.00). The up arrow stays at 0 until vy first goes negative (90) and turns to
  // -90 once vy is 0 or above.
  const std::vector<Step> steps{
      {3, 4, "5.00 3.00 4.00", 0, -53.13010235415598},
      {3, 4, "- - -", 0, -53.13010235415598},
      {6, 4, "7.21 6.00 -", 0, -33.690067525979785},
      {6, -8, "10.00 - 8.00", 90, 53.13010235415598},
      {6, -2, "6.32 - 2.00", 90, 18.43494882292201},
      {6, 0, "6.00 - 0.00", -90, 0},
      {6, 2, "6.32 - 2.00", -90, -18.43494882292201},
      {-6, 2, "6.32 -6.00 -", -90, -161.56505117707798},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.vx);
    SCOPED_TRACE(step.vy);
    // Every text is reset to "-" before each update, so a surviving "-" proves the update skipped
    // that field.
    mark();
    update_speed_meter(f.game, meter, step.vx, step.vy);
    EXPECT_EQ(texts(), step.texts);
    EXPECT_NEAR(f.rotation(meter, "uparrow_mc"), step.up_arrow, 1e-9);
    EXPECT_NEAR(f.rotation(meter, "movearrow_mc"), step.move_arrow, 1e-9);
    EXPECT_EQ(f.game.hud.meter_last_vx, step.vx);
    EXPECT_EQ(f.game.hud.meter_last_vy, step.vy);
  }
}

TEST(HudDisplays, ScoreDisplayShowsAValueOnceAndTurnsRedOnTheFirstRecord) {
  DisplayFixture f;
  const InstanceId score = f.place(497, "score_mc");
  EXPECT_TRUE(f.right_aligned(score, "score_txt"));
  EXPECT_EQ(f.text(score, "score_txt"), "0.00");
  EXPECT_FALSE(f.game.hud.number_displays.at(score).first_done);
  EXPECT_EQ(f.game.hud.number_displays.at(score).last, 0);

  // 12.345 is written without being returned, because this is not a first record.
  EXPECT_EQ(show_score_value(f.game, score, 12.345, false), std::nullopt);
  EXPECT_EQ(f.text(score, "score_txt"), "12.34");
  f.set_text(score, "score_txt", "-");
  // Repeating the same value writes and returns nothing, even with the first-record flag set, and
  // the frame stays at 1.
  EXPECT_EQ(show_score_value(f.game, score, 12.345, true), std::nullopt);
  EXPECT_EQ(f.text(score, "score_txt"), "-");
  EXPECT_EQ(f.slot(score).current_frame, 1);

  // The first record with a new value returns its text, jumps to frame 2 and stops there. It also
  // tints the clip red: RGB multipliers 0, red add 1, alpha multiplier 1.
  EXPECT_EQ(show_score_value(f.game, score, 20, true), "20.00");
  EXPECT_EQ(f.slot(score).current_frame, 2);
  EXPECT_FALSE(f.slot(score).playing);
  const ColorTransform& red = f.slot(score).color_transform;
  EXPECT_EQ(red.mult.r, 0);
  EXPECT_EQ(red.mult.g, 0);
  EXPECT_EQ(red.mult.b, 0);
  EXPECT_EQ(red.add.r, 1);
  EXPECT_EQ(red.add.g, 0);
  EXPECT_EQ(red.add.b, 0);
  EXPECT_EQ(red.mult.a, 1);
  EXPECT_TRUE(f.slot(score).script_transform);

  // Once: a later first record neither moves nor tints it again.
  f.slot(score).color_transform = IDENTITY_COLOR_TRANSFORM;
  // The clip is put back on frame 1 with an identity tint, so the checks below show that
  // first_done blocks a second jump and tint.
  goto_frame_and_stop(f.game, score, 1);
  EXPECT_EQ(show_score_value(f.game, score, 21, true), "21.00");
  EXPECT_EQ(f.slot(score).current_frame, 1);
  EXPECT_EQ(f.slot(score).color_transform.mult.r, 1);
}

TEST(HudDisplays, ScoreValueOnANewClipCountsAsNotDoneYet) {
  DisplayFixture f;
  const InstanceId score = f.place(497, "score_mc");
  // Without an entry, the value 0 (equal to the placed clip's last) still counts as new, so it is
  // shown, jumps to frame 2 and sets first_done.
  f.game.hud.number_displays.clear();
  EXPECT_EQ(show_score_value(f.game, score, 0, true), "0.00");
  EXPECT_EQ(f.slot(score).current_frame, 2);
  EXPECT_TRUE(f.game.hud.number_displays.at(score).first_done);
}

TEST(HudDisplays, HighScoreTextAndHeightInset) {
  DisplayFixture f;
  const InstanceId high = f.place(493, "highscore_mc");
  // The text reads "undefined" until score_texts has an entry. run_high_score_frame then copies
  // that entry into the text.
  EXPECT_EQ(f.text(high, "score_txt"), "undefined");
  EXPECT_TRUE(f.right_aligned(high, "score_txt"));
  EXPECT_FALSE(f.slot(high).playing);
  f.game.hud.score_texts[high] = "123.45";
  run_high_score_frame(f.game, high);
  EXPECT_EQ(f.text(high, "score_txt"), "123.45");

  const InstanceId inset = f.place(433, "out_mc");
  EXPECT_EQ(f.game.hud.out_heights.at(inset), 0);
  EXPECT_TRUE(f.right_aligned(inset, "height_txt"));
  EXPECT_FALSE(f.slot(inset).playing);

  const InstanceId still = f.place(476, "");
  EXPECT_FALSE(f.slot(still).playing);
}

TEST(HudDisplays, FieldCharacterPanelFollowsTheFlags) {
  const std::vector<std::string> names{"base_mc",   "dova_mc",  "kesra_mc", "tamsi_mc",
                                       "vorn_mc",   "lisk_mc",  "pell_mc",  "kesrad_mc",
                                       "tamsid_mc", "vornd_mc", "liskd_mc"};
  struct Case {
    std::string flags;  // block, pell, kesra, tamsi, vorn, lisk
    std::string shown;  // in the order of names
  };
  // Flags are in the order block, pell, kesra, tamsi, vorn, lisk. Without block, each ready
  // character is shown and its "d" twin is hidden. With block, dova_mc replaces base_mc. The other
  // four flags then change nothing ("101111" matches "100000"), and pell hides all four "d" clips.
  const std::vector<Case> cases{
      {"000000", "10000001111"}, {"001000", "10100000111"}, {"000101", "10010101010"},
      {"001111", "10111100000"}, {"100000", "01000001111"}, {"110000", "01000010000"},
      {"101111", "01000001111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DisplayFixture f;
    FlightState& flight = f.game.chara.flight;
    flight.block_ready = c.flags[0] == '1';
    flight.pell_ready = c.flags[1] == '1';
    flight.kesra_ready = c.flags[2] == '1';
    flight.tamsi_ready = c.flags[3] == '1';
    flight.vorn_ready = c.flags[4] == '1';
    flight.lisk_ready = c.flags[5] == '1';
    const InstanceId panel = f.place(489, "chara_panel");
    std::string shown;
    for (const std::string& name : names) shown += f.slot(panel, name).visible ? '1' : '0';
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace velmora
