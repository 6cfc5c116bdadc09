/*
 * Drives the title screen's sound and quality indicators. On frame 1, run_sound_indicator and
 * run_quality_indicator hide the signs, show the one for the current state, record it and install
 * a watch as the indicator's enter-frame handler. Each tick the watch compares the recorded state
 * with the game's; on a change it plays the "change" run, shatters the old sign and shows the new
 * one. Shattering places a copy of the sign at the next depth, hides the sign itself and gives
 * each sprite child of the copy its own enter-frame handler, which animates the piece until one
 * reaches y 200 and removes the copy.
 */
#include "game/title/indicators.h"

#include <cmath>
#include <string>
#include <vector>

#include "display/timeline.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/game_state.h"
#include "game/title/clip_reads.h"

namespace velmora {
namespace {

using title_clips::set_visible;
using title_clips::sprite_children;

// next_shatter_depth cycles the depth through 1 to 99 and then 0.
constexpr int32_t SHATTER_DEPTHS = 100;
constexpr double SHATTER_FLOOR = 200;

// The sound counts as on unless the global volume is exactly 0.
bool sound_on(const GameState& game) {
  const auto global = game.sound.volumes.find(SoundTarget{SoundTarget::Global{}});
  return global == game.sound.volumes.end() || global->second != 0;
}

// Shows the change run; neither the global pause nor a stop mark is asked.
void play_change(GameState& game, InstanceId indicator) {
  goto_label_and_halt(game, indicator, "change");
  if (Instance* slot = occupied_slot(game.display_list.slots, indicator)) {
    if (std::holds_alternative<SpriteInstance>(slot->kind)) slot->playing = true;
  }
}

struct ShatterPiece {
  double ticks = 0;
  double home_x = 0;
  double home_y = 0;
  double spin = 0;
  double scale = 100;
};

// The piece flies out in proportion to its offset from the copy's origin and falls faster and
// faster; the first to reach y 200 takes the whole copy away.
bool shatter_piece_tick(GameState& game, InstanceId piece, ShatterPiece& p) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // n counts ticks from 1. With home_y 0, y is n²/3, which first reaches 200 at n 25 (625 / 3 ≈
  // 208).
  const double n = p.ticks + 1;
  p.ticks = n;
  set_x(slots, piece, p.home_x * (1 + n / 30));
  set_y(slots, piece, p.home_y + n * n / 3);
  set_rotation(slots, piece, p.spin * n);
  set_xscale(slots, piece, (n / 30 + 1) * p.scale);
  // The y scale copies the new x scale, so the piece grows evenly.
  set_yscale(slots, piece, scale_rotation_of(slots, piece).xscale);
  // A piece whose copy another piece removed earlier in this tick reads 0 and stays.
  if (y_of(slots, piece) < SHATTER_FLOOR) return false;
  // The piece is put back as it started before its copy is removed.
  set_xscale(slots, piece, 100);
  set_yscale(slots, piece, 100);
  set_rotation(slots, piece, 0);
  set_x(slots, piece, p.home_x);
  set_y(slots, piece, p.home_y);
  if (const std::optional<InstanceId> copy = occupied_slot(slots, piece)->parent) {
    remove_instance(game.display_list, *copy);
  }
  return true;
}

int32_t next_shatter_depth(GameState& game, InstanceId indicator, bool is_quality) {
  int32_t* depth = nullptr;
  if (is_quality) {
    const auto entry = game.title.quality_indicators.find(indicator);
    if (entry != game.title.quality_indicators.end()) depth = &entry->second.shatter_depth;
  } else {
    const auto entry = game.title.sound_indicators.find(indicator);
    if (entry != game.title.sound_indicators.end()) depth = &entry->second.shatter_depth;
  }
  // An indicator without a record always gets depth 1 and no counter moves.
  if (depth == nullptr) return 1;
  *depth = (*depth + 1) % SHATTER_DEPTHS;
  return *depth;
}

// A copy of the clip at the depth, with the clip's transform; nothing when the clip is gone,
// has no parent or is the root.
std::optional<InstanceId> copy_clip(GameState& game, InstanceId clip, int32_t depth,
                                    const std::string& name) {
  const Instance* original = occupied_slot(game.display_list.slots, clip);
  // Nothing is placed for a clip without a parent or without a character id.
  if (original == nullptr || !original->parent || !original->character_id) return std::nullopt;
  const InstanceId parent = *original->parent;
  const uint16_t character_id = *original->character_id;
  const InstanceId copy = place_at_depth(game.display_list, parent, depth, character_id, name);
  // Both looked up again: placing grew the slab.
  const Instance* source = occupied_slot(game.display_list.slots, clip);
  Instance* target = occupied_slot(game.display_list.slots, copy);
  if (target == nullptr) return std::nullopt;
  // With the source gone the copy keeps the transform it was placed with.
  if (source != nullptr) {
    target->matrix = source->matrix;
    target->color_transform = source->color_transform;
    target->cached_scale_rotation = source->cached_scale_rotation;
  }
  target->script_transform = true;
  return copy;
}

// Returns false in every case; a missing record or an unchanged state does nothing.
bool sound_indicator_watch(GameState& game, InstanceId indicator) {
  const auto entry = game.title.sound_indicators.find(indicator);
  const bool on = sound_on(game);
  if (entry == game.title.sound_indicators.end() || entry->second.shown == on) return false;
  entry->second.shown = on;
  play_change(game, indicator);
  // Turning on shatters off_mc and shows on_mc; turning off does the reverse.
  if (const auto old_sign = child_named(game, indicator, on ? "off_mc" : "on_mc")) {
    shatter_clip(game, indicator, *old_sign, false);
  }
  if (const auto new_sign = child_named(game, indicator, on ? "on_mc" : "off_mc")) {
    set_visible(game.display_list.slots, *new_sign, true);
  }
  return false;
}

// Waits while the quality button is disabled (intro, how-to window, start), so a change shows
// once the button is enabled again.
bool quality_indicator_watch(GameState& game, InstanceId indicator) {
  const auto found = game.title.quality_indicators.find(indicator);
  if (found == game.title.quality_indicators.end()) return false;
  const QualityIndicator& entry = found->second;
  // Without a recorded button the indicator never reacts.
  if (!entry.button || game.clip_runtime.disabled.contains(*entry.button) ||
      entry.shown == game.quality) {
    return false;
  }
  // The old sign is copied before the calls below change the display list.
  const std::optional<InstanceId> old_sign = entry.indicator;
  play_change(game, indicator);
  if (old_sign) shatter_clip(game, indicator, *old_sign, true);
  const std::optional<InstanceId> new_sign = quality_indicator_child(game, indicator, game.quality);
  if (new_sign) set_visible(game.display_list.slots, *new_sign, true);
  // entry is const, so a mutable reference is taken afresh.
  QualityIndicator& updated = game.title.quality_indicators[indicator];
  updated.indicator = new_sign;
  updated.shown = game.quality;
  return false;
}

}  // namespace

std::optional<InstanceId> quality_indicator_child(const GameState& game, InstanceId indicator,
                                                  Quality quality) {
  // Any value that is not Low or Medium falls through to h_mc.
  switch (quality) {
    case Quality::Low:
      return child_named(game, indicator, "l_mc");
    case Quality::Medium:
      return child_named(game, indicator, "m_mc");
    case Quality::High:
      break;
  }
  return child_named(game, indicator, "h_mc");
}

void shatter_clip(GameState& game, InstanceId indicator, InstanceId clip, bool is_quality) {
  const int32_t depth = next_shatter_depth(game, indicator, is_quality);
  // The copy is named after the floored clock, so two shatters in the same millisecond share a
  // name.
  const std::string name = number_to_string(std::floor(game.clock_ms));
  const std::optional<InstanceId> copy = copy_clip(game, clip, depth, name);
  set_visible(game.display_list.slots, clip, false);
  if (!copy) return;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // Pieces are the copy's sprite children, newest first.
  for (const InstanceId piece : sprite_children(slots, *copy)) {
    set_rotation(slots, piece, 0);
    ShatterPiece p;
    // Each piece gets its own spin, 20 times a random unit, applied per tick.
    p.spin = game.game_random.next_unit() * 20;
    p.home_x = x_of(slots, piece);
    p.home_y = y_of(slots, piece);
    set_x(slots, piece, p.home_x);
    set_y(slots, piece, p.home_y);
    // The start scale comes from the y scale and is reapplied as the x scale each tick.
    p.scale = scale_rotation_of(slots, piece).yscale;
    game.clip_runtime.enter_frame_handlers.insert_or_assign(
        piece, [p](GameState& g, InstanceId id) mutable { return shatter_piece_tick(g, id, p); });
  }
}

void run_sound_indicator(GameState& game, InstanceId indicator, uint16_t frame) {
  // Frame 3 only stops the clip; frame 1 stops it and sets the indicator up.
  if (frame == 3) stop_instance(game, indicator);
  if (frame != 1) return;
  stop_instance(game, indicator);
  const bool on = sound_on(game);
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  if (const auto sign = child_named(game, indicator, "on_mc")) set_visible(slots, *sign, on);
  if (const auto sign = child_named(game, indicator, "off_mc")) set_visible(slots, *sign, !on);
  game.title.sound_indicators[indicator] = SoundIndicator{0, on};
  // insert_or_assign replaces any earlier watch, so only one runs per indicator.
  game.clip_runtime.enter_frame_handlers.insert_or_assign(indicator, &sound_indicator_watch);
}

void run_quality_indicator(GameState& game, InstanceId indicator, uint16_t frame) {
  if (frame == 3) stop_instance(game, indicator);
  if (frame != 1) return;
  stop_instance(game, indicator);
  std::optional<InstanceId> button;
  if (const auto kept = game.title.quality_indicators.find(indicator);
      kept != game.title.quality_indicators.end()) {
    // The button is kept from an earlier record; without one, quality_indicator_watch never
    // reacts.
    button = kept->second.button;
  }
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  for (const char* name : {"h_mc", "m_mc", "l_mc"}) {
    if (const auto sign = child_named(game, indicator, name)) set_visible(slots, *sign, false);
  }
  const std::optional<InstanceId> sign = quality_indicator_child(game, indicator, game.quality);
  if (sign) set_visible(slots, *sign, true);
  // The record is replaced whole and the shatter depth count starts again from 0.
  game.title.quality_indicators[indicator] = QualityIndicator{sign, button, game.quality, 0};
  game.clip_runtime.enter_frame_handlers.insert_or_assign(indicator, &quality_indicator_watch);
}

}  // namespace velmora
