/*
 * Tests the aerial HUD control. This covers its frame 1 reset, the ready table and gauge display
 * of update_aerial_gauge, and the pointer press that spends a charge or the full gauge and starts
 * the kicker's move. It also covers the enter-frame slides out and back in, and how update_flight
 * charges the gauge and runs that move. AerialFixture places main_mc with the control at CONTROL_X
 * and the kicker, with contact_armed set true, which the flight needs before it readies the
 * control.
 */
#include "game/hud/aerial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/display_list.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/chara/flight.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "game/sprite_ids.h"
#include "support/game_fixture.h"
#include "support/holder_chain.h"

namespace velmora {
namespace {

// The control's placed x. Frame 1 stores it as base_x, and both slides are measured from it.
constexpr float CONTROL_X = 300;

// main_mc holding the aerial control and chara_mc with the kicker; every frame 1 has run.
struct AerialFixture {
  // Member initialisers run in declaration order. ids must exist before its movie is moved into
  // game, and game before the chain is placed in it.
  test::HolderMovie ids = test::holder_movie();
  GameState game = test::game_state(std::move(ids.movie));
  test::HolderChain chain = test::place_holder_chain(
      game, ids, {.flyer = std::nullopt, .hud = {{AERIAL_CONTROL_ID, "aerial_mc", CONTROL_X, 10}}});
  InstanceId main = chain.main;
  InstanceId control = chain.hud[0];
  InstanceId kicker = chain.kicker;

  AerialFixture() { game.chara.flight.contact_armed = true; }
  AerialControl& aerial() { return game.hud.aerial; }
  // A missing name fails the test without stopping it and returns 0, so the later lookups fail
  // visibly instead of crashing.
  InstanceId child(const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, control, name);
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  Instance& slot(InstanceId id) { return *occupied_slot(game.display_list.slots, id); }
  bool visible(const std::string& name) { return slot(child(name)).visible; }
  std::string gauge_text() {
    // std::get throws if downer_txt is not an edit text, so a changed clip kind stops the test at
    // once.
    return std::get<EditTextInstance>(slot(child("downer_txt")).kind).current_text;
  }
  const ColorTransform& gauge_colour() { return slot(child("downer_txt")).color_transform; }
  // Ticks until the control stands in place again; the ticks it took.
  int tick_until_in_place() {
    // Gives up after 200 ticks and returns -1, which the callers' EXPECT_GT turns into a failure.
    for (int tick = 1; tick <= 200; ++tick) {
      tick_frame(game);
      if (aerial().in_place) return tick;
    }
    return -1;
  }
};

TEST(AerialControl, FrameOneResetsTheControlWithAFullGaugeNotReady) {
  AerialFixture f;
  const AerialControl& a = f.aerial();
  EXPECT_FALSE(f.slot(f.control).playing);
  EXPECT_EQ(a.charge_clip, std::nullopt);
  EXPECT_EQ(a.base_x, CONTROL_X);
  EXPECT_EQ(a.charges, 3);
  EXPECT_EQ(a.gauge, 100);
  EXPECT_EQ(a.gauge_shown, 100);  // frame 1's own gauge update showed it
  EXPECT_FALSE(a.ready);
  EXPECT_FALSE(a.charge_mode);
  EXPECT_TRUE(a.in_place);
  for (const char* name : {"dr1_mc", "dr2_mc", "dr3_mc", "db_mc"}) {
    EXPECT_FALSE(f.slot(f.child(name)).playing) << name;
  }
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));
  EXPECT_EQ(f.gauge_text(), "100%");
  EXPECT_TRUE(f.visible("db_mc"));
  EXPECT_TRUE(f.visible("textd_mc"));
  EXPECT_FALSE(f.visible("textr_mc"));
  EXPECT_FALSE(f.visible("textb_mc"));
}

TEST(AerialGauge, ReadyStateTable) {
  struct Case {
    std::string name;
    double charges;
    double gauge;
    bool in_place;
    bool active;
    bool use_charges;
    bool ready;
    bool charge_mode;  // after the call, from false before it
  };
  // The table shows that ready needs both active and in_place. By charge it needs charges above 0
  // (0.5 is enough); by gauge it needs the gauge at 100 (99.9 is not). charge_mode becomes true
  // only when the control is ready by charge.
  const std::vector<Case> cases{
      {"inactive by charge", 3, 100, true, false, true, false, false},
      {"inactive by gauge", 3, 100, true, false, false, false, false},
      {"by charge", 1, 0, true, true, true, true, true},
      {"no charge left", 0, 100, true, true, true, false, false},
      {"a fraction of a charge", 0.5, 100, true, true, true, true, true},
      {"by a full gauge", 0, 100, true, true, false, true, false},
      {"gauge shown 99", 3, 99.9, true, true, false, false, false},
      {"not in place by charge", 3, 100, false, true, true, false, false},
      {"not in place by gauge", 3, 100, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AerialFixture f;
    AerialControl& a = f.aerial();
    a.charges = c.charges;
    a.gauge = c.gauge;
    // The shown gauge matches the whole part of the gauge, so the call sees no change of percent
    // to redraw.
    a.gauge_shown = std::floor(c.gauge);
    a.in_place = c.in_place;
    update_aerial_gauge(f.game, f.control, c.active, c.use_charges, 0);
    EXPECT_EQ(a.ready, c.ready);
    EXPECT_EQ(a.charge_mode, c.charge_mode);
    EXPECT_EQ(f.visible("textd_mc"), !c.ready);
    EXPECT_EQ(f.visible("textr_mc"), c.ready && c.use_charges);
    EXPECT_EQ(f.visible("textb_mc"), c.ready && !c.use_charges);
  }
}

TEST(AerialGauge, ARiseToAHundredShowsItInBlue) {
  AerialFixture f;
  AerialControl& a = f.aerial();
  a.gauge = 99.5;
  a.gauge_shown = 99;
  f.slot(f.child("db_mc")).visible = false;
  // A tint with distinct alphas is set first, so the blue write can be seen and the alpha parts
  // shown to survive it.
  f.slot(f.child("downer_txt")).color_transform = ColorTransform{{1, 1, 1, 0.5f}, {0, 0, 0, 0.25f}};

  update_aerial_gauge(f.game, f.control, false, false, 0.015);  // inactive: the gauge holds
  EXPECT_EQ(a.gauge, 99.5);
  EXPECT_FALSE(f.visible("db_mc"));

  update_aerial_gauge(f.game, f.control, true, true, 0.015);
  EXPECT_EQ(a.gauge, 100);
  EXPECT_EQ(a.gauge_shown, 100);
  EXPECT_EQ(f.gauge_text(), "100%");
  EXPECT_TRUE(f.visible("db_mc"));
  // The red, green and blue parts are replaced by a blue offset, while both alpha values, 0.5 and
  // 0.25, are carried over.
  EXPECT_EQ(f.gauge_colour(), (ColorTransform{{0, 0, 0, 0.5f}, {0, 0, 1, 0.25f}}));
  EXPECT_TRUE(f.slot(f.child("downer_txt")).script_transform);

  // Past 100 it stays at 100 and writes nothing again.
  f.slot(f.child("downer_txt")).color_transform = IDENTITY_COLOR_TRANSFORM;
  update_aerial_gauge(f.game, f.control, true, true, 1);
  EXPECT_EQ(a.gauge, 100);
  EXPECT_EQ(f.gauge_colour(), IDENTITY_COLOR_TRANSFORM);
}

TEST(AerialGauge, AFallAfterAUseShowsItInGreyAndARiseCountsWholePercents) {
  AerialFixture f;
  AerialControl& a = f.aerial();
  update_aerial_gauge(f.game, f.control, true, false, 0);
  ASSERT_TRUE(a.ready);
  pointer_pressed(f.game);
  // The gauge use empties the gauge. The following inactive update then redraws it as 0% with a
  // grey offset of a third on each colour.
  EXPECT_EQ(a.gauge, 0);
  update_aerial_gauge(f.game, f.control, false, false, 0);
  EXPECT_EQ(a.gauge_shown, 0);
  EXPECT_EQ(f.gauge_text(), "0%");
  const float third = static_cast<float>(1.0 / 3);
  EXPECT_EQ(f.gauge_colour(), (ColorTransform{{0, 0, 0, 1}, {third, third, third, 0}}));

  // One tick of 1/30 s adds 10/9 percent: "1%", still grey.
  f.slot(f.child("downer_txt")).color_transform = IDENTITY_COLOR_TRANSFORM;
  update_aerial_gauge(f.game, f.control, true, false, 1.0 / 30);
  EXPECT_EQ(f.gauge_text(), "1%");
  EXPECT_EQ(f.gauge_colour(), IDENTITY_COLOR_TRANSFORM);  // a rise below 100 keeps the tint
}

TEST(AerialPress, AReadyPressFreezesTheFlightAndStartsTheKickersMove) {
  AerialFixture f;
  FlightState& flight = f.game.chara.flight;
  // These values are set first so that the freeze's writes can be seen: slow_frames 1000,
  // slow_step 0 and aerial_counter 0.
  flight.slow_frames = 3;
  flight.slow_step = 0.01;
  f.game.chara.kicker_states.at(f.kicker).aerial_counter = 7;
  update_aerial_gauge(f.game, f.control, true, true, 0);
  pointer_pressed(f.game);

  const AerialControl& a = f.aerial();
  EXPECT_FALSE(a.ready);
  EXPECT_FALSE(a.in_place);
  EXPECT_EQ(a.charges, 2);
  // With three charges, the press plays dr3_mc and leaves two. The next presses play dr2_mc and
  // then dr1_mc.
  EXPECT_EQ(a.charge_clip, f.child("dr3_mc"));
  EXPECT_EQ(flight.slow_frames, 1000);
  EXPECT_EQ(flight.slow_step, 0);
  EXPECT_FALSE(flight.contact_armed);
  EXPECT_EQ(f.game.chara.kicker_states.at(f.kicker).aerial_counter, 0);
  ASSERT_TRUE(f.game.clip_runtime.instance_closures.contains(f.kicker));
  EXPECT_EQ(f.slot(f.control).current_frame, 2);  // "aerial", whose frame 2 plays the clip
  EXPECT_TRUE(f.slot(f.control).playing);
  EXPECT_TRUE(f.slot(f.child("dr3_mc")).playing);
  EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));

  // The charge mode is the move's variant: after a charge use the kicker goes to "aerialu".
  for (int tick = 0; tick < 10; ++tick) invoke_instance_closure(f.game, f.kicker);
  // After ten runs the kicker's closure has removed itself, with the kicker standing on "aerialu".
  EXPECT_EQ(f.slot(f.kicker).current_frame, 58);
  EXPECT_FALSE(f.game.clip_runtime.instance_closures.contains(f.kicker));
}

TEST(AerialPress, AGaugeUseEmptiesTheGaugeAndSendsTheKickerDown) {
  AerialFixture f;
  update_aerial_gauge(f.game, f.control, true, false, 0);
  pointer_pressed(f.game);
  const AerialControl& a = f.aerial();
  EXPECT_EQ(a.gauge, 0);
  // A gauge use leaves the charges alone and plays db_mc instead of a numbered charge clip.
  EXPECT_EQ(a.charges, 3);
  EXPECT_EQ(a.charge_clip, f.child("db_mc"));
  for (int tick = 0; tick < 10; ++tick) invoke_instance_closure(f.game, f.kicker);
  EXPECT_EQ(f.slot(f.kicker).current_frame, 2);  // "aeriald"
}

TEST(AerialPress, IgnoredUnlessReadyOffTheMenuAndUnpaused) {
  struct Case {
    std::string name;
    bool ready;
    bool over_menu;
    bool paused;
  };
  // Each case fails exactly one of the press's conditions, and nothing the press would change may
  // change.
  const std::vector<Case> cases{
      {"not ready", false, false, false},
      {"over the menu", true, true, false},
      {"paused", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AerialFixture f;
    if (c.ready) update_aerial_gauge(f.game, f.control, true, true, 0);
    if (c.over_menu) {
      // Setting menu_clip together with the hover flag is what counts as the pointer being over
      // the menu.
      f.game.menu_clip = f.main;
      f.game.hud.menu_any_hovered = true;
    }
    if (c.paused) pause_timelines(f.game);
    pointer_pressed(f.game);
    EXPECT_EQ(f.aerial().ready, c.ready);
    EXPECT_EQ(f.aerial().charges, 3);
    EXPECT_TRUE(f.aerial().in_place);
    EXPECT_EQ(f.slot(f.control).current_frame, 1);
    EXPECT_TRUE(f.game.chara.flight.contact_armed);
    EXPECT_FALSE(f.game.clip_runtime.instance_closures.contains(f.kicker));
    EXPECT_TRUE(f.game.clip_runtime.mouse_down_handlers.contains(f.control));
  }
}

TEST(AerialPress, ThreeChargesPlayTheirClipsInTurnAndAFourthCannotHappen) {
  AerialFixture f;
  for (const char* expected : {"dr3_mc", "dr2_mc", "dr1_mc"}) {
    SCOPED_TRACE(expected);
    update_aerial_gauge(f.game, f.control, true, true, 0);
    ASSERT_TRUE(f.aerial().ready);
    pointer_pressed(f.game);
    EXPECT_EQ(f.aerial().charge_clip, f.child(expected));
    EXPECT_TRUE(f.slot(f.child(expected)).playing);
    // Waiting for in_place runs the whole cycle: the clip plays, frame 16 hides it, and the
    // control slides out and back, ready for the next press.
    EXPECT_GT(f.tick_until_in_place(), 0);
    EXPECT_FALSE(f.slot(f.child(expected)).visible);  // frame 16 put it away
  }
  EXPECT_EQ(f.aerial().charges, 0);
  update_aerial_gauge(f.game, f.control, true, true, 0);
  EXPECT_FALSE(f.aerial().ready);
  pointer_pressed(f.game);
  EXPECT_EQ(f.aerial().charges, 0);
  // After the third use the control rests at frame 49, where its last slide in began, and the
  // refused press leaves it there.
  EXPECT_EQ(f.slot(f.control).current_frame, 49);
}

TEST(AerialSlides, OutAndInTakeTenTicksEach) {
  AerialFixture f;
  update_aerial_gauge(f.game, f.control, true, true, 0);
  pointer_pressed(f.game);
  const InstanceId clip = f.child("dr3_mc");
  // Frames 3 to 16: at 16 the control stops, the clip is put away and the slide out begins.
  for (int tick = 0; tick < 14; ++tick) tick_frame(f.game);
  // Fourteen ticks from frame 2 reach frame 16, where the control stops and registers the slide
  // out.
  EXPECT_EQ(f.slot(f.control).current_frame, 16);
  EXPECT_FALSE(f.slot(f.control).playing);
  EXPECT_FALSE(f.slot(clip).visible);
  EXPECT_EQ(f.slot(clip).current_frame, 1);
  EXPECT_FALSE(f.slot(clip).playing);
  ASSERT_TRUE(f.game.clip_runtime.enter_frame_handlers.contains(f.control));
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    tick_frame(f.game);
    // Each tick moves the control 25 px left, 250 px in all over ten ticks. On the tenth tick the
    // control plays again and the handler is removed.
    EXPECT_FLOAT_EQ(f.slot(f.control).matrix.tx, CONTROL_X - n * 25.0f);
    EXPECT_EQ(f.slot(f.control).playing, n == 10);
  }
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.control));
  // Frame 17 shows the caption of a charge use.
  tick_frame(f.game);
  // Frame 17 shows crashr_mc because the last use was a charge; a gauge use shows crashb_mc
  // instead.
  EXPECT_EQ(f.slot(f.control).current_frame, 17);
  EXPECT_TRUE(f.visible("crashr_mc"));
  EXPECT_FALSE(f.visible("crashb_mc"));
  // Frames 18 to 49, where the slide in begins.
  for (int tick = 0; tick < 32; ++tick) tick_frame(f.game);
  // Thirty-two ticks from frame 17 reach frame 49, where the control stops and the slide in
  // begins.
  EXPECT_EQ(f.slot(f.control).current_frame, 49);
  EXPECT_FALSE(f.slot(f.control).playing);
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    tick_frame(f.game);
    EXPECT_FLOAT_EQ(f.slot(f.control).matrix.tx, CONTROL_X - 250 + n * 25.0f);
    EXPECT_EQ(f.aerial().in_place, n == 10);
  }
  EXPECT_FALSE(f.game.clip_runtime.enter_frame_handlers.contains(f.control));
}

TEST(AerialSlides, TheSlideFollowsTheControlsScale) {
  AerialFixture f;
  // At 50% xscale each step is halved to 12.5 px. Ten steps out reach CONTROL_X − 125, and one
  // step in from there gives CONTROL_X − 112.5.
  set_xscale(f.game.display_list.slots, f.control, 50);
  f.game.clip_runtime.enter_frame_handlers.insert_or_assign(f.control,
                                                            InstanceClosure(&aerial_slide_out));
  for (int tick = 0; tick < 10; ++tick) tick_frame(f.game);
  EXPECT_FLOAT_EQ(f.slot(f.control).matrix.tx, CONTROL_X - 125);
  // slide_frames is reset and in_place cleared, so the slide in starts at its first step.
  f.aerial().slide_frames = 0;
  f.aerial().in_place = false;
  f.game.clip_runtime.enter_frame_handlers.insert_or_assign(f.control,
                                                            InstanceClosure(&aerial_slide_in));
  tick_frame(f.game);
  EXPECT_FLOAT_EQ(f.slot(f.control).matrix.tx, CONTROL_X - 112.5f);
}

TEST(AerialControl, AGaugeUseShowsItsCaption) {
  AerialFixture f;
  update_aerial_gauge(f.game, f.control, true, false, 0);
  pointer_pressed(f.game);
  goto_frame_and_stop(f.game, f.control, 17);
  run_pending_scripts(f.game);
  EXPECT_FALSE(f.visible("crashr_mc"));
  EXPECT_TRUE(f.visible("crashb_mc"));
}

TEST(AerialWithTheFlight, TheFlightReadiesTheControlAndRunsTheKickersMove) {
  AerialFixture f;
  FlightState& flight = f.game.chara.flight;
  // Flight values for a descending step at 5 m, with the gauge at 50 so that the charge added by
  // one step can be measured.
  flight.height = 5;
  flight.vx = 10;
  flight.vy = -1;
  flight.zoom = 100;
  flight.distance = 40;
  flight.next_spawn = 1000;
  f.aerial().gauge = 50;
  update_flight(f.game);
  EXPECT_TRUE(f.aerial().ready);
  EXPECT_TRUE(f.aerial().charge_mode);  // descending: a charge makes it ready
  // A step of a full frame (at 5 m the speed allows no more) charges 1/30 x 100 / 3 points.
  EXPECT_DOUBLE_EQ(f.aerial().gauge, 50 + 10.0 / 9);

  pointer_pressed(f.game);
  EXPECT_EQ(flight.slow_frames, 1000);
  const double height = flight.height;
  const double distance = flight.distance;
  // Each flight step runs the kicker's closure once, and the tenth run removes it. Meanwhile the
  // frozen flight keeps height and distance unchanged.
  for (int tick = 1; tick <= 10; ++tick) {
    update_flight(f.game);
    EXPECT_EQ(f.game.clip_runtime.instance_closures.contains(f.kicker), tick < 10) << tick;
  }
  EXPECT_EQ(flight.height, height);  // frozen
  EXPECT_EQ(f.slot(f.kicker).current_frame, 58);
  // The kicker is placed from the frozen height, scaled by −150 and cut toward zero to 1/20 px.
  EXPECT_EQ(f.slot(f.kicker).matrix.ty, static_cast<float>(std::trunc(height * -150 * 20) / 20));
  EXPECT_EQ(f.game.chara.kicker_states.at(f.kicker).world_x, distance);
  EXPECT_EQ(f.game.chara.kicker_states.at(f.kicker).screen_margin, 0);
  // Not armed, the flight keeps the control from getting ready again.
  f.aerial().in_place = true;
  // The press cleared contact_armed, so even with the control back in place the flight does not
  // make it ready.
  update_flight(f.game);
  EXPECT_FALSE(f.aerial().ready);
}

}  // namespace
}  // namespace velmora
