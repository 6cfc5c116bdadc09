/*
 * Tests the info-panel group. panel_game places the group under the root, runs its frame-1 script,
 * and looks up three buttons and four panels by name. Each panel's state is one number in the
 * group's value map, read back through panel_value. A value of 0 is shown in place. Positive
 * values slide the panel out to the right, and negative values bring it in from the left. At plus
 * or minus 5 the panel is hidden. A rollover first drives the shown panel from 0 up to 5, and only
 * then brings the new one from -5 to 0. apply_panel_slide turns one value into position,
 * visibility and colour, and SlideTable checks that mapping case by case.
 */
#include "game/title/info_panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/title_section.h"

namespace velmora {
namespace {

using test::child_of;
using test::run_ticks;

// Holds the game and the instance ids that panel_game fills in.
struct PanelGame {
  GameState game;
  InstanceId group = 0;
  InstanceId about_button = 0, aerial_button = 0, special_button = 0;
  InstanceId about = 0, aerial = 0, special = 0, chara = 0;
};

// The panel group alone under the root, its frame-1 script run.
PanelGame panel_game() {
  PanelGame p{test::game_state(test::section_game_movie().movie)};
  // The group's frame-1 script has not run yet, so its children and its panel_groups entry appear
  // only after the run_pending_scripts call below.
  p.group = test::place(p.game, p.game.display_list.root, 1, 269, "panel_mc");
  run_pending_scripts(p.game);
  p.about_button = child_of(p.game, p.group, "aboutbtn_mc");
  p.aerial_button = child_of(p.game, p.group, "aerialbtn_mc");
  p.special_button = child_of(p.game, p.group, "specialbtn_mc");
  p.about = child_of(p.game, p.group, "about_mc");
  p.aerial = child_of(p.game, p.group, "aerial_mc");
  p.special = child_of(p.game, p.group, "special_mc");
  p.chara = child_of(p.game, p.group, "chara_mc");
  return p;
}

// The horizontal translation of an instance's matrix, the only coordinate the slide moves.
double x_of(const GameState& game, InstanceId id) {
  return test::slot(game, id).matrix.tx;
}

TEST(InfoPanels, SetUpShowsAboutAndHidesTheOthers) {
  PanelGame p = panel_game();
  // Set-up stops the group clip on its first frame.
  EXPECT_FALSE(test::slot(p.game, p.group).playing);
  const PanelGroup& group = p.game.title.panel_groups.at(p.group);
  EXPECT_EQ(group.selected, p.about_button);
  EXPECT_FALSE(group.hiding);
  EXPECT_FALSE(group.showing);
  // The map holds four button-to-panel pairs, while panel_game looks up only three of the buttons
  // by name.
  EXPECT_EQ(group.buttons.size(), 4u);
  EXPECT_DOUBLE_EQ(panel_value(p.game, p.group, p.about), 0);
  EXPECT_TRUE(test::slot(p.game, p.about).visible);
  EXPECT_DOUBLE_EQ(x_of(p.game, p.about), -350);
  // The selected button sits on frame 2 and the others on frame 1. The rollover test below shows
  // the two swapping.
  EXPECT_EQ(test::slot(p.game, p.about_button).current_frame, 2);
  for (const InstanceId panel : {p.aerial, p.special, p.chara}) {
    // A value of -5 is the start of the slide-in: the panel is hidden and stopped until it is
    // chosen.
    EXPECT_DOUBLE_EQ(panel_value(p.game, p.group, panel), -5);
    EXPECT_FALSE(test::slot(p.game, panel).visible);
    EXPECT_FALSE(test::slot(p.game, panel).playing);
  }
  EXPECT_EQ(test::slot(p.game, p.aerial_button).current_frame, 1);
  for (const auto& [button, panel] : group.buttons) {
    // Every button in the map gets the arrow cursor and a rollover slot.
    EXPECT_TRUE(p.game.clip_runtime.arrow_cursor.contains(button));
    EXPECT_TRUE(p.game.clip_runtime.mouse_slots.at(button).rollover.has_value());
  }
}

TEST(InfoPanels, RolloverSlidesTheOldPanelOutAndTheNewOneIn) {
  PanelGame p = panel_game();
  // The button frames swap at once, before any tick runs.
  invoke_mouse_slot(p.game, p.aerial_button, MouseSlot::Rollover);
  EXPECT_EQ(test::slot(p.game, p.aerial_button).current_frame, 2);
  EXPECT_EQ(test::slot(p.game, p.about_button).current_frame, 1);
  // Out to the right, fading to white, five ticks.
  for (int v = 1; v <= 5; ++v) {
    run_ticks(p.game, 1);
    EXPECT_DOUBLE_EQ(panel_value(p.game, p.group, p.about), v);
    EXPECT_EQ(test::slot(p.game, p.about).visible, v < 5) << v;
    if (v < 5) {
      // The slide moves 2 units per value step, so v = 3 gives -344. At 5 the panel is hidden and
      // its x is left alone.
      EXPECT_DOUBLE_EQ(x_of(p.game, p.about), -350 + 2 * v) << v;
    }
    EXPECT_FALSE(test::slot(p.game, p.aerial).visible) << "waits while about hides";
  }
  // In from the left.
  std::vector<double> xs;
  // The incoming panel counts up from -5, so its first tick gives -4 and x = -350 + 2 × -4 = -358.
  for (int k = 0; k < 5; ++k) {
    run_ticks(p.game, 1);
    xs.push_back(x_of(p.game, p.aerial));
    EXPECT_TRUE(test::slot(p.game, p.aerial).visible);
  }
  EXPECT_EQ(xs, (std::vector<double>{-358, -356, -354, -352, -350}));
  EXPECT_FALSE(test::slot(p.game, p.about).visible);
  EXPECT_FALSE(test::slot(p.game, p.aerial).playing);
  // The panel is still stopped on the tick it arrives at 0 and starts playing one tick later.
  run_ticks(p.game, 1);
  EXPECT_TRUE(test::slot(p.game, p.aerial).playing) << "played once in place";
  const PanelGroup& group = p.game.title.panel_groups.at(p.group);
  EXPECT_FALSE(group.hiding);
  EXPECT_FALSE(group.showing);
  // Both panels' enter-frame handlers are removed once the swap ends.
  EXPECT_FALSE(p.game.clip_runtime.enter_frame_handlers.contains(p.aerial));
  EXPECT_FALSE(p.game.clip_runtime.enter_frame_handlers.contains(p.about));

  // The selected button's rollover does nothing.
  invoke_mouse_slot(p.game, p.aerial_button, MouseSlot::Rollover);
  EXPECT_FALSE(p.game.clip_runtime.enter_frame_handlers.contains(p.aerial));
}

// A rollover made while a panel is hiding replaces only the incoming panel. The outgoing slide
// keeps running.
TEST(InfoPanels, ASecondRolloverWhileHidingOnlyRedirectsTheIncomingPanel) {
  PanelGame p = panel_game();
  invoke_mouse_slot(p.game, p.aerial_button, MouseSlot::Rollover);
  run_ticks(p.game, 2);
  invoke_mouse_slot(p.game, p.special_button, MouseSlot::Rollover);
  const PanelGroup& group = p.game.title.panel_groups.at(p.group);
  EXPECT_EQ(group.hiding, p.about);
  EXPECT_EQ(group.showing, p.special);
  EXPECT_EQ(group.selected, p.special_button);
  EXPECT_FALSE(p.game.clip_runtime.enter_frame_handlers.contains(p.aerial));
  // The button that lost its turn goes back to frame 1.
  EXPECT_EQ(test::slot(p.game, p.aerial_button).current_frame, 1);
  // After 2 + 3 = 5 ticks in all, about has finished hiding.
  run_ticks(p.game, 3);
  EXPECT_DOUBLE_EQ(panel_value(p.game, p.group, p.about), 5) << "about kept on sliding out";
  run_ticks(p.game, 7);
  EXPECT_DOUBLE_EQ(panel_value(p.game, p.group, p.special), 0);
  EXPECT_TRUE(test::slot(p.game, p.special).visible);
  EXPECT_FALSE(test::slot(p.game, p.aerial).visible);
  // aerial was never started, so it keeps its waiting value.
  EXPECT_DOUBLE_EQ(panel_value(p.game, p.group, p.aerial), -5);
}

// Each case starts from a fresh game. It sets x to 999 and visibility to the opposite of what is
// expected, and leaves the panel playing, so every field apply_panel_slide writes shows up in the
// checks.
TEST(InfoPanels, SlideTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;  // NaN: no value at all
    bool visible;
    float x;  // 999: not written
    float multiplier;
    float offset;
  };
  // For example, 2.5 gives x = -350 + 2 × 2.5 = -345 with colour multiplier 0.5 and offset 0.5,
  // and -2.5 mirrors it at -355. Plus or minus 5 hides the panel and leaves x unwritten. A missing
  // value makes it visible with the identity colour and leaves x alone.
  const Case cases[] = {{0, true, -350, 1, 0},          {2.5, true, -345, 0.5f, 0.5f},
                        {-2.5, true, -355, 0.5f, 0.5f}, {5, false, 999, 1, 0},
                        {-5, false, 999, 1, 0},         {nan, true, 999, 1, 0}};
  for (const Case& c : cases) {
    PanelGame p = panel_game();
    goto_frame(p.game.display_list, p.about, 1);
    Instance* panel = occupied_slot(p.game.display_list.slots, p.about);
    panel->matrix.tx = 999;
    panel->visible = !c.visible;
    panel->playing = true;
    if (std::isnan(c.value)) {
      p.game.title.panel_groups.at(p.group).values.erase(p.about);
    } else {
      p.game.title.panel_groups.at(p.group).values[p.about] = c.value;
    }
    apply_panel_slide(p.game, p.group, p.about);
    const Instance& slot = test::slot(p.game, p.about);
    EXPECT_EQ(slot.visible, c.visible) << c.value;
    EXPECT_FLOAT_EQ(slot.matrix.tx, c.x) << c.value;
    const ColorTransform& colour = slot.color_transform;
    EXPECT_FLOAT_EQ(colour.mult.r, c.multiplier) << c.value;
    EXPECT_FLOAT_EQ(colour.mult.g, c.multiplier) << c.value;
    EXPECT_FLOAT_EQ(colour.mult.b, c.multiplier) << c.value;
    EXPECT_FLOAT_EQ(colour.mult.a, 1) << c.value;
    EXPECT_FLOAT_EQ(colour.add.r, c.offset) << c.value;
    EXPECT_FLOAT_EQ(colour.add.b, c.offset) << c.value;
    EXPECT_FLOAT_EQ(colour.add.a, 0) << c.value;
    // Hidden cases must end on frame 1 and be stopped. Visible cases must carry the
    // script_transform flag.
    if (!c.visible) {
      EXPECT_EQ(slot.current_frame, 1) << c.value;
      EXPECT_FALSE(slot.playing) << c.value;
    } else {
      EXPECT_TRUE(slot.script_transform) << c.value;
    }
  }
}

TEST(InfoPanels, ValueIsNaNWithoutGroupOrPanel) {
  PanelGame p = panel_game();
  // A NaN comes back when the first id is not a panel group, or when the second id is not one of
  // that group's panels.
  EXPECT_TRUE(std::isnan(panel_value(p.game, p.about, p.about)));
  EXPECT_TRUE(std::isnan(panel_value(p.game, p.group, p.group)));
}

}  // namespace
}  // namespace velmora
