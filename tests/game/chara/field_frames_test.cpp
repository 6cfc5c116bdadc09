// The field characters' frame scripts after the first frames: one table per character, each row a
// frame and what it changes, all entered from the same flight.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/encounters.h"
#include "game/chara/field_fixture.h"
#include "game/chara/field_scripts.h"
#include "game/chara/flight.h"
#include "game/chara/trails.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"

namespace velmora {
namespace {

constexpr double WX = 10;  // the character's world_x
constexpr double D = 9.8;  // the distance: the flyer 30 px left of the character
constexpr double H = 0.3;  // the height: 45 px up
constexpr double SPIN = 40;
constexpr double IMAGE_X = 4;  // where each frame finds the carried image
constexpr double IMAGE_Y = -90;
constexpr double IMAGE_ROTATION = 12;
constexpr double PX = 0.051;  // positions are kept in twips

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// Flying: the flyer shown and falling freely. Carried: the character holds the image, the flyer
// hidden, gravity off, a carry closure running and the image moving by a step.
enum class Phase { Flying, Carried };

struct FrameFixture : test::FieldFixture {
  std::string name;
  InstanceId self = 0;
  InstanceId held = 0;  // the character's own "garro_mc"; 0 for those that carry nothing

  FrameFixture(const std::string& who, Phase phase) : name(who) {
    self = character(who);
    held = find_child(game.display_list.slots, self, "garro_mc").value_or(0);
    ClipState& r = record(who);
    r.world_x = WX;
    r.anim_counter = 7;
    FlightState& f = flight();
    f.distance = D;
    f.height = H;
    f.spin = SPIN;
    f.vx = 6;
    f.vy = -2;
    f.saved_vx = 4;
    f.saved_vy = -3;
    f.slow_frames = 5;
    f.slow_step = 0.02;
    f.tamsi_ready = true;
    f.cff_number = 2;
    std::vector<InstanceSlot>& slots = game.display_list.slots;
    set_color_transform(slots, image, AsColorTransform{50, 128, 100, 0, 100, 0, 100, 0});
    slot(self).playing = true;
    const bool carried = phase == Phase::Carried;
    slot(image).visible = !carried;
    if (held != 0) {
      set_x(slots, held, IMAGE_X);
      set_y(slots, held, IMAGE_Y);
      set_rotation(slots, held, IMAGE_ROTATION);
      slot(held).visible = carried;
    }
    f.no_gravity = carried;
    f.meter_blind = carried;
    if (carried && held != 0) {
      game.chara.motion_steps[held] = MotionStep{1, 2, 3};
      game.clip_runtime.instance_closures.insert_or_assign(self, &carried_flyer_tick);
    }
  }
  void enter_frame(uint16_t frame) { enter(name, frame); }
  bool stopped() { return !slot(self).playing && game.clip_runtime.pause_states.at(self).stopped; }
  bool has_closure() { return game.clip_runtime.instance_closures.contains(self); }
  const MotionStep& step_of(InstanceId id) { return game.chara.motion_steps.at(id); }
  // The flyer's tint, as the image it was copied to shows it.
  void expect_tinted(InstanceId id) {
    EXPECT_FLOAT_EQ(slot(id).color_transform.mult.r, 0.5f);
    EXPECT_FLOAT_EQ(slot(id).color_transform.add.r, 128.0f / 255);
  }
  void expect_step(InstanceId id, double dx, double dy, double drot) {
    const MotionStep& step = step_of(id);
    EXPECT_NEAR(step.dx, dx, 1e-9);
    EXPECT_NEAR(step.dy, dy, 1e-9);
    EXPECT_NEAR(step.drot, drot, 1e-9);
  }
  // The image taken to the flyer's place: 30 px left, 45 px up, turned as the flyer.
  void expect_image_at_flyer() {
    EXPECT_NEAR(x(held), -30, PX);
    EXPECT_NEAR(y(held), -45, PX);
    EXPECT_NEAR(rotation(held), SPIN, 1e-9);
  }
  void expect_slow(double frames, double step) {
    EXPECT_EQ(flight().slow_frames, frames);
    EXPECT_NEAR(flight().slow_step, step, 1e-15);
  }
  // The flyer falls again from where the image was, turned as the image plus the offset.
  void expect_dropped(double spin_offset) {
    EXPECT_NEAR(flight().height, IMAGE_Y / -150, 1e-3);
    EXPECT_NEAR(flight().spin, IMAGE_ROTATION + spin_offset, 1e-9);
    EXPECT_TRUE(slot(image).visible);
    EXPECT_FALSE(slot(held).visible);
    EXPECT_FALSE(has_closure());
    EXPECT_FALSE(flight().no_gravity);
  }
  // The saved velocity, kicked by the release pair, the flyer shown, the meter back.
  void expect_released(double power, double angle) {
    EXPECT_NEAR(flight().vx, 4 + power * std::cos(radians(angle)), 1e-12);
    EXPECT_NEAR(flight().vy, 3 + power * std::sin(radians(angle)), 1e-12);
    EXPECT_FALSE(flight().no_gravity);
    EXPECT_FALSE(flight().meter_blind);
    EXPECT_TRUE(slot(image).visible);
  }
  // Vorn's and lisk's release: besides, the flyer turns as the image was and the image goes.
  void expect_handed_back(double power, double angle) {
    expect_released(power, angle);
    EXPECT_EQ(flight().spin, IMAGE_ROTATION);
    EXPECT_FALSE(slot(held).visible);
  }
  // The combo takes the image to the flyer and aims it at aim_x px, 300 px up, in 24 ticks.
  void expect_combo_started(double aim_x) {
    EXPECT_TRUE(flight().kesra_ready);
    expect_tinted(held);
    EXPECT_FALSE(slot(image).visible);
    expect_image_at_flyer();
    expect_step(held, (aim_x + 30) / 24, (45.0 - 300) / 24, 15);
    expect_caption(3);  // "combo"
  }
  // The carry up and along the character, the image moving dx a tick.
  void expect_carried(double dx) {
    expect_slow(30, 0.002);
    EXPECT_NEAR(flight().vx, (WX + 2.1666666666666665 - D) / 0.034, 1e-12);
    EXPECT_EQ(flight().vy, 0);
    EXPECT_TRUE(flight().no_gravity);
    EXPECT_EQ(flight().height, 2.3333333333333335);
    EXPECT_NEAR(x(held), IMAGE_X + 20, PX);
    EXPECT_NEAR(y(held), IMAGE_Y - 20, PX);
    expect_step(held, dx, -1.7647058823529411, 3);
  }
  void expect_caption(uint16_t frame) {
    EXPECT_EQ(frame_of(main), frame);
    EXPECT_TRUE(slot(main).playing);
    EXPECT_EQ(flight().cff_number, std::nullopt);
  }
  void expect_saved() {
    EXPECT_EQ(flight().saved_vx, 6);
    EXPECT_EQ(flight().saved_vy, -2);
    EXPECT_TRUE(flight().meter_blind);
  }
  // The trail clips' places after the installed closure ran one tick at counter 6.
  void expect_combo_tick_at_six(double vx, double vy, double lx, double ly) {
    EXPECT_EQ(record(name).anim_counter, 0);
    record(name).anim_counter = 6;
    invoke_instance_closure(game, self);
    EXPECT_NEAR(x(child(self, "vorn1_mc")), vx, PX);
    EXPECT_NEAR(y(child(self, "vorn1_mc")), vy, PX);
    EXPECT_NEAR(x(child(self, "lisk1_mc")), lx, PX);
    EXPECT_NEAR(y(child(self, "lisk1_mc")), ly, PX);
  }
};

struct FrameRow {
  uint16_t frame;
  Phase phase;
  void (*check)(FrameFixture&);
  void (*prepare)(FrameFixture&) = nullptr;
};

void run_table(const char* name, const std::vector<FrameRow>& rows) {
  for (const FrameRow& row : rows) {
    SCOPED_TRACE(std::string(name) + " frame " + std::to_string(row.frame));
    FrameFixture f(name, row.phase);
    if (row.prepare != nullptr) row.prepare(f);
    f.enter_frame(row.frame);
    row.check(f);
  }
}

void image_moved_by(FrameFixture& f, double dx, double dy) {
  EXPECT_NEAR(f.x(f.held), IMAGE_X + dx, PX);
  EXPECT_NEAR(f.y(f.held), IMAGE_Y + dy, PX);
}

TEST(FieldFrames, Vorn) {
  const auto nudged = [](FrameFixture& f) { image_moved_by(f, 25, 0); };
  run_table("vorn_mc",
            {
                {37, Phase::Flying,
                 [](FrameFixture& f) {
                   // The catch (its flight is checked with the other field scripts): the image
                   // wears the flyer's tint, starts at the flyer and is aimed 550 px along and
                   // 100 px up in 41 ticks.
                   f.expect_tinted(f.held);
                   EXPECT_FALSE(f.slot(f.image).visible);
                   f.expect_image_at_flyer();
                   f.expect_step(f.held, (550.0 + 30) / 41, (45.0 - 100) / 41, 5);
                   // At its seventh tick the first trail clip is 7/12 of its 400 px run along,
                   // and the image moves by its step.
                   f.record("vorn_mc").anim_counter = 7;
                   const double x = f.x(f.held);
                   invoke_instance_closure(f.game, f.self);
                   EXPECT_NEAR(f.x(f.child(f.self, "vorn1_mc")), 7.0 / 12 * 400, PX);
                   EXPECT_NEAR(f.x(f.held), x + 580.0 / 41, PX);
                   EXPECT_NEAR(f.y(f.held), -45 - 55.0 / 41, PX);
                   EXPECT_NEAR(f.rotation(f.held), SPIN + 5, 1e-9);
                 }},
                {38, Phase::Carried, [](FrameFixture& f) { image_moved_by(f, 50, 0); }},
                {42, Phase::Carried, nudged},
                {46, Phase::Carried, nudged},
                {50, Phase::Carried, nudged},
                {71, Phase::Carried, nudged},
                {78, Phase::Carried,
                 [](FrameFixture& f) {
                   EXPECT_EQ(f.flight().vx, 30);
                   EXPECT_EQ(f.flight().vy, 1);
                   f.expect_slow(20, 0.001665741511631924);
                   f.expect_dropped(0);
                 }},
                {102, Phase::Flying,
                 [](FrameFixture& f) {
                   f.expect_combo_started(250);
                   // vorn leads on its arc, lisk follows from its sixth tick.
                   f.expect_combo_tick_at_six(52.5, -89.25, -375, -125);
                 }},
                {127, Phase::Flying, [](FrameFixture& f) { f.expect_carried(3.235294117647059); }},
                {144, Phase::Carried, [](FrameFixture& f) { f.expect_handed_back(25, 60); }},
                {162, Phase::Carried,
                 [](FrameFixture& f) {
                   EXPECT_TRUE(f.stopped());
                   EXPECT_FALSE(f.has_closure());
                 }},
            });
}

TEST(FieldFrames, Lisk) {
  const auto lifted = [](FrameFixture& f) { image_moved_by(f, 0, -25); };
  run_table("lisk_mc",
            {
                {37, Phase::Flying,
                 [](FrameFixture& f) {
                   // The catch: the flight slowed and sent 250 px past lisk in 30 ticks.
                   f.expect_saved();
                   EXPECT_TRUE(f.flight().combo_ready);
                   EXPECT_FALSE(f.slot(f.image).visible);
                   f.expect_slow(100, 0.01);
                   EXPECT_NEAR(f.flight().vx, (30.0 + 250) / 30 / 150 / 0.01, 1e-9);
                   EXPECT_EQ(f.flight().vy, 0);
                   EXPECT_TRUE(f.flight().no_gravity);
                   f.expect_tinted(f.held);
                   // The image at the flyer, aimed at 225 px in 30 ticks and 525 px up in 13.
                   // The aim starts from the x as written: the -29.9999... px of 9.8 - 10 m
                   // truncated to the twip -29.95.
                   f.expect_image_at_flyer();
                   EXPECT_DOUBLE_EQ(f.x(f.held), -29.95);
                   f.expect_step(f.held, (225 + 29.95) / 30, (45.0 - 525) / 13, 15);
                   EXPECT_EQ(f.record("lisk_mc").anim_counter, 0);
                   // The closure is the catch: at its seventh tick the first trail clip is
                   // 225 px up and turned over, and the image moves by its step.
                   f.record("lisk_mc").anim_counter = 7;
                   invoke_instance_closure(f.game, f.self);
                   const InstanceId trail = f.child(f.self, "lisk1_mc");
                   EXPECT_NEAR(f.y(trail), -225, PX);
                   EXPECT_NEAR(scale_rotation_of(f.game.display_list.slots, trail).xscale, -100,
                               1e-9);
                   EXPECT_NEAR(f.x(f.held), -29.95 + 254.95 / 30, PX);
                   EXPECT_NEAR(f.y(f.held), -45 - 480.0 / 13, PX);
                   EXPECT_NEAR(f.rotation(f.held), SPIN + 15, 1e-9);
                   EXPECT_EQ(f.record("lisk_mc").anim_counter, 8);
                 }},
                {39, Phase::Carried, [](FrameFixture& f) { image_moved_by(f, 0, -50); }},
                {42, Phase::Carried, lifted},
                {47, Phase::Carried, lifted},
                {51, Phase::Carried,
                 [](FrameFixture& f) { f.expect_step(f.held, 1, 58.333333333333336, 3); }},
                {60, Phase::Carried, [](FrameFixture& f) { f.expect_step(f.held, 1, 0, 3); }},
                {51, Phase::Carried,
                 [](FrameFixture& f) {
                   const MotionStep& step = f.step_of(f.held);
                   EXPECT_TRUE(std::isnan(step.dx));
                   EXPECT_EQ(step.dy, 58.333333333333336);
                   EXPECT_TRUE(std::isnan(step.drot));
                 },
                 [](FrameFixture& f) { f.game.chara.motion_steps.erase(f.held); }},
                {68, Phase::Carried,
                 [](FrameFixture& f) {
                   EXPECT_NEAR(f.x(f.held), IMAGE_X + 25, PX);
                   EXPECT_EQ(f.flight().vx, 30);
                   EXPECT_EQ(f.flight().vy, 2);
                   f.expect_slow(20, 0.0016629752630943483);
                   f.expect_dropped(5);
                 }},
                {95, Phase::Flying,
                 [](FrameFixture& f) {
                   f.expect_combo_started(275);
                   // lisk leads on its arc, vorn follows from its sixth tick.
                   f.expect_combo_tick_at_six(-400, -150, 30, -140.25);
                 }},
                {120, Phase::Flying, [](FrameFixture& f) { f.expect_carried(1.7647058823529411); }},
                {137, Phase::Carried, [](FrameFixture& f) { f.expect_handed_back(24, 45); }},
                {156, Phase::Carried,
                 [](FrameFixture& f) {
                   EXPECT_TRUE(f.stopped());
                   EXPECT_FALSE(f.has_closure());
                 }},
            });
}

InstanceId image_k(FrameFixture& f) {
  return f.child(f.child(f.self, "kesra_mc"), "garro_mc");
}

TEST(FieldFrames, Kesra) {
  run_table("kesra_mc",
            {
                {5, Phase::Flying,
                 [](FrameFixture& f) {
                   // Without kesra_ready there is no prompt: it plays on.
                   EXPECT_TRUE(f.slot(f.self).playing);
                   EXPECT_FALSE(f.record("kesra_mc").prompt_pending);
                   f.expect_tinted(image_k(f));
                   f.expect_slow(1000, 0);
                   EXPECT_FALSE(f.slot(f.image).visible);
                   EXPECT_FALSE(f.flight().tamsi_ready);
                 }},
                {5, Phase::Flying,
                 [](FrameFixture& f) {
                   EXPECT_TRUE(f.stopped());
                   EXPECT_TRUE(f.record("kesra_mc").prompt_pending);
                   EXPECT_EQ(f.game.hud.prompt_answer, -1);
                 },
                 [](FrameFixture& f) { f.flight().kesra_ready = true; }},
                {23, Phase::Flying,
                 [](FrameFixture& f) {
                   f.expect_slow(1000, 0);
                   EXPECT_TRUE(f.flight().kesra_ready);
                   f.expect_tinted(image_k(f));
                   EXPECT_EQ(f.record("kesra_mc").anim_counter, 0);
                   // The closure moves image D by its step and counts.
                   f.game.chara.motion_steps[f.held] = MotionStep{2, 3, 0};
                   invoke_instance_closure(f.game, f.self);
                   image_moved_by(f, 2, 3);
                   EXPECT_EQ(f.record("kesra_mc").anim_counter, 1);
                   EXPECT_TRUE(f.has_closure());
                 }},
                {30, Phase::Flying,
                 [](FrameFixture& f) {
                   f.expect_tinted(f.held);
                   f.expect_step(f.held, 6, -2, 7.2);
                 }},
                {80, Phase::Carried,
                 [](FrameFixture& f) { f.expect_step(f.held, 0, -75, 102.85714285714286); }},
                {88, Phase::Flying,
                 [](FrameFixture& f) {
                   f.expect_step(f.held, 0, 0, 0);
                   f.expect_saved();
                   EXPECT_NEAR(f.flight().vx, 0.2 / 39 / 0.01, 1e-9);
                   EXPECT_EQ(f.flight().vy, 0);
                   EXPECT_TRUE(f.flight().no_gravity);
                   f.expect_slow(50, 0.01);
                 }},
                {88, Phase::Flying,  // the flyer already past kesra is not sent back
                 [](FrameFixture& f) { EXPECT_EQ(f.flight().vx, 0); },
                 [](FrameFixture& f) { f.flight().distance = 10.5; }},
                {127, Phase::Carried,
                 [](FrameFixture& f) {
                   EXPECT_NEAR(f.x(f.held), 0, PX);
                   EXPECT_NEAR(f.y(f.held), -700, PX);
                   f.expect_step(f.held, 0, 87.5, 60);
                 }},
                {134, Phase::Carried,
                 [](FrameFixture& f) {
                   f.expect_released(35, 45);
                   EXPECT_NEAR(f.flight().distance, D + 0.3, 1e-12);
                   EXPECT_NEAR(f.flight().height, H + 0.3, 1e-12);
                   const double speed =
                       std::hypot(4 + 35 * std::cos(radians(45)), 3 + 35 * std::sin(radians(45)));
                   f.expect_slow(20, 0.5 / speed / 20);
                   f.expect_caption(4);  // "kesra"
                 }},
            });
}

TEST(FieldFrames, Tamsi) {
  run_table("tamsi_mc", {
                            {37, Phase::Flying,
                             [](FrameFixture& f) {
                               f.expect_saved();
                               f.expect_slow(1000, 0);
                               f.expect_image_at_flyer();
                               f.expect_step(f.held, (275.0 + 30) / 62, (45.0 - 100) / 62, 5);
                               EXPECT_DOUBLE_EQ(f.flight().height, 2.0 / 3);
                               f.expect_tinted(f.held);
                               EXPECT_FALSE(f.slot(f.image).visible);
                               EXPECT_EQ(f.record("tamsi_mc").anim_counter, 0);
                               // The closure moves the image by its step.
                               const double before = f.x(f.held);
                               invoke_instance_closure(f.game, f.self);
                               EXPECT_NEAR(f.x(f.held), before + 305.0 / 62, PX);
                               EXPECT_EQ(f.record("tamsi_mc").anim_counter, 1);
                             }},
                            {100, Phase::Flying,
                             [](FrameFixture& f) {
                               f.expect_slow(50, 0.01);
                               EXPECT_NEAR(f.flight().vx, (30.0 + 275) / 45 / 150 / 0.01, 1e-9);
                               EXPECT_EQ(f.flight().vy, 0);
                               EXPECT_TRUE(f.flight().no_gravity);
                               f.expect_caption(5);  // "white"
                             }},
                        });
}

TEST(FieldFrames, DovaSlowsDownForFifteenTicks) {
  FrameFixture f("dova_mc", Phase::Flying);
  f.enter_frame(15);
  f.expect_slow(15, 1 / std::sqrt(40.0) / 15);
}

TEST(FieldFrames, TheCrashFramesOfTheDeflectorAndTheDamperKeepTheBlock) {
  {
    SCOPED_TRACE("deflector");
    FrameFixture f("bruhn_mc", Phase::Flying);
    f.flight().vx = 20 * std::cos(radians(30));
    f.flight().vy = 20 * std::sin(radians(30));
    f.flight().block_ready = true;
    f.enter_frame(44);
    EXPECT_NEAR(std::atan2(f.flight().vy, f.flight().vx) * 180 / std::numbers::pi, 68.33, 0.005);
    EXPECT_NEAR(std::hypot(f.flight().vx, f.flight().vy), 20, 1e-12);
    EXPECT_TRUE(f.slot(f.child(f.self, "up_mc")).visible);
    EXPECT_FALSE(f.slot(f.child(f.self, "down_mc")).visible);
    f.expect_slow(30, 1.0 / 20 / 30);
    EXPECT_TRUE(f.flight().block_ready);
    EXPECT_EQ(f.record("bruhn_mc").anim_counter, 0);
    EXPECT_TRUE(f.has_closure());
  }
  {
    SCOPED_TRACE("damper");
    FrameFixture f("odrell_mc", Phase::Flying);
    f.flight().vx = 20;
    f.flight().vy = -10;
    f.flight().block_ready = true;
    f.enter_frame(42);
    EXPECT_DOUBLE_EQ(f.flight().vx, 14);
    EXPECT_DOUBLE_EQ(f.flight().vy, 7);
    f.expect_slow(30, 1 / std::hypot(14.0, 7.0) / 30);
    EXPECT_TRUE(f.flight().block_ready);
  }
}

TEST(FieldFrames, ThePromptClip) {
  struct Row {
    uint16_t frame;
    bool stops;
    double slow_frames;
    double slow_step;
    bool block_ready;
  };
  const std::vector<Row> rows{
      {6, false, 20, 1 / std::sqrt(40.0) / 20, true},  // slow 20
      {18, true, 0, 1.0 / 30, false},                  // stop, unfreeze, the block gone
      {65, true, 5, 0.02, true},                       // stop only
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.frame);
    FrameFixture f("vorn_mc", Phase::Flying);
    f.enter_frame(3);
    const InstanceId prompt = f.child(f.self, "dova_mc");
    f.slot(prompt).playing = true;
    f.flight().slow_frames = 5;
    f.flight().slow_step = 0.02;
    f.flight().block_ready = true;
    goto_frame(f.game.display_list, prompt, row.frame);
    run_pending_scripts(f.game);
    EXPECT_EQ(f.slot(prompt).playing, !row.stops);
    if (row.stops) {
      EXPECT_TRUE(f.game.clip_runtime.pause_states.at(prompt).stopped);
    }
    f.expect_slow(row.slow_frames, row.slow_step);
    EXPECT_EQ(f.flight().block_ready, row.block_ready);
  }
}

TEST(FieldFrames, ThePausableClipStopsAtFrameThirteen) {
  test::FieldFixture f;
  const InstanceId clip =
      test::place_named(f.game.display_list, f.chara, 40, STOPPING_CLIP_ID, "pause_mc");
  run_pending_scripts(f.game);
  for (const uint16_t frame : {12, 13}) {
    SCOPED_TRACE(frame);
    f.slot(clip).playing = true;
    goto_frame(f.game.display_list, clip, frame);
    run_pending_scripts(f.game);
    EXPECT_EQ(f.slot(clip).playing, frame != 13);
  }
}

// Tamsi's special, flown tick by tick: the crash offers the prompt, the yes sends tamsi to its
// carry, which holds the flight still with the flyer hidden, then brings the flyer level to where
// the carried image was taken, 275 px past tamsi at 2/3 m, and kicks it off again there.
TEST(FieldFrames, TamsisSpecialHandsTheFlyerBackWhereItsImageWasTaken) {
  FrameFixture f("tamsi_mc", Phase::Flying);
  f.game.clip_runtime.enter_frame_handlers.insert_or_assign(f.main, &flight_tick);
  f.flight().next_spawn = WX;
  place_field_character(f.game, f.self);
  f.flight().next_spawn = 1000;
  f.flight().tamsi_ready = true;
  ASSERT_TRUE(f.record(f.name).scripted);

  tick_frame(f.game);  // the flyer meets tamsi in its window: "crash", whose frame 5 asks
  ASSERT_EQ(f.frame_of(f.self), 5);
  ASSERT_TRUE(f.record(f.name).prompt_pending);
  f.game.hud.prompt_answer = 1;  // the player says yes
  tick_frame(f.game);
  ASSERT_EQ(f.frame_of(f.self), 37);  // "special": the carry
  const double held_at = f.flight().distance;
  EXPECT_FALSE(f.slot(f.image).visible);
  while (f.frame_of(f.self) < 100) {
    tick_frame(f.game);
    ASSERT_EQ(f.flight().distance, held_at) << f.frame_of(f.self);
    ASSERT_FALSE(f.slot(f.image).visible);
  }
  EXPECT_EQ(f.frame_of(f.main), 5);  // "white"
  const double saved_vx = f.flight().saved_vx;
  const double saved_vy = f.flight().saved_vy;
  while (f.frame_of(f.self) < 145) tick_frame(f.game);
  EXPECT_NEAR(f.flight().distance, WX + 275.0 / 150, 1e-9);
  EXPECT_NEAR(f.flight().height, 2.0 / 3, 1e-9);
  EXPECT_TRUE(f.slot(f.image).visible);
  EXPECT_NEAR(f.flight().vx, saved_vx + 25 * std::cos(radians(30)), 1e-9);
  EXPECT_NEAR(f.flight().vy, std::fabs(saved_vy) + 25 * std::sin(radians(30)), 1e-9);
  EXPECT_EQ(f.flight().slow_frames, 20);
  EXPECT_EQ(f.frame_of(f.main), 6);  // "metu"
}

}  // namespace
}  // namespace velmora
