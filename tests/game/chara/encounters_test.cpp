/*
 * Exercises the field characters that a flying flyer meets: their frame-1 constants, their
 * placement at a spawn point, and the per-tick step that places, shows, recycles, collides with or
 * passes them. FieldFixture supplies a running game with the characters already through frame 1.
 * StepFixture then places one character at a chosen world x so a test can set the flight's
 * distance, height and flags and run a single step. The screen offset of a character is 150 per
 * metre of world x ahead of the flyer. The last block covers the support calls that bump, drop,
 * release, carry, move, place and tint the flyer and its carried image.
 */
#include "game/chara/encounters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/field_fixture.h"
#include "game/chara/flight.h"
#include "game/chara/trails.h"
#include "support/field_section.h"

namespace velmora {
namespace {

using test::FieldFixture;
// Marks a constant that a character's frame 1 leaves unset.
constexpr double U = std::numeric_limits<double>::quiet_NaN();

// Plain == never holds for NaN, so an expected NaN instead requires the actual value to be NaN
// too.
bool same(double actual, double expected) {
  return std::isnan(expected) ? std::isnan(actual) : actual == expected;
}

TEST(FieldConstants, FrameOneSetsEachCharactersConstantsAfterTheParking) {
  struct Row {
    const char* name;
    double hit_offset, hit_height, bump_power, bump_angle, release_power, release_angle;
    double crash, block, special, combo, factor;
  };
  // Columns follow Row's field order, and U marks fields that a character's frame 1 leaves unset.
  const std::vector<Row> rows{
      {"vorn_mc", 1.0 / 6, 0.8333333333333334, 10, 45, 25, 60, 451.1, 245.8, 1051.1, 714.3, U},
      {"lisk_mc", 0, 0.8333333333333334, 11, 70, 24, 45, 288.6, 245.8, 726.1, 714.3, U},
      {"kesra_mc", -1.0 / 12, 2.0 / 3, U, U, 35, 45, -60, 245.8, 664.3, U, U},
      {"tamsi_mc", 1.0 / 6, 0.8333333333333334, 11, 20, 25, 30, 526, 245.8, 605.65, U, U},
      {"bruhn_mc", -1.0 / 6, 1, U, U, U, U, 430, 430, U, U, U},
      {"odrell_mc", -1.0 / 6, 1, U, U, U, U, 217.9, 217.9, U, U, 0.7},
      {"dova_mc", -1.0 / 6, 0.8333333333333334, U, U, U, U, 0, U, U, U, U},
  };
  FieldFixture f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ClipState& r = f.record(row.name);
    // The parking has made the character collidable and hidden, with the local x bounds at the
    // fixture's body values, before the constants are written.
    EXPECT_TRUE(r.scripted);
    // The parking ran first: hidden off-stage, with the bounds at rest.
    EXPECT_TRUE(r.collidable);
    EXPECT_FALSE(f.slot(f.character(row.name)).visible);
    EXPECT_EQ(r.local_xmin, test::FIELD_BODY_XMIN);
    EXPECT_EQ(r.local_xmax, test::FIELD_BODY_XMAX);
    EXPECT_TRUE(same(r.hit_offset, row.hit_offset));
    EXPECT_TRUE(same(r.hit_height, row.hit_height));
    EXPECT_TRUE(same(r.bump_power, row.bump_power));
    EXPECT_TRUE(same(r.bump_angle, row.bump_angle));
    EXPECT_TRUE(same(r.release_power, row.release_power));
    EXPECT_TRUE(same(r.release_angle, row.release_angle));
    EXPECT_TRUE(same(r.crash_extent, row.crash));
    EXPECT_TRUE(same(r.block_extent, row.block));
    EXPECT_TRUE(same(r.special_extent, row.special));
    EXPECT_TRUE(same(r.combo_extent, row.combo));
    EXPECT_TRUE(same(r.speed_factor, row.factor));
    // Nothing else is set before the placement.
    EXPECT_TRUE(std::isnan(r.world_x));
    EXPECT_TRUE(std::isnan(r.anim_counter));
    EXPECT_FALSE(r.on_field);
  }
}

TEST(FieldRecord, ACharacterWithoutItsConstantsIsNeverMet) {
  // A record made on first use, for a character whose frame 1 never ran: its window and height
  // limit are unset, so no flight meets it, even right on its spot.
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  f.game.chara.clip_states.erase(vorn);
  // clip_state creates a default record when none exists. All of its flags start false, and its
  // window and height limit are left unset.
  const ClipState& made = clip_state(f.game, vorn);
  EXPECT_FALSE(made.scripted || made.on_field || made.collidable || made.passed ||
               made.prompt_pending || made.parity);
  clip_state(f.game, vorn).local_xmin = 0;
  f.flight().next_spawn = 10;
  // The spawn point 10 equals the flight distance set below, and height 0 is under any limit, yet
  // the unset window lets no collision happen.
  place_field_character(f.game, vorn);
  f.flight().distance = 10;
  f.flight().height = 0;
  step_field_characters(f.game, f.chara);
  EXPECT_TRUE(f.record("vorn_mc").collidable);
  EXPECT_EQ(f.frame_of(vorn), 2);  // still "stand"
  EXPECT_EQ(f.flight().slow_frames, 0);
}

TEST(FieldPlacement, PlacesTheCharacterAtTheSpawnPoint) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  f.flight().next_spawn = 30;
  place_field_character(f.game, vorn);
  const ClipState& r = f.record("vorn_mc");
  EXPECT_TRUE(r.on_field);
  EXPECT_TRUE(r.collidable);
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.world_x, 30);
  // The window is centred on world_x + hit_offset with a half-width of 0.5 m: 30 + 1/6 ± 0.5. The
  // height limit is hit_height + 0.5.
  EXPECT_DOUBLE_EQ(r.window_low, 30 + 1.0 / 6 - 0.5);
  EXPECT_DOUBLE_EQ(r.window_high, 30 + 1.0 / 6 + 0.5);
  EXPECT_DOUBLE_EQ(r.height_limit, 0.8333333333333334 + 0.5);
  EXPECT_EQ(r.right_margin, r.local_xmax);
  EXPECT_EQ(f.frame_of(vorn), 2);  // "stand"
  EXPECT_FALSE(f.slot(vorn).playing);
  // Placing records the character's number, which is 3 for vorn, the same number its prompt clip
  // carries.
  EXPECT_EQ(f.flight().last_spawn_number, 3);
}

// Placing lisk right after vorn (number 3) arms vorn_ready, and placing vorn right after lisk
// (number 4) arms lisk_ready. A repeat, a first placement, another character or an unscripted
// record arms neither.
TEST(FieldPlacement, PairTestArmsTheOtherOfVornAndLisk) {
  struct Case {
    std::string name;
    std::string placed;
    std::optional<double> last;
    bool scripted;
    bool vorn_ready;
    bool lisk_ready;
  };
  const std::vector<Case> cases{
      {"lisk after a vorn", "lisk_mc", 3, true, true, false},
      {"vorn after a lisk", "vorn_mc", 4, true, false, true},
      {"lisk after a lisk", "lisk_mc", 4, true, false, false},
      {"vorn after a vorn", "vorn_mc", 3, true, false, false},
      {"lisk after nothing", "lisk_mc", std::nullopt, true, false, false},
      {"tamsi after a vorn", "tamsi_mc", 3, true, false, false},
      {"unscripted lisk after a vorn", "lisk_mc", 3, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldFixture f;
    f.flight().last_spawn_number = c.last;
    f.record(c.placed).scripted = c.scripted;
    place_field_character(f.game, f.character(c.placed));
    EXPECT_EQ(f.flight().vorn_ready, c.vorn_ready);
    EXPECT_EQ(f.flight().lisk_ready, c.lisk_ready);
  }
}

// A character placed and then met by the step at a chosen distance.
struct StepFixture : FieldFixture {
  InstanceId who = 0;
  explicit StepFixture(const std::string& name, double world_x = 10) {
    who = character(name);
    flight().next_spawn = world_x;
    place_field_character(game, who);
    flight().last_spawn_number.reset();
  }
  ClipState& r() { return game.chara.clip_states.at(who); }
  void step() { step_field_characters(game, chara); }
};

// With world_x 10, distance 10 - e/150 puts the character exactly e screen units from the flyer. e
// = -1350 (9 m behind) is recycled into the pool, and -1349.95 stays on the field, hidden.
TEST(FieldStep, RecyclesAPassedCharacterFarEnoughBehind) {
  struct Case {
    double e;
    bool recycled;
  };
  for (const Case& c : {Case{-1350, true}, Case{-1349.95, false}}) {
    SCOPED_TRACE(c.e);
    StepFixture f("kesra_mc");
    f.r().passed = true;
    f.r().right_margin = 0;
    f.flight().distance = 10 - c.e / 150;
    f.flight().spawn_pool = {};
    f.step();
    EXPECT_EQ(f.x(f.who), c.e);
    EXPECT_FALSE(f.slot(f.who).visible);
    EXPECT_EQ(f.r().on_field, !c.recycled);
    EXPECT_EQ(f.flight().spawn_pool.size(), c.recycled ? 1u : 0u);
  }
}

// A generator state whose next unit value is at least the bound.
uint64_t state_giving_at_least(double bound) {
  GameRandom random;
  random.state = 1;
  for (;;) {
    const uint64_t before = random.state;
    if (random.next_unit() >= bound) return before;
  }
}

// The recycled character is inserted into a pool of three at an index that grows with the draw: a
// draw of 0 inserts at the front, and one just under 1 inserts at index 3, the end of the four.
TEST(FieldStep, RecyclesAtAnIndexDrawnFromThePoolLength) {
  struct Case {
    uint64_t state;
    size_t index;
  };
  // A state of 0 gives 0; the other gives a value just below 1.
  for (const Case& c : {Case{0, 0}, Case{state_giving_at_least(0.999), 3}}) {
    SCOPED_TRACE(c.index);
    StepFixture f("kesra_mc");
    f.game.game_random.state = c.state;
    f.r().passed = true;
    f.r().right_margin = 0;
    f.flight().distance = 20;
    f.flight().spawn_pool = {1, 2, 3};
    f.step();
    ASSERT_EQ(f.flight().spawn_pool.size(), 4u);
    EXPECT_EQ(f.flight().spawn_pool[c.index], f.who);
  }
}

// At distance 30 the passed dova is 3000 units behind, yet it stays on the field exactly while
// block_ready holds.
TEST(FieldStep, AScriptedDovaStaysWhileTheBlockIsReady) {
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block);
    StepFixture f("dova_mc");
    f.r().passed = true;
    f.r().right_margin = 0;
    f.flight().block_ready = block;
    f.flight().distance = 30;
    f.step();
    EXPECT_EQ(f.r().on_field, block);
  }
}

// Distance 11 puts the passed character 150 units behind. With a right margin of 500 it is still
// on screen, so it is shown, its closure runs once and it stays on the field.
TEST(FieldStep, APassedCharacterOnScreenRunsItsClosure) {
  StepFixture f("vorn_mc");
  f.r().passed = true;
  f.r().right_margin = 500;
  f.flight().distance = 11;
  int calls = 0;
  f.game.clip_runtime.instance_closures.insert_or_assign(f.who, [&calls](GameState&, InstanceId) {
    ++calls;
    return false;
  });
  f.step();
  EXPECT_TRUE(f.slot(f.who).visible);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(f.r().on_field);
}

// The indicator moves only on ticks where the parity was false before the step, and the parity
// toggles on each step. At distance 12 the flyer is 18 m behind the character, so the target x is
// floor(19 / 10) × 31.25 = 31.25. It is reached only on the second step.
TEST(FieldStep, TheIndicatorFollowsOnlyWhenTheOldParityWasFalse) {
  StepFixture f("vorn_mc", 30);
  const InstanceId marker = f.add_indicator("vorn_mc", 10, 40);
  f.flight().distance = 5;  // 25 m ahead: e = 3750, the indicator at floor(26 / 10) x 31.25
  f.step();
  EXPECT_TRUE(f.r().parity);
  EXPECT_TRUE(f.slot(marker).visible);
  EXPECT_EQ(f.x(marker), 62.5);
  const InstanceId arrow = f.child(marker, "arrow_mc");
  // The arrow points from the indicator to the character. The horizontal leg here comes from e, a
  // 250 offset, the indicator x and 10, and the vertical leg is the 40 given to add_indicator. The
  // leg ratio sets the scales and the rotation.
  const double px = 100.0 * 3750 / 100 + 250 - 62.5 - 10;
  const double k = 40 / std::sqrt(px * px + 40 * 40);
  const ScaleRotation pose = scale_rotation_of(f.game.display_list.slots, arrow);
  EXPECT_NEAR(pose.xscale, 100 / k, 1e-9);
  EXPECT_NEAR(pose.yscale, k * 100, 1e-9);
  EXPECT_NEAR(pose.rotation, std::atan2(40, px) * 180 / std::numbers::pi, 1e-9);
  // The next tick the old parity is true: the indicator is left where it is.
  f.flight().distance = 12;
  f.step();
  EXPECT_FALSE(f.r().parity);
  EXPECT_EQ(f.x(marker), 62.5);
  f.step();
  EXPECT_EQ(f.x(marker), 31.25);
}

// The x is floor((metres ahead + 1) / 10) × 31.25. e = -150 is 1 m behind and gives 0, 1349.95 is
// just under 9 m and still gives 0, and 1350 is 9 m and gives 31.25. Anything more than 1 m behind
// hides the marker.
TEST(FieldStep, TheIndicatorStepsOncePerTenMetresAndHidesBehindTheFirstStep) {
  // The first step, x = 0, holds from the character 1 m behind the flyer to just under 9 m ahead.
  struct Case {
    double e;
    bool shown;
    double x;  // a hidden marker keeps the x it had
  };
  constexpr double EARLIER_X = 77;
  for (const Case& c : {Case{-1800, false, EARLIER_X}, Case{-150.05, false, EARLIER_X},
                        Case{-150, true, 0}, Case{1349.95, true, 0}, Case{1350, true, 31.25}}) {
    SCOPED_TRACE(c.e);
    StepFixture f("vorn_mc");
    const InstanceId marker = f.add_indicator("vorn_mc", 10, 40);
    f.slot(marker).visible = !c.shown;
    set_x(f.game.display_list.slots, marker, EARLIER_X);
    f.flight().distance = 10 - c.e / 150;
    f.step();
    ASSERT_EQ(f.x(f.who), c.e);
    EXPECT_EQ(f.slot(marker).visible, c.shown);
    EXPECT_EQ(f.x(marker), c.x);
  }
}

// A passed character hides its indicator whether or not the character itself is still shown, and
// the character is shown only when its 500 margin keeps it on screen.
TEST(FieldStep, APassedCharacterHidesItsIndicator) {
  // Whether still on screen (a wide right edge) or gone behind.
  for (const double margin : {500.0, 0.0}) {
    SCOPED_TRACE(margin);
    StepFixture f("vorn_mc");
    const InstanceId marker = f.add_indicator("vorn_mc", 10, 40);
    f.slot(marker).visible = true;
    f.r().passed = true;
    f.r().right_margin = margin;
    f.flight().distance = 12;
    f.step();
    EXPECT_FALSE(f.slot(marker).visible);
    EXPECT_EQ(f.slot(f.who).visible, margin == 500);
  }
}

// Distance 10.2 and height 0.2 are inside vorn's window (about 9.67 to 10.67) and under its limit
// of about 1.33. The step runs the closure first, so the combo it readies picks the combo frame
// and the combo extent as the right margin.
TEST(FieldStep, TheClosureRunsBeforeTheCollisionIsDecided) {
  // A closure that readies the combo in the tick of the collision makes it a combo.
  StepFixture f("vorn_mc");
  f.game.clip_runtime.instance_closures.insert_or_assign(f.who, [](GameState& game, InstanceId) {
    game.chara.flight.combo_ready = true;
    return false;
  });
  f.flight().distance = 10.2;
  f.flight().height = 0.2;
  f.step();
  EXPECT_FALSE(f.r().collidable);
  EXPECT_EQ(f.frame_of(f.who), 102);  // "combo"
  EXPECT_EQ(f.r().right_margin, 714.3);
}

// A pending prompt with answer -1 holds off the collision entirely: the character stays
// collidable, no slowdown starts and the frame stays on stand.
TEST(FieldStep, NoCollisionWhileThePromptIsPending) {
  StepFixture f("vorn_mc");
  f.r().prompt_pending = true;
  f.game.hud.prompt_answer = -1;
  f.flight().distance = 10.2;
  f.flight().height = 0.2;
  f.step();
  EXPECT_TRUE(f.r().collidable);
  EXPECT_TRUE(f.r().prompt_pending);
  EXPECT_EQ(f.flight().slow_frames, 0);
  EXPECT_EQ(f.frame_of(f.who), 2);
}

// Answer 1 plays the special frame 37 and takes the special extent as the right margin. Answer 0
// plays on from stand. Either way the prompt is cleared and the clip plays.
TEST(FieldStep, APromptAnswerPlaysTheSpecialOrPlaysOn) {
  for (const double answer : {1.0, 0.0}) {
    SCOPED_TRACE(answer);
    StepFixture f("vorn_mc");
    f.r().prompt_pending = true;
    f.game.hud.prompt_answer = answer;
    f.flight().distance = 10.2;
    f.step();
    EXPECT_FALSE(f.r().prompt_pending);
    EXPECT_EQ(f.frame_of(f.who), answer == 1 ? 37 : 2);
    EXPECT_TRUE(f.slot(f.who).playing);
    if (answer == 1) {
      EXPECT_EQ(f.r().right_margin, 1051.1);
    }
  }
}

// The outcome is picked in order combo, then block, then crash, each with its own frame and
// extent. Any collision starts 1000 slow frames at step 0 and clears combo_ready. block_ready is
// left as it was.
TEST(FieldStep, CollisionOutcomeComboOverBlockOverCrash) {
  struct Case {
    bool combo;
    bool block;
    uint16_t frame;
    double margin;
  };
  const std::vector<Case> cases{
      {true, true, 102, 714.3}, {false, true, 3, 245.8}, {false, false, 5, 451.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    StepFixture f("vorn_mc");
    f.flight().combo_ready = c.combo;
    f.flight().block_ready = c.block;
    f.flight().distance = 10.2;
    f.flight().height = 0.2;
    // The outcome's frame scripts are not run: only the step's own work is checked.
    f.step();
    EXPECT_FALSE(f.r().collidable);
    EXPECT_EQ(f.flight().slow_frames, 1000);
    EXPECT_EQ(f.flight().slow_step, 0);
    EXPECT_FALSE(f.flight().combo_ready);
    EXPECT_EQ(f.flight().block_ready, c.block);
    EXPECT_EQ(f.frame_of(f.who), c.frame);
    EXPECT_EQ(f.r().right_margin, c.margin);
  }
}

// 9.6 is just below the window's low edge of about 9.67, and 1.34 just exceeds the height limit of
// about 1.33. Either, or a disarmed contact, leaves the character collidable on stand.
TEST(FieldStep, NoCollisionOutsideTheWindowOrAboveTheLimitOrUnarmed) {
  struct Case {
    std::string name;
    double distance;
    double height;
    bool armed;
  };
  const std::vector<Case> cases{{"before the window", 9.6, 0.2, true},
                                {"above the limit", 10.2, 1.34, true},
                                {"unarmed", 10.2, 0.2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepFixture f("vorn_mc");
    f.flight().distance = c.distance;
    f.flight().height = c.height;
    f.flight().contact_armed = c.armed;
    f.step();
    EXPECT_TRUE(f.r().collidable);
    EXPECT_EQ(f.frame_of(f.who), 2);
  }
}

// Distance world_x + 1.5 puts the flyer past the character. Passing clears the passed character's
// own ready flag and leaves the other one. pell_ready comes out set for vorn at 90 and lisk at
// 190, but not for vorn at 80.
TEST(FieldStep, PassingDecidesThePromptOfTheKickerAndClearsTheOwnReadyFlag) {
  struct Case {
    std::string name;
    double world_x;
    bool pell_ready;
  };
  const std::vector<Case> cases{
      {"vorn_mc", 90, true}, {"lisk_mc", 190, true}, {"vorn_mc", 80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.world_x));
    StepFixture f(c.name, c.world_x);
    f.flight().vorn_ready = true;
    f.flight().lisk_ready = true;
    f.flight().distance = c.world_x + 1.5;
    f.step();
    EXPECT_TRUE(f.r().passed);
    EXPECT_EQ(f.flight().pell_ready, c.pell_ready);
    EXPECT_EQ(f.flight().vorn_ready, c.name != "vorn_mc");
    EXPECT_EQ(f.flight().lisk_ready, c.name != "lisk_mc");
  }
}

// An unscripted record is still marked passed, but none of the ready flags changes.
TEST(FieldStep, AnUnscriptedCharacterPassesWithoutTouchingTheFlags) {
  StepFixture f("vorn_mc", 90);
  f.r().scripted = false;
  f.flight().vorn_ready = true;
  f.flight().distance = 91.5;
  f.step();
  EXPECT_TRUE(f.r().passed);
  EXPECT_FALSE(f.flight().pell_ready);
  EXPECT_TRUE(f.flight().vorn_ready);
}

TEST(FieldStep, ACharacterOffScreenToTheRightIsHidden) {
  StepFixture f("vorn_mc", 30);
  f.slot(f.who).visible = true;
  // The step hides a character that is too far right of the screen. At distance 27.2 the offset
  // falls to (30 - 27.2) × 150 = 420 and it shows again.
  f.flight().distance = 0;  // e = 4500: 45000 / 100 is not beyond e - 40
  f.step();
  EXPECT_FALSE(f.slot(f.who).visible);
  f.flight().distance = 27.2;
  f.step();
  EXPECT_TRUE(f.slot(f.who).visible);
}

// Vorn's bump power 10 and angle 45 degrees give equal vx and vy of 10 sin 45°. The slowdown lasts
// 25 frames, and its step is the smaller of 1/10/25 = 0.004 and 1/30.
TEST(FieldSupport, BumpKicksWithTheRecordsPairAndSlowsDown) {
  FieldFixture f;
  bump_flyer(f.game, f.character("vorn_mc"));
  const double k = 10 * std::sin(std::numbers::pi / 4);
  EXPECT_NEAR(f.flight().vx, k, 1e-12);
  EXPECT_NEAR(f.flight().vy, k, 1e-12);
  EXPECT_EQ(f.flight().slow_frames, 25);
  EXPECT_DOUBLE_EQ(f.flight().slow_step, std::fmin(1 / 10.0 / 25, 1.0 / 30));
}

// Dropping sets height 2 and spin 45. It shows the flyer image, hides the carried image and
// removes the character's closure.
TEST(FieldSupport, DropAndReleaseHandTheFlyerBack) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId image = f.child(vorn, "garro_mc");
  set_y(f.game.display_list.slots, image, -300);
  set_rotation(f.game.display_list.slots, image, 40);
  f.slot(f.image).visible = false;
  f.game.clip_runtime.instance_closures.insert_or_assign(vorn, &carried_flyer_tick);
  drop_flyer(f.game, vorn, true, image, 5);
  EXPECT_EQ(f.flight().height, 2);
  EXPECT_EQ(f.flight().spin, 45);
  EXPECT_TRUE(f.slot(f.image).visible);
  EXPECT_FALSE(f.slot(image).visible);
  EXPECT_FALSE(f.game.clip_runtime.instance_closures.contains(vorn));

  f.slot(image).visible = true;
  f.flight().saved_vx = 3;
  f.flight().saved_vy = -4;
  f.flight().no_gravity = true;
  f.flight().meter_blind = true;
  release_flyer(f.game, vorn, true, image);
  // Release adds vorn's release power 25 at 60 degrees to the saved speed, and the saved vy of -4
  // enters with its sign flipped. Spin takes the carried image's rotation, 40.
  EXPECT_NEAR(f.flight().vx, 3 + 25 * std::cos(std::numbers::pi / 3), 1e-12);
  EXPECT_NEAR(f.flight().vy, 4 + 25 * std::sin(std::numbers::pi / 3), 1e-12);
  EXPECT_FALSE(f.flight().no_gravity);
  EXPECT_FALSE(f.flight().meter_blind);
  EXPECT_EQ(f.flight().spin, 40);
  EXPECT_FALSE(f.slot(image).visible);
}

// Carry sets a 30-frame slowdown at step 0.002, zeroes vy and turns gravity off. vx is the gap
// from the flyer to a point ahead of the character, divided by 0.034. The carried image moves 20
// right and 20 up, and the motion step records the dx argument 3.5.
TEST(FieldSupport, CarryLiftsTheFlyerAlongTheCharacter) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId image = f.child(vorn, "garro_mc");
  f.record("vorn_mc").world_x = 20;
  f.flight().distance = 19;
  const double x0 = f.x(image);
  const double y0 = f.y(image);
  carry_flyer(f.game, vorn, true, image, 3.5);
  EXPECT_EQ(f.flight().slow_frames, 30);
  EXPECT_EQ(f.flight().slow_step, 0.002);
  EXPECT_DOUBLE_EQ(f.flight().vx, (20 + 2.1666666666666665 - 19) / 0.034);
  EXPECT_EQ(f.flight().vy, 0);
  EXPECT_TRUE(f.flight().no_gravity);
  EXPECT_EQ(f.flight().height, 2.3333333333333335);
  EXPECT_EQ(f.x(image), x0 + 20);
  EXPECT_EQ(f.y(image), y0 - 20);
  const MotionStep& step = f.game.chara.motion_steps.at(image);
  EXPECT_EQ(step.dx, 3.5);
  EXPECT_EQ(step.dy, -1.7647058823529411);
  EXPECT_EQ(step.drot, 3);
}

// Without a recorded step, apply_flyer_motion leaves the image still, and set_flyer_motion with
// false records no step. With a step of dx 1 and drot 30, two applies move the image 2 and turn it
// 60.
TEST(FieldSupport, MotionWithoutAStepOnlyLeavesTheImageWhereItIs) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId image = f.child(vorn, "garro_mc");
  const double x0 = f.x(image);
  apply_flyer_motion(f.game, vorn);
  EXPECT_EQ(f.x(image), x0);
  set_flyer_motion(f.game, false, image, 1, 2, 3);
  EXPECT_FALSE(f.game.chara.motion_steps.contains(image));
  set_flyer_motion(f.game, true, image, 1, 2, 30);
  apply_flyer_motion(f.game, vorn);
  apply_flyer_motion(f.game, vorn);
  EXPECT_EQ(f.x(image), x0 + 2);
  EXPECT_EQ(f.rotation(image), 60);
}

TEST(FieldSupport, TheCarriedImageTakesTheFlyersPlace) {
  // The flyer 0.4 m short of vorn at 20 m, 1.2 m up, turned to 70 degrees.
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId image = f.child(vorn, "garro_mc");
  f.record("vorn_mc").world_x = 20;
  f.flight().distance = 19.6;
  f.flight().height = 1.2;
  f.flight().spin = 70;
  place_carried_flyer(f.game, vorn);
  // 0.4 m short at 150 per metre is -60, and 1.2 m up is -180. The tolerance allows for
  // floating-point error in the conversion.
  EXPECT_NEAR(f.x(image), -60, 0.051);
  EXPECT_NEAR(f.y(image), -180, 0.051);
  EXPECT_NEAR(f.rotation(image), 70, 1e-9);
}

TEST(FieldSupport, EachPromptClipCarriesItsCharactersNumber) {
  struct Case {
    const char* name;
    double number;
  };
  // Each character's prompt clip is given the character's own number: kesra 1, tamsi 2, vorn 3 and
  // lisk 4.
  for (const Case& c :
       {Case{"kesra_mc", 1}, Case{"tamsi_mc", 2}, Case{"vorn_mc", 3}, Case{"lisk_mc", 4}}) {
    SCOPED_TRACE(c.name);
    FieldFixture f;
    f.enter(c.name, 3);  // the prompt clip appears with the block
    const InstanceId prompt = f.child(f.character(c.name), "dova_mc");
    EXPECT_EQ(f.game.chara.prompt_numbers.at(prompt), c.number);
  }
}

TEST(FieldSupport, TheCarriedImageTakesTheFlyersTint) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId image = f.child(vorn, "garro_mc");
  set_color_transform(f.game.display_list.slots, f.image,
                      AsColorTransform{50, 128, 100, 0, 100, 0, 100, 0});
  // With false the tint is not copied and the image keeps a unit multiplier. With true, the
  // flyer's 50 percent becomes 0.5 and its offset 128 becomes 128/255.
  copy_flyer_tint(f.game, vorn, false, image);
  EXPECT_EQ(f.slot(image).color_transform.mult.r, 1.0f);
  copy_flyer_tint(f.game, vorn, true, image);
  EXPECT_EQ(f.slot(image).color_transform.mult.r, 0.5f);
  EXPECT_FLOAT_EQ(f.slot(image).color_transform.add.r, 128.0f / 255);
}

}  // namespace
}  // namespace velmora
