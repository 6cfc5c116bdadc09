/*
 * Wires the HUD menu's buttons so that hovering any of them opens the collapsible set, and leaving
 * them all closes it again. Each button's hover mark is kept in hud.menu_hover. Each rollover or
 * rollout recomputes menu_any_hovered from HOVER_BUTTONS, and menu_auto_hide decides whether a
 * rollout may close the menu. The pause and again buttons come in pairs, and the current member of
 * each pair is held in game.pause_slot and game.again_slot. find_menu_button resolves the names
 * "pauser" and "againr" to those members. Buttons are shown and enabled together, through
 * set_visible and the clip runtime's disabled set.
 */
#include "game/hud/menu.h"

#include <array>
#include <string>
#include <utility>

#include "game/as2/clip_services.h"
#include "game/game_state.h"

namespace velmora {
namespace {

using LabelRefresher = void (*)(GameState& game, InstanceId menu);

// The buttons frame 1 gives the hover closures.
constexpr std::array<std::string_view, 9> WIRED_BUTTONS{"menu_btn",   "pause_btn",   "paused_btn",
                                                        "title_btn",  "meter_btn",   "again_btn",
                                                        "againd_btn", "quality_btn", "sound_btn"};
// Hovering one of these keeps the menu open.
constexpr std::array<std::string_view, 7> HOVER_BUTTONS{
    "menu_btn", "meter_btn", "pauser", "title_btn", "againr", "quality_btn", "sound_btn"};
// The buttons that fold away.
constexpr std::array<std::string_view, 6> COLLAPSIBLE_BUTTONS{"pauser", "title_btn",   "meter_btn",
                                                              "againr", "quality_btn", "sound_btn"};

bool is_visible(const GameState& game, InstanceId id) {
  // An empty slot counts as hidden.
  const Instance* slot = occupied_slot(game.display_list.slots, id);
  return slot != nullptr && slot->visible;
}

void set_enabled(GameState& game, InstanceId id, bool enabled) {
  // A button is disabled by being a member of the clip runtime's disabled set.
  if (enabled) {
    game.clip_runtime.disabled.erase(id);
  } else {
    game.clip_runtime.disabled.insert(id);
  }
}

void close_unless_hovered(GameState& game, InstanceId menu) {
  game.hud.menu_any_hovered = any_menu_button_hovered(game, menu);
  // The menu closes only while auto-hide is on. set_up_menu keeps auto-hide off while it wires the
  // buttons.
  if (!game.hud.menu_any_hovered && game.hud.menu_auto_hide) {
    game.hud.menu_shown = false;
    show_menu_buttons(game, menu, false);
  }
}

InstanceClosure menu_button_rollover(LabelRefresher refresher, InstanceId menu) {
  // Each rollover marks its button as hovered. It refreshes the label before the buttons appear,
  // then opens the menu whether or not auto-hide is on.
  return InstanceClosure([refresher, menu](GameState& game, InstanceId button) {
    game.hud.menu_hover[button] = true;
    if (refresher != nullptr) refresher(game, menu);
    game.hud.menu_any_hovered = any_menu_button_hovered(game, menu);
    game.hud.menu_shown = true;
    show_menu_buttons(game, menu, true);
    return false;
  });
}

InstanceClosure menu_button_rollout(InstanceId menu) {
  // The same closure serves rollout and release-away, so releasing the mouse off a button counts
  // as leaving it.
  return InstanceClosure([menu](GameState& game, InstanceId button) {
    game.hud.menu_hover[button] = false;
    close_unless_hovered(game, menu);
    return false;
  });
}

LabelRefresher label_refresher_of(std::string_view name) {
  // Only the sound and quality buttons have labels to refresh. Every other button gets a null
  // refresher, which the rollover skips.
  if (name == "sound_btn") return refresh_sound_label;
  if (name == "quality_btn") return refresh_quality_label;
  return nullptr;
}

// The inactive look-alike stands in until the play screen activates the pair.
std::optional<InstanceId> show_inactive_member(GameState& game, InstanceId menu,
                                               std::string_view inactive, std::string_view active) {
  // The inactive member is stopped and given the arrow cursor. The active member is hidden and
  // disabled. The inactive member's id, or nullopt if it is absent, becomes the pair's current
  // member.
  const std::optional<InstanceId> slot = child_named(game, menu, inactive);
  if (slot) {
    stop_instance(game, *slot);
    game.clip_runtime.arrow_cursor.insert(*slot);
  }
  if (const std::optional<InstanceId> hidden = child_named(game, menu, active)) {
    set_visible(game, *hidden, false);
    set_enabled(game, *hidden, false);
  }
  return slot;
}

void set_up_menu(GameState& game, InstanceId menu) {
  // Hover marks, pair slots and the menu flags are all cleared before wiring, so a rerun of frame
  // 1 starts from nothing.
  game.hud.menu_hover = {};
  game.again_slot.reset();
  game.pause_slot.reset();
  game.hud.menu_any_hovered = false;
  game.hud.menu_shown = false;
  game.hud.menu_auto_hide = false;
  for (const std::string_view name : WIRED_BUTTONS) {
    const std::optional<InstanceId> button = child_named(game, menu, name);
    if (!button) continue;
    MouseSlots& slots = mouse_slots_of(game, *button);
    slots.rollover = menu_button_rollover(label_refresher_of(name), menu);
    slots.rollout = menu_button_rollout(menu);
    slots.release_away = menu_button_rollout(menu);
  }
  // Auto-hide turns on only now. Because menu_hover was just emptied, the final
  // close_unless_hovered hides the collapsible buttons.
  game.hud.menu_auto_hide = true;
  game.again_slot = show_inactive_member(game, menu, "againd_btn", "again_btn");
  game.pause_slot = show_inactive_member(game, menu, "paused_btn", "pause_btn");
  close_unless_hovered(game, menu);
}

}  // namespace

void run_menu_frame(GameState& game, InstanceId menu, uint16_t frame) {
  stop_instance(game, menu);
  if (frame == 1) set_up_menu(game, menu);
}

std::optional<InstanceId> find_menu_button(const GameState& game, InstanceId menu,
                                           std::string_view name) {
  // The pair names resolve to the stored current members. These are nullopt before setup, or when
  // that member was absent.
  if (name == "pauser") return game.pause_slot;
  if (name == "againr") return game.again_slot;
  return child_named(game, menu, name);
}

bool any_menu_button_hovered(const GameState& game, InstanceId menu) {
  const auto& hover = game.hud.menu_hover;
  // An empty map means no rollover has happened since setup.
  if (hover.empty()) return false;
  for (const std::string_view name : HOVER_BUTTONS) {
    const std::optional<InstanceId> button = find_menu_button(game, menu, name);
    if (!button) continue;
    const auto entry = hover.find(*button);
    // A marked button counts only when it is reached through HOVER_BUTTONS. For example, pause_btn
    // counts only while it is the current member of its pair.
    if (entry != hover.end() && entry->second) return true;
  }
  return false;
}

void show_menu_buttons(GameState& game, InstanceId menu, bool show) {
  // menu_btn is not in this list, so it stays visible while the rest fold away.
  for (const std::string_view name : COLLAPSIBLE_BUTTONS) {
    const std::optional<InstanceId> button = find_menu_button(game, menu, name);
    if (!button) continue;
    set_visible(game, *button, show);
    set_enabled(game, *button, show);
  }
}

void refresh_sound_label(GameState& game, InstanceId menu) {
  const auto global = game.sound.volumes.find(SoundTarget{SoundTarget::Global{}});
  // Sound counts as off only when a global volume entry exists and is exactly 0. With no entry,
  // sound reads as on.
  const bool off = global != game.sound.volumes.end() && global->second == 0;
  set_variable(game, menu, "stxt", off ? "OFF > ON" : "ON > OFF");
}

void refresh_quality_label(GameState& game, InstanceId menu) {
  // The initial "> HIGH" remains only for a quality value outside the three cases below.
  std::string label = "> HIGH";
  switch (game.quality) {
    case Quality::High:
      label = "HIGH > MEDIUM";
      break;
    case Quality::Medium:
      label = "MEDIUM > LOW";
      break;
    case Quality::Low:
      label = "LOW > HIGH";
      break;
  }
  set_variable(game, menu, "qtxt", std::move(label));
}

std::optional<InstanceId> activate_button_pair(GameState& game, InstanceId menu,
                                               std::string_view primary,
                                               std::string_view alternate) {
  const std::optional<InstanceId> first = child_named(game, menu, primary);
  const std::optional<InstanceId> second = child_named(game, menu, alternate);
  if (first) {
    // The primary starts unhovered.
    game.hud.menu_hover[*first] = false;
    set_visible(game, *first, second && is_visible(game, *second));
    // For example, if the alternate was visible but disabled, the primary becomes visible and
    // disabled. If the alternate is missing, the primary is hidden but enabled.
    set_enabled(game, *first, !(second && game.clip_runtime.disabled.contains(*second)));
  }
  if (second) {
    set_visible(game, *second, false);
    set_enabled(game, *second, false);
  }
  return first;
}

}  // namespace velmora
