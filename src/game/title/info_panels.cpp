/*
 * Runs the how-to window's info panels. run_panel_group registers each button and panel pair in
 * the group's PanelGroup and gives every button a rollover. A rollover stops the selected panel
 * and gives it a hide handler, while the new panel gets a show handler. Both handlers step a
 * per-panel slide value kept in PanelGroup::values, and apply_panel_slide turns that value into
 * position, colour and visibility. The show handler waits while a panel is marked hiding, and the
 * hide handler, when it ends, gives the incoming panel the opposite end value, so the two slides
 * run one after the other.
 */
#include "game/title/info_panels.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "display/timeline.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"
#include "game/title/clip_reads.h"

namespace velmora {
namespace {

using title_clips::set_visible;

// A slide value of plus or minus GONE means the panel is off and hidden; values move one whole
// step a tick, so a full slide takes five ticks.
constexpr double GONE = 5;
// The x of a panel in place; apply_panel_slide adds 2 px per step to it.
constexpr double PANEL_HOME_X = -350;

struct PanelPair {
  const char* button;
  const char* panel;
};
// run_panel_group registers only pairs whose button and panel both exist as children of the group.
constexpr std::array<PanelPair, 4> PANEL_PAIRS{{{"aboutbtn_mc", "about_mc"},
                                                {"aerialbtn_mc", "aerial_mc"},
                                                {"specialbtn_mc", "special_mc"},
                                                {"charabtn_mc", "chara_mc"}}};

// Null when the group has no PanelGroup entry.
PanelGroup* group_of(GameState& game, InstanceId group) {
  const auto found = game.title.panel_groups.find(group);
  return found == game.title.panel_groups.end() ? nullptr : &found->second;
}

void show_frame_halted(GameState& game, InstanceId id, uint16_t frame) {
  goto_frame(game.display_list, id, frame);
  halt_instance(game, id);
}

// Writes nothing when the group has no entry, so values exist only for registered groups.
void set_value(GameState& game, InstanceId group, InstanceId panel, double value) {
  if (PanelGroup* g = group_of(game, group)) g->values[panel] = value;
}

// Slides the panel out one step a tick; once gone, the incoming panel starts from the other
// side.
bool panel_hide_tick(GameState& game, InstanceId panel, InstanceId group) {
  // The value keeps moving in its own direction: 0 to 4 count up towards +5, and -1 to -4 count
  // down towards -5. A panel at 0 goes 1, 2, 3, 4, 5 over five ticks.
  const double v = panel_value(game, group, panel);
  if (v >= 0 && v < GONE) {
    set_value(game, group, panel, v + 1);
    apply_panel_slide(game, group, panel);
    return false;
  }
  if (v < 0 && v > -GONE) {
    set_value(game, group, panel, v - 1);
    apply_panel_slide(game, group, panel);
    return false;
  }
  // Reached at +-5, or when the value is NaN because every comparison fails. The incoming panel
  // then gets -v, so a panel gone at +5 leaves the new one starting at -5, on the other side.
  if (PanelGroup* g = group_of(game, group)) {
    g->hiding.reset();
    if (g->showing) g->values[*g->showing] = -v;
  }
  apply_panel_slide(game, group, panel);
  return true;
}

// Waits while a panel slides out, then slides in one step a tick and plays once in place.
bool panel_show_tick(GameState& game, InstanceId panel, InstanceId group) {
  const PanelGroup* g = group_of(game, group);
  // Nothing moves until the hiding panel has finished, so the two slides never overlap.
  if (g != nullptr && g->hiding) return false;
  const double v = panel_value(game, group, panel);
  // Steps towards 0 from either side, for example -5, -4 and on to 0 in five ticks. NaN fails both
  // tests and ends the show at once.
  if (v > 0 || v < 0) {
    set_value(game, group, panel, v > 0 ? v - 1 : v + 1);
    apply_panel_slide(game, group, panel);
    return false;
  }
  // At 0 the panel stops counting as sliding in, and its timeline plays now that it is in place.
  if (PanelGroup* live = group_of(game, group)) live->showing.reset();
  play_instance(game, panel);
  apply_panel_slide(game, group, panel);
  return true;
}

InstanceClosure hide_closure(InstanceId group) {
  return [group](GameState& g, InstanceId id) { return panel_hide_tick(g, id, group); };
}

InstanceClosure show_closure(InstanceId group) {
  return [group](GameState& g, InstanceId id) { return panel_show_tick(g, id, group); };
}

void panel_button_rollover(GameState& game, InstanceId button, InstanceId group) {
  PanelGroup* g = group_of(game, group);
  // Rolling over the button that is already selected does nothing.
  if (g == nullptr || g->selected == button) return;
  show_frame_halted(game, button, 2);
  auto& handlers = game.clip_runtime.enter_frame_handlers;
  // The group is looked up again after each frame jump instead of reusing the earlier pointer, and
  // the rollover stops if the group is gone.
  g = group_of(game, group);
  if (g == nullptr) return;
  if (const std::optional<InstanceId> old = g->selected) {
    if (const auto outgoing = g->buttons.find(*old); outgoing != g->buttons.end()) {
      const InstanceId panel = outgoing->second;
      // A panel still sliding in loses its show handler and halts at its current value.
      if (g->showing) handlers.erase(*g->showing);
      // Only one panel slides out at a time. When one is already hiding, the outgoing panel gets
      // no hide handler.
      if (!g->hiding) {
        stop_instance(game, panel);
        g->hiding = panel;
        handlers.insert_or_assign(panel, hide_closure(group));
      }
    }
    show_frame_halted(game, *old, 1);
    g = group_of(game, group);
    if (g == nullptr) return;
  }
  g->selected = button;
  if (const auto incoming = g->buttons.find(button); incoming != g->buttons.end()) {
    const InstanceId panel = incoming->second;
    g->showing = panel;
    // Rolling back onto the panel that is sliding out turns it round. It stops counting as hiding,
    // and its show handler, which replaces the hide handler under the same key, starts at once
    // from its current value.
    if (g->hiding == panel) g->hiding.reset();
    handlers.insert_or_assign(panel, show_closure(group));
  }
}

}  // namespace

double panel_value(const GameState& game, InstanceId group, InstanceId panel) {
  const auto g = game.title.panel_groups.find(group);
  if (g == game.title.panel_groups.end()) return std::numeric_limits<double>::quiet_NaN();
  const auto value = g->second.values.find(panel);
  if (value == g->second.values.end()) return std::numeric_limits<double>::quiet_NaN();
  return value->second;
}

void apply_panel_slide(GameState& game, InstanceId group, InstanceId panel) {
  const double v = panel_value(game, group, panel);
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // The exact comparison works because values only move in whole steps from 0 or +-5.
  if (v == GONE || v == -GONE) {
    set_visible(slots, panel, false);
    show_frame_halted(game, panel, 1);
    return;
  }
  // A missing value (NaN) shows the panel where it is: the position is not written and the
  // colour terms, not finite, are ignored.
  set_visible(slots, panel, true);
  // x is 2v - 350, so v = 3 gives -344.
  set_x(slots, panel, v * 10 / GONE + PANEL_HOME_X);
  const double fade = std::fabs(v);
  // For v = 3 the multiplier is (1 - 3/5) * 100 = 40 % and the offset is 3 * 255 / 5 = 153 on
  // every colour channel, which washes the panel towards white. Alpha stays at 100 % with no
  // offset.
  const double multiplier = (1 - fade / GONE) * 100;
  const double offset = fade * 255 / GONE;
  set_color_transform(
      slots, panel,
      AsColorTransform{multiplier, offset, multiplier, offset, multiplier, offset, 100, 0});
}

void run_panel_group(GameState& game, InstanceId group, uint16_t /*frame*/) {
  stop_instance(game, group);
  // Any slide in progress is forgotten, and the about button becomes the selection again.
  PanelGroup& entry = game.title.panel_groups[group];
  entry.hiding.reset();
  entry.showing.reset();
  entry.selected = find_child(game.display_list.slots, group, "aboutbtn_mc");
  const std::optional<InstanceId> selected = entry.selected;
  for (const PanelPair& pair : PANEL_PAIRS) {
    const auto button = find_child(game.display_list.slots, group, pair.button);
    const auto panel = find_child(game.display_list.slots, group, pair.panel);
    // Pairs that lack either clip are skipped and get no rollover.
    if (!button || !panel) continue;
    game.clip_runtime.arrow_cursor.insert(*button);
    game.title.panel_groups[group].buttons[*button] = *panel;
    // If the group has no aboutbtn_mc, no button matches the empty selection and every panel
    // starts hidden.
    if (button == selected) {
      set_value(game, group, *panel, 0);
      show_frame_halted(game, *button, 2);
      apply_panel_slide(game, group, *panel);
    } else {
      // The other panels start hidden at -5 with their button on frame 1. They are stopped so that
      // only their show handler plays them.
      set_value(game, group, *panel, -GONE);
      set_visible(game.display_list.slots, *panel, false);
      show_frame_halted(game, *button, 1);
      apply_panel_slide(game, group, *panel);
      stop_instance(game, *panel);
    }
    mouse_slots_of(game, *button).rollover = [group](GameState& g, InstanceId id) {
      panel_button_rollover(g, id, group);
      return false;
    };
  }
}

}  // namespace velmora
