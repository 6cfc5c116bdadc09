/*
 * Tests the HUD menu clip. They cover how its first frame wires the again and pause slots and
 * folds the menu, how hovering opens and leaving folds the collapsible buttons, how the sound and
 * quality labels refresh, how release-away and auto-hide behave, and how find_menu_button and
 * activate_button_pair resolve and sync the button pairs. MenuFixture places menu_mc under the
 * root and runs the pending scripts, so every test starts after frame 1 has run. Its helpers look
 * buttons up by name and judge shown or folded by combining the slot's visibility with the
 * runtime's disabled set. hover() puts the pointer over a button's centre in root coordinates, and
 * variable() reads the texts scoped to the menu instance.
 */
#include "game/hud/menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/display_list.h"
#include "game/as2/clip_services.h"
#include "game/as2/sound_objects.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "support/game_fixture.h"
#include "support/game_movie.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

// Offset of the menu under the root; hover adds it to each button's local centre, so a centre of
// (10, 20) puts the pointer at (110, 220).
constexpr float MENU_X = 100;
constexpr float MENU_Y = 200;

// menu_mc alone under the root, its frame 1 run by the pump.
struct MenuFixture {
  // A fresh game state per fixture, so no test sees another's hover marks, slots or variables.
  GameState game = test::game_state(test::section_game_movie().movie);
  InstanceId menu = 0;

  MenuFixture() {
    // Depth 1 under the root at (MENU_X, MENU_Y); the script run that follows executes frame 1,
    // which every assertion below takes as already done.
    menu = test::place_named(game.display_list, game.display_list.root, 1, 465, "menu_mc", MENU_X,
                             MENU_Y);
    run_pending_scripts(game);
  }
  // A missing child records a failure naming the button and yields id 0, so the test goes on and
  // reports every missing name.
  InstanceId button(const std::string& name) const {
    const std::optional<InstanceId> id = find_child(game.display_list.slots, menu, name);
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }
  const Instance& slot(const std::string& name) const {
    return *occupied_slot(game.display_list.slots, button(name));
  }
  // Both checks read visibility and the disabled set together, so a button that is visible but
  // disabled, or hidden but enabled, fails both.
  bool shown_and_enabled(const std::string& name) const {
    return slot(name).visible && !game.clip_runtime.disabled.contains(button(name));
  }
  bool hidden_and_disabled(const std::string& name) const {
    return !slot(name).visible && game.clip_runtime.disabled.contains(button(name));
  }
  // The pointer over the centre of the named button.
  void hover(const std::string& name) {
    for (size_t i = 0; i < test::MENU_BUTTON_NAMES.size(); ++i) {
      if (name == test::MENU_BUTTON_NAMES[i]) {
        const Point centre = test::menu_button_centre(i);
        pointer_moved(game, MENU_X + centre.x, MENU_Y + centre.y);
        return;
      }
    }
    ADD_FAILURE() << name;
  }
  // (5, 5) in root coordinates is the point the tests use for being over no menu button.
  void hover_nothing() { pointer_moved(game, 5, 5); }
  std::string variable(const std::string& name) const {
    // Variables are keyed by the menu instance and the name; a missing one reads "(none)", so a
    // test can assert that a label was never written.
    const auto found = game.clip_runtime.variables.find(VariableKey{menu, name});
    return found == game.clip_runtime.variables.end() ? "(none)" : found->second;
  }
};

// The buttons the menu shows on hover and folds on leaving. The pair members here are againd_btn
// and paused_btn, while again_btn and pause_btn stay hidden and disabled after frame 1.
const std::vector<std::string> COLLAPSIBLE{"title_btn",  "meter_btn",   "againd_btn",
                                           "paused_btn", "quality_btn", "sound_btn"};

TEST(HudMenu, FrameOneWiresTheButtonsAndClosesTheMenu) {
  MenuFixture f;
  // Frame 1 records the second member of each pair as the again and pause slot.
  EXPECT_EQ(f.game.again_slot, f.button("againd_btn"));
  EXPECT_EQ(f.game.pause_slot, f.button("paused_btn"));
  for (const char* name : {"againd_btn", "paused_btn"}) {
    EXPECT_TRUE(f.game.clip_runtime.arrow_cursor.contains(f.button(name))) << name;
  }
  EXPECT_TRUE(f.hidden_and_disabled("again_btn"));
  EXPECT_TRUE(f.hidden_and_disabled("pause_btn"));
  // The slots stand in for the pairs, so the menu folds them with the others.
  for (const std::string& name : COLLAPSIBLE) EXPECT_TRUE(f.hidden_and_disabled(name)) << name;
  EXPECT_TRUE(f.shown_and_enabled("menu_btn"));
  EXPECT_FALSE(f.game.hud.menu_shown);
  EXPECT_FALSE(f.game.hud.menu_any_hovered);
  EXPECT_TRUE(f.game.hud.menu_auto_hide);
  // Every menu button gets rollover, rollout and release-away slots, since each is checked by
  // name.
  for (const char* name : test::MENU_BUTTON_NAMES) {
    const auto slots = f.game.clip_runtime.mouse_slots.find(f.button(name));
    ASSERT_NE(slots, f.game.clip_runtime.mouse_slots.end()) << name;
    EXPECT_TRUE(slots->second.rollover && slots->second.rollout && slots->second.release_away)
        << name;
  }
  // Buttons are targets of their own; the slots make no sprite a target.
  EXPECT_FALSE(f.game.clip_runtime.mouse_enabled.contains(f.button("menu_btn")));
  // Frame 1 leaves the menu timeline stopped.
  EXPECT_FALSE(occupied_slot(f.game.display_list.slots, f.menu)->playing);
}

// Clearing again_slot first shows that a later frame does not wire it again: the "pause" label
// lands on frame 3, which only stops the clip.
TEST(HudMenu, LaterFramesOnlyStopTheMenu) {
  MenuFixture f;
  f.game.again_slot.reset();
  goto_label_and_play(f.game, f.menu, "pause");
  run_pending_scripts(f.game);
  EXPECT_FALSE(occupied_slot(f.game.display_list.slots, f.menu)->playing);
  EXPECT_EQ(occupied_slot(f.game.display_list.slots, f.menu)->current_frame, 3);
  EXPECT_FALSE(f.game.again_slot);
}

// Rollover on menu_btn sets both menu_shown and menu_any_hovered and reveals every collapsible
// button; moving to an empty point clears both flags and folds them again.
TEST(HudMenu, HoveringOpensAndLeavingClosesTheMenu) {
  MenuFixture f;
  f.hover("menu_btn");
  EXPECT_TRUE(f.game.hud.menu_shown);
  EXPECT_TRUE(f.game.hud.menu_any_hovered);
  for (const std::string& name : COLLAPSIBLE) EXPECT_TRUE(f.shown_and_enabled(name)) << name;
  // The menu button refreshes no label.
  EXPECT_EQ(f.variable("stxt"), "(none)");
  EXPECT_EQ(f.variable("qtxt"), "(none)");

  f.hover_nothing();
  EXPECT_FALSE(f.game.hud.menu_shown);
  EXPECT_FALSE(f.game.hud.menu_any_hovered);
  for (const std::string& name : COLLAPSIBLE) EXPECT_TRUE(f.hidden_and_disabled(name)) << name;
}

// Re-running frame 1 while menu_btn is still marked hovered clears menu_hover entirely, so the
// fold is not held open by the stale mark.
TEST(HudMenu, FrameOneForgetsTheHoverMarksAndFoldsTheMenu) {
  MenuFixture f;
  f.hover("menu_btn");
  ASSERT_TRUE(f.game.hud.menu_shown);
  // Entered again with the menu button still marked as hovered: the marks are dropped, so the
  // menu folds as on a first entry.
  run_menu_frame(f.game, f.menu, 1);
  EXPECT_TRUE(f.game.hud.menu_hover.empty());
  EXPECT_FALSE(f.game.hud.menu_any_hovered);
  EXPECT_FALSE(f.game.hud.menu_shown);
  for (const std::string& name : COLLAPSIBLE) EXPECT_TRUE(f.hidden_and_disabled(name)) << name;
}

// Reaching sound_btn from menu_btn first runs menu_btn's rollout, which folds the menu, and then
// sound_btn's rollover, which opens it and writes stxt.
TEST(HudMenu, TheSoundButtonRefreshesItsLabelOnRollover) {
  MenuFixture f;
  f.hover("menu_btn");
  f.hover("sound_btn");
  // Leaving the menu button folded the menu; arriving on the sound button opened it again.
  EXPECT_TRUE(f.game.hud.menu_shown);
  EXPECT_TRUE(f.shown_and_enabled("sound_btn"));
  EXPECT_EQ(f.variable("stxt"), "ON > OFF");

  // The global volume set to 0 flips the sound label. The detour over quality_btn gives sound_btn
  // a fresh rollover and also writes qtxt from the current quality.
  set_sound_volume(f.game, SoundTarget{SoundTarget::Global{}}, 0);
  f.hover("quality_btn");
  f.hover("sound_btn");
  EXPECT_EQ(f.variable("stxt"), "OFF > ON");
  EXPECT_EQ(f.variable("qtxt"), "MEDIUM > LOW");
  // The pump shows the labels in the menu's bound texts.
  std::vector<std::string> texts;
  // Edit texts are collected in child order, so the expected vector also fixes that the sound text
  // comes before the quality text.
  for (const InstanceId child : child_indices(f.game.display_list.slots, f.menu)) {
    if (const auto* text =
            std::get_if<EditTextInstance>(&occupied_slot(f.game.display_list.slots, child)->kind)) {
      texts.push_back(text->current_text);
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"OFF > ON", "MEDIUM > LOW"}));
}

TEST(HudMenu, AReleaseAwayClosesTheMenuWithAutoHide) {
  MenuFixture f;
  f.hover("menu_btn");
  // With the press held on menu_btn, moving away is a drag: the menu stays shown until the release
  // away runs the release-away slot, which folds it while auto-hide is on.
  pointer_pressed(f.game);
  // A drag shows the button's state and runs no slot.
  f.hover_nothing();
  EXPECT_TRUE(f.game.hud.menu_shown);
  pointer_released(f.game);
  EXPECT_FALSE(f.game.hud.menu_shown);
  EXPECT_TRUE(f.hidden_and_disabled("title_btn"));

  // Without auto-hide leaving changes the hover marks only.
  f.hover("menu_btn");
  // With auto-hide off, the rollout only clears the hover marks, so the collapsible buttons stay
  // shown.
  f.game.hud.menu_auto_hide = false;
  f.hover_nothing();
  EXPECT_TRUE(f.game.hud.menu_shown);
  EXPECT_FALSE(f.game.hud.menu_any_hovered);
  EXPECT_TRUE(f.shown_and_enabled("title_btn"));
}

// Clicking menu_btn toggles the menu: the first click folds what the hover opened. The second
// click reopens it, and menu_any_hovered is true again because the pointer never left the button.
TEST(HudMenu, TheMenuButtonFoldsTheMenuItsHoverOpened) {
  MenuFixture f;
  f.hover("menu_btn");
  ASSERT_TRUE(f.game.hud.menu_shown);
  pointer_pressed(f.game);
  pointer_released(f.game);
  EXPECT_FALSE(f.game.hud.menu_shown);
  for (const std::string& name : COLLAPSIBLE) EXPECT_TRUE(f.hidden_and_disabled(name)) << name;
  pointer_pressed(f.game);
  pointer_released(f.game);
  EXPECT_TRUE(f.game.hud.menu_shown);
  EXPECT_TRUE(f.game.hud.menu_any_hovered);
  for (const std::string& name : COLLAPSIBLE) EXPECT_TRUE(f.shown_and_enabled(name)) << name;
}

TEST(HudMenu, FindMenuButtonResolvesThePairsThroughTheirSlots) {
  MenuFixture f;
  // "pauser" and "againr" resolve through pause_slot and again_slot rather than by child name;
  // other names must match a child exactly, so "title" finds nothing.
  EXPECT_EQ(find_menu_button(f.game, f.menu, "pauser"), f.button("paused_btn"));
  EXPECT_EQ(find_menu_button(f.game, f.menu, "againr"), f.button("againd_btn"));
  EXPECT_EQ(find_menu_button(f.game, f.menu, "title_btn"), f.button("title_btn"));
  EXPECT_FALSE(find_menu_button(f.game, f.menu, "title"));
  // Without a pause slot, "pauser" no longer resolves.
  f.game.pause_slot.reset();
  EXPECT_FALSE(find_menu_button(f.game, f.menu, "pauser"));
  // A hovered button outside the hover set keeps nothing open.
  f.game.hud.menu_hover[f.button("pause_btn")] = true;
  EXPECT_FALSE(any_menu_button_hovered(f.game, f.menu));
  f.game.hud.menu_hover[f.button("againd_btn")] = true;
  EXPECT_TRUE(any_menu_button_hovered(f.game, f.menu));
}

TEST(HudMenu, QualityLabel) {
  MenuFixture f;
  const std::vector<std::pair<Quality, std::string>> cases{
      {Quality::High, "HIGH > MEDIUM"},
      {Quality::Medium, "MEDIUM > LOW"},
      {Quality::Low, "LOW > HIGH"},
      {static_cast<Quality>(7), "> HIGH"},
  };
  for (const auto& [quality, label] : cases) {
    f.game.quality = quality;
    refresh_quality_label(f.game, f.menu);
    EXPECT_EQ(f.variable("qtxt"), label);
  }
}

TEST(HudMenu, SoundLabel) {
  MenuFixture f;
  const std::vector<std::pair<std::optional<double>, std::string>> cases{
      {std::nullopt, "ON > OFF"}, {0, "OFF > ON"}, {50, "ON > OFF"}, {100, "ON > OFF"}};
  for (const auto& [volume, label] : cases) {
    // Erasing the global volume before each case makes the nullopt case truly unset rather than
    // left over from the previous case.
    f.game.sound.volumes.erase(SoundTarget{SoundTarget::Global{}});
    if (volume) set_sound_volume(f.game, SoundTarget{SoundTarget::Global{}}, *volume);
    refresh_sound_label(f.game, f.menu);
    EXPECT_EQ(f.variable("stxt"), label);
  }
}

// The primary, pause_btn, takes the alternate's visibility and enabledness: a hidden alternate
// gives a hidden but enabled primary, and a disabled one gives a visible but disabled primary. A
// removed alternate leaves the primary hidden and enabled. A removed primary makes the call return
// nothing and keeps its hover mark. Whenever the alternate remains, it ends hidden and disabled.
TEST(HudMenu, ActivateButtonPair) {
  struct Case {
    std::string name;
    bool alternate_gone = false;
    bool alternate_visible = true;
    bool alternate_disabled = false;
    bool primary_gone = false;
    bool visible = true;
    bool enabled = true;
  };
  const std::vector<Case> cases{
      {"shown and enabled", false, true, false, false, true, true},
      {"hidden alternate", false, false, false, false, false, true},
      {"disabled alternate", false, true, true, false, true, false},
      {"alternate gone", true, true, false, false, false, true},
      {"primary gone", false, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case, so each case's changes to visibility, disabled set and removals
    // start from the frame-1 state.
    MenuFixture f;
    const InstanceId primary = f.button("pause_btn");
    const InstanceId alternate = f.button("paused_btn");
    occupied_slot(f.game.display_list.slots, alternate)->visible = c.alternate_visible;
    if (c.alternate_disabled) {
      f.game.clip_runtime.disabled.insert(alternate);
    } else {
      f.game.clip_runtime.disabled.erase(alternate);
    }
    // The mark is set so the test can see the call clear it, or keep it when the primary is gone.
    f.game.hud.menu_hover[primary] = true;
    // Removal comes after the visibility and disabled changes, so a removed member's earlier state
    // plays no part.
    if (c.alternate_gone) remove_instance(f.game.display_list, alternate);
    if (c.primary_gone) remove_instance(f.game.display_list, primary);

    const std::optional<InstanceId> result =
        activate_button_pair(f.game, f.menu, "pause_btn", "paused_btn");
    if (c.primary_gone) {
      EXPECT_FALSE(result);
      EXPECT_TRUE(f.game.hud.menu_hover.at(primary));
    } else {
      EXPECT_EQ(result, primary);
      EXPECT_FALSE(f.game.hud.menu_hover.at(primary));
      EXPECT_EQ(occupied_slot(f.game.display_list.slots, primary)->visible, c.visible);
      EXPECT_EQ(!f.game.clip_runtime.disabled.contains(primary), c.enabled);
    }
    if (!c.alternate_gone) {
      EXPECT_FALSE(occupied_slot(f.game.display_list.slots, alternate)->visible);
      EXPECT_TRUE(f.game.clip_runtime.disabled.contains(alternate));
    }
  }
}

}  // namespace
}  // namespace velmora
