/*
 * Tests the frame scripts of the field characters one case at a time: a fresh FieldFixture sets
 * the FlightState fields a case needs, `enter` moves one character to one frame, and the test
 * reads what changed in the flight, the display slots, the character's ClipState record and the
 * installed closures. Where a script leaves work behind, the test drives it too, with
 * invoke_instance_closure for a character's closure or update_flight for the next flight tick.
 * Frames that only another character scripts are the negative cases: there, nothing may change.
 */
#include "game/chara/field_scripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/as2/clip_services.h"
#include "game/chara/clip_state.h"
#include "game/chara/field_fixture.h"
#include "game/chara/flight.h"
#include "game/chara/kicker_flyer.h"
#include "game/random.h"

namespace velmora {
namespace {

using test::FieldFixture;

// Turns atan2's radians into degrees, so the results can be compared with the case table's angles.
double degrees(double radians) {
  return radians * 180 / std::numbers::pi;
}

TEST(FieldScripts, TheDeflectorRedirectsKeepingTheSpeed) {
  struct Case {
    double from;
    double to;
    bool up;
  };
  for (const Case& c : {Case{30, 68.33, true}, Case{50, 13.89, false}}) {
    SCOPED_TRACE(c.from);
    FieldFixture f;
    const InstanceId bruhn = f.character("bruhn_mc");
    // Both arrows start shown: the redirect decides each.
    f.slot(f.child(bruhn, "up_mc")).visible = true;
    f.slot(f.child(bruhn, "down_mc")).visible = true;
    // Each case starts at speed 20 along `from`, so the hypot check below shows the redirect
    // changed only the direction.
    f.flight().vx = 20 * std::cos(c.from * std::numbers::pi / 180);
    f.flight().vy = 20 * std::sin(c.from * std::numbers::pi / 180);
    f.flight().block_ready = true;
    f.enter("bruhn_mc", 11);
    EXPECT_NEAR(degrees(std::atan2(f.flight().vy, f.flight().vx)), c.to, 0.005);
    EXPECT_NEAR(std::hypot(f.flight().vx, f.flight().vy), 20, 1e-12);
    EXPECT_EQ(f.slot(f.child(bruhn, "up_mc")).visible, c.up);
    EXPECT_EQ(f.slot(f.child(bruhn, "down_mc")).visible, !c.up);
    // 30 slow frames with a step of 1 / 20 / 30, which is 1/600, about 0.00167.
    EXPECT_EQ(f.flight().slow_frames, 30);
    EXPECT_DOUBLE_EQ(f.flight().slow_step, 1.0 / 20 / 30);
    EXPECT_FALSE(f.flight().block_ready);
    EXPECT_EQ(f.record("bruhn_mc").anim_counter, 0);
    EXPECT_TRUE(f.game.clip_runtime.instance_closures.contains(bruhn));
  }
}

// Frame 44 redirects too, but unlike frame 11 it leaves block_ready set.
TEST(FieldScripts, TheSecondRedirectKeepsTheBlock) {
  FieldFixture f;
  f.flight().vx = 10;
  f.flight().vy = 0;
  f.flight().block_ready = true;
  f.enter("bruhn_mc", 44);
  EXPECT_TRUE(f.flight().block_ready);
}

// Worked: (20, -10) becomes (14, 7), so vx is scaled by 0.7 and the downward vy turns upward at
// 0.7 of its size.
TEST(FieldScripts, TheDamperTurnsAFallUpward) {
  FieldFixture f;
  f.flight().vx = 20;
  f.flight().vy = -10;
  f.flight().block_ready = true;
  f.enter("odrell_mc", 11);
  EXPECT_DOUBLE_EQ(f.flight().vx, 14);
  EXPECT_DOUBLE_EQ(f.flight().vy, 7);
  EXPECT_EQ(f.flight().slow_frames, 30);
  EXPECT_FALSE(f.flight().block_ready);
}

// Vorn's frame 37 catch, worked with wx 10 and d 9.8: (wx - d) * 150 = 30, so vx = 730 / 41 / 150
// / 0.01, about 11.87; the image is placed at x -30 and y -45; and each motion step moves it by
// 580 / 41 in x and -55 / 41 in y.
TEST(FieldScripts, VornCatchesTheFlyer) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  const InstanceId image = f.child(vorn, "garro_mc");
  const double d = 9.8;
  const double h = 0.3;
  const double wx = 10;
  f.record("vorn_mc").world_x = wx;
  f.flight().distance = d;
  f.flight().height = h;
  f.flight().vx = 6;
  f.flight().vy = -2;
  f.flight().spin = 40;
  f.slot(f.image).visible = true;
  f.enter("vorn_mc", 37);
  FlightState& flight = f.flight();
  // The velocity in force before the catch is kept in saved_vx and saved_vy, for the later release
  // to start from.
  EXPECT_EQ(flight.saved_vx, 6);
  EXPECT_EQ(flight.saved_vy, -2);
  EXPECT_TRUE(flight.meter_blind);
  EXPECT_TRUE(flight.combo_ready);
  EXPECT_FALSE(f.slot(f.image).visible);
  EXPECT_EQ(flight.slow_frames, 100);
  EXPECT_EQ(flight.slow_step, 0.01);
  EXPECT_DOUBLE_EQ(flight.vx, ((wx - d) * 150 + 700) / 41 / 150 / 0.01);
  EXPECT_EQ(flight.vy, 0);
  EXPECT_TRUE(flight.no_gravity);
  EXPECT_NEAR(f.x(image), (d - wx) * 150, 0.051);
  EXPECT_NEAR(f.y(image), -150 * h, 0.051);
  EXPECT_EQ(f.rotation(image), 40);
  const MotionStep& step = f.game.chara.motion_steps.at(image);
  EXPECT_DOUBLE_EQ(step.dx, (550 - (d - wx) * 150) / 41);
  EXPECT_DOUBLE_EQ(step.dy, (h * 150 - 100) / 41);
  EXPECT_EQ(step.drot, 5);
  EXPECT_EQ(f.record("vorn_mc").anim_counter, 0);
  ASSERT_TRUE(f.game.clip_runtime.instance_closures.contains(vorn));
  // The closure it installed is the catch: the first trail clip starts on its line.
  invoke_instance_closure(f.game, vorn);
  EXPECT_EQ(f.record("vorn_mc").anim_counter, 1);
  EXPECT_NEAR(f.x(f.child(vorn, "vorn1_mc")), 0, 0.051);
}

// On frame 14 kesra zeroes the height, the velocity and slow_frames, and sets slow_step to 1/30.
// Only with tamsi's special running (kind 1) is the image shown again, stop_mc hidden and kesra
// moved on to frame 16.
TEST(FieldScripts, KesraStopsTheFlightUnlessTamsisSpecialRuns) {
  for (const bool tamsi : {true, false}) {
    SCOPED_TRACE(tamsi);
    FieldFixture f;
    const InstanceId kesra = f.character("kesra_mc");
    // Installs flight_tick as main's enter-frame handler, the way it is installed during a running
    // flight.
    f.game.clip_runtime.enter_frame_handlers.insert_or_assign(f.main, &flight_tick);
    f.flight().special_active = tamsi;
    f.flight().special_kind = 1;
    f.flight().vx = 5;
    f.flight().vy = 1;
    f.flight().height = 0.4;
    f.flight().slow_frames = 1000;
    f.slot(f.image).visible = false;
    f.enter("kesra_mc", 14);
    EXPECT_EQ(f.flight().height, 0);
    EXPECT_EQ(f.flight().vx, 0);
    EXPECT_EQ(f.flight().vy, 0);
    EXPECT_EQ(f.flight().slow_frames, 0);
    EXPECT_EQ(f.flight().slow_step, 1.0 / 30);
    EXPECT_EQ(f.slot(f.image).visible, tamsi);
    EXPECT_EQ(f.slot(f.child(kesra, "stop_mc")).visible, !tamsi);
    EXPECT_EQ(f.frame_of(kesra), tamsi ? 16 : 14);
    // The next tick of the flight: without the special the run ends there and moves nothing
    // (the HUD parity stays); with it tamsi's kick keeps the run going.
    const bool parity = f.flight().hud_parity;
    update_flight(f.game);
    EXPECT_EQ(f.flight().hud_parity != parity, tamsi);
    EXPECT_EQ(f.flight().slow_frames, tamsi ? 999 : 0);  // frozen by the kick, one tick gone
  }
}

// With scripted false and vorn_ready unset, frame 5 stops nothing, sets no flag and leaves
// prompt_answer at 0.
TEST(FieldScripts, AnUnscriptedVornWithoutItsFlagOnlyStopsAndPlaysOn) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  f.record("vorn_mc").scripted = false;
  f.flight().tamsi_ready = true;
  f.game.hud.prompt_answer = 0;
  f.enter("vorn_mc", 5);
  EXPECT_TRUE(f.slot(vorn).playing);
  EXPECT_FALSE(f.game.clip_runtime.pause_states.at(vorn).stopped);
  EXPECT_FALSE(f.flight().kesra_ready);
  EXPECT_TRUE(f.flight().tamsi_ready);
  EXPECT_FALSE(f.record("vorn_mc").prompt_pending);
  EXPECT_EQ(f.game.hud.prompt_answer, 0);
}

// A scripted vorn with vorn_ready stops, hands readiness from tamsi over to kesra, and marks its
// prompt pending with prompt_answer at -1.
TEST(FieldScripts, AScriptedVornOffersItsPromptWhenReady) {
  FieldFixture f;
  const InstanceId vorn = f.character("vorn_mc");
  f.flight().vorn_ready = true;
  f.flight().tamsi_ready = true;
  f.enter("vorn_mc", 5);
  EXPECT_FALSE(f.slot(vorn).playing);
  EXPECT_TRUE(f.flight().kesra_ready);
  EXPECT_FALSE(f.flight().tamsi_ready);
  EXPECT_TRUE(f.record("vorn_mc").prompt_pending);
  EXPECT_EQ(f.game.hud.prompt_answer, -1);
}

// The first entry to frame 5 only sets tamsi_ready and kesra_ready. The prompt is offered only
// when frame 5 is entered again after leaving it.
TEST(FieldScripts, TamsisFirstPromptOnlyArmsTheNext) {
  FieldFixture f;
  const InstanceId tamsi = f.character("tamsi_mc");
  f.enter("tamsi_mc", 5);
  EXPECT_TRUE(f.slot(tamsi).playing);
  EXPECT_FALSE(f.record("tamsi_mc").prompt_pending);
  EXPECT_TRUE(f.flight().tamsi_ready);
  EXPECT_TRUE(f.flight().kesra_ready);
  f.enter("tamsi_mc", 4);
  f.enter("tamsi_mc", 5);
  EXPECT_TRUE(f.record("tamsi_mc").prompt_pending);
  EXPECT_EQ(f.game.hud.prompt_answer, -1);
}

// dova_mc inside vorn is the prompt clip. Its frame 5 offers the prompt (a handler, prompt_answer
// -1, stopped) only when pell_ready is set; otherwise it plays on.
TEST(FieldScripts, ThePromptClipOffersTheKickersPromptOnlyWithPellReady) {
  for (const bool pell : {true, false}) {
    SCOPED_TRACE(pell);
    FieldFixture f;
    f.enter("vorn_mc", 3);
    const InstanceId prompt = f.child(f.character("vorn_mc"), "dova_mc");
    // Its frame 1 froze the flight.
    EXPECT_EQ(f.flight().slow_frames, 1000);
    f.flight().pell_ready = pell;
    f.game.hud.prompt_answer = 0;
    goto_frame(f.game.display_list, prompt, 5);
    // goto_frame only moves the clip; the frame 5 script runs when the pending scripts are run.
    run_pending_scripts(f.game);
    EXPECT_EQ(f.game.clip_runtime.enter_frame_handlers.contains(prompt), pell);
    EXPECT_EQ(f.game.hud.prompt_answer, pell ? -1 : 0);
    EXPECT_EQ(f.slot(prompt).playing, !pell);
  }
}

// Frame 3 of dova uses up pell_ready and tamsi_ready and arms the block.
TEST(FieldScripts, DovaArmsTheBlock) {
  FieldFixture f;
  f.flight().pell_ready = true;
  f.flight().tamsi_ready = true;
  f.enter("dova_mc", 3);
  EXPECT_TRUE(f.flight().block_ready);
  EXPECT_FALSE(f.flight().pell_ready);
  EXPECT_FALSE(f.flight().tamsi_ready);
}

TEST(FieldScripts, TheReleaseOfTamsiKicksFromTheSavedVelocity) {
  FieldFixture f;
  f.slot(f.image).visible = false;
  f.flight().saved_vx = 4;
  f.flight().saved_vy = -3;
  f.flight().no_gravity = true;
  f.enter("tamsi_mc", 145);
  EXPECT_TRUE(f.slot(f.image).visible);
  EXPECT_FALSE(f.flight().no_gravity);
  const double a = 30 * std::numbers::pi / 180;
  EXPECT_NEAR(f.flight().vx, 4 + 25 * std::cos(a), 1e-12);
  EXPECT_NEAR(f.flight().vy, 3 + 25 * std::sin(a), 1e-12);
  EXPECT_EQ(f.flight().slow_frames, 20);
  EXPECT_EQ(f.frame_of(f.main), 6);  // "metu"
  // The release clears cff_number.
  EXPECT_EQ(f.flight().cff_number, std::nullopt);
}

// Each character is entered at a frame only some other character scripts. The flight, the image,
// the playing state, the closures and the motion steps must all keep their set values.
TEST(FieldScripts, FramesWithoutAScriptLeaveTheFlightAndTheCharacterAlone) {
  struct Case {
    const char* name;
    uint16_t frame;  // a frame another character scripts
  };
  const std::vector<Case> cases{{"kesra_mc", 6},   {"tamsi_mc", 38}, {"lisk_mc", 38},
                                {"vorn_mc", 39},   {"dova_mc", 5},   {"bruhn_mc", 42},
                                {"odrell_mc", 44}, {"kesra_mc", 37}, {"tamsi_mc", 78}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.frame));
    FieldFixture f;
    const InstanceId self = f.character(c.name);
    f.flight().vx = 6;
    f.flight().vy = -2;
    f.flight().slow_frames = 5;
    f.flight().slow_step = 0.02;
    f.flight().block_ready = true;
    f.flight().tamsi_ready = true;
    f.slot(self).playing = true;
    f.slot(f.image).visible = true;
    f.enter(c.name, c.frame);
    const FlightState& flight = f.flight();
    EXPECT_EQ(flight.vx, 6);
    EXPECT_EQ(flight.vy, -2);
    // The case never sets the height, so 0.5 is the fixture's starting height, left alone.
    EXPECT_EQ(flight.height, 0.5);
    EXPECT_EQ(flight.slow_frames, 5);
    EXPECT_EQ(flight.slow_step, 0.02);
    EXPECT_FALSE(flight.no_gravity);
    EXPECT_TRUE(flight.block_ready);
    EXPECT_TRUE(flight.tamsi_ready);
    EXPECT_FALSE(flight.kesra_ready || flight.combo_ready || flight.meter_blind);
    EXPECT_TRUE(f.slot(f.image).visible);
    EXPECT_TRUE(f.slot(self).playing);
    EXPECT_FALSE(f.game.clip_runtime.instance_closures.contains(self));
    EXPECT_TRUE(f.game.chara.motion_steps.empty());
  }
}

// Seed 777 is set on both the game and a probe, so the probe's draws predict the game's draws.
// With u1 at 0.5, for example, curry1a must end at 350.
TEST(FieldScripts, EachRedirectThrowsTheCurryOverThreeNewDistances) {
  FieldFixture f;
  const InstanceId bruhn = f.character("bruhn_mc");
  f.game.game_random.state = 777;
  GameRandom probe;
  probe.state = 777;
  f.flight().vx = 10;
  f.flight().vy = 1;
  // The block frame draws the first three unit values, the crash frame the next three.
  for (const uint16_t frame : {11, 44}) {
    SCOPED_TRACE(frame);
    const double u1 = probe.next_unit();
    const double u2 = probe.next_unit();
    const double u3 = probe.next_unit();
    // Setting anim_counter to 12 shows that entering the frame restarts the throw, since exactly
    // 30 calls follow before the closure removes itself.
    f.record("bruhn_mc").anim_counter = 12;
    f.enter("bruhn_mc", frame);
    // The throw runs from its start: 30 ticks, the last one at the three distances.
    for (int tick = 0; tick < 30; ++tick) {
      ASSERT_TRUE(f.game.clip_runtime.instance_closures.contains(bruhn)) << tick;
      invoke_instance_closure(f.game, bruhn);
    }
    // After its 30th call the closure has removed itself.
    EXPECT_FALSE(f.game.clip_runtime.instance_closures.contains(bruhn));
    EXPECT_NEAR(f.x(f.child(bruhn, "curry1a_mc")), 100 * u1 + 300, 0.051);
    EXPECT_NEAR(f.x(f.child(bruhn, "curry1b_mc")), 300 * u2 + 50, 0.051);
    EXPECT_NEAR(f.x(f.child(bruhn, "curry2_mc")), 100 * u3 + 100, 0.051);
    EXPECT_NEAR(f.y(f.child(bruhn, "curry2_mc")), 0, 0.051);
  }
}

}  // namespace
}  // namespace velmora
