/*
 * Runs the root timeline's frame scripts as a small state machine. Frame 1 starts the preloader
 * and frame 2 jumps to frame 7. Frames 7, 11 and 15 set up the loader pieces, the title and a
 * game, and each parks the root on a wait label: "wait1", "wait2" or "wait3", with "wait4" coming
 * from frame 3. enter_state stores that label and two selectors in game.flow. Selector frames 4,
 * 8, 12 and 16 then run the first selector and 6, 10, 14 and 18 the second, so whichever one the
 * root reaches decides where it goes next. The title and game setups both save the settings to
 * file before moving on.
 */
#include "game/flow/root_flow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "audio/mixer.h"
#include "base/geometry.h"
#include "display/bounds.h"
#include "display/timeline.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/as2/sound_objects.h"
#include "game/chara/flight_state.h"
#include "game/flow/settings_snapshot.h"
#include "game/game_state.h"
#include "game/save/settings.h"
#include "game/title/digit_clips.h"

namespace velmora {
namespace {

const std::string TITLE_LABEL = "title";
const std::string GAME_LABEL = "game";

// Stores the label and the selector pair before the jump, because the selector frames reached
// afterwards read them back from game.flow.
void enter_state(GameState& game, InstanceId root, std::string label, RootSelector first,
                 RootSelector second) {
  game.flow.root_label = std::move(label);
  game.flow.root_selectors = {first, second};
  const std::string wait = game.flow.root_label;
  goto_label_and_stop(game, root, wait);
}

// None does nothing. WaitLabel returns to the stored wait label, so a pair like wait4's
// (WaitLabel, WaitLabel) keeps sending the root back there.
void run_selector(GameState& game, InstanceId root, RootSelector selector) {
  switch (selector) {
    case RootSelector::None:
      break;
    case RootSelector::FirstFrame:
      goto_frame_and_stop(game, root, 1);
      break;
    case RootSelector::WaitLabel: {
      const std::string label = game.flow.root_label;
      goto_label_and_stop(game, root, label);
      break;
    }
    case RootSelector::Title:
      goto_label_and_stop(game, root, TITLE_LABEL);
      break;
    case RootSelector::Game:
      goto_label_and_stop(game, root, GAME_LABEL);
      break;
  }
}

// The mask moves up by its own height from where the loader bar last saw it, so the bar shows
// full. Before the bar has reported (NaN) the mask stays.
void fill_loader_bar(GameState& game, InstanceId load, InstanceId mask) {
  const auto found = game.flow.loader_marks.find(load);
  const double mark = found != game.flow.loader_marks.end()
                          ? found->second
                          : std::numeric_limits<double>::quiet_NaN();
  const Instance* slot = occupied_slot(game.display_list.slots, mask);
  if (slot == nullptr) return;
  const Rect bounds = instance_bounds(game.display_list, mask, slot->matrix);
  // An empty rect counts as zero height, which leaves the mask at the mark itself.
  const double height = is_empty_rect(bounds)
                            ? 0.0
                            : static_cast<double>(bounds.ymax) - static_cast<double>(bounds.ymin);
  // Example: a mark of 300 and a mask 120 high give y = 180. A missing mark is NaN, so y is not
  // finite and the mask stays where it is.
  const double y = mark - height;
  if (!std::isfinite(y)) return;
  Instance* writable = occupied_slot(game.display_list.slots, mask);
  writable->script_transform = true;
  // Truncates to twentieths of a pixel: y = 12.337 gives 246.74, truncated to 246, which becomes
  // 12.3.
  writable->matrix.ty = static_cast<float>(std::trunc(y * 20) / 20);
}

void start_preloader(GameState& game, InstanceId root) {
  // Silences every voice and drops any press handler left on the root before the preloader plays.
  stop_all_voices(*game.audio.mixer);
  game.clip_runtime.mouse_down_handlers.erase(root);
  play_instance(game, root);
  const std::optional<InstanceId> load = child_named(game, root, "load_mc");
  if (!load) return;
  if (const std::optional<InstanceId> mask = child_named(game, *load, "mask_mc")) {
    fill_loader_bar(game, *load, *mask);
  }
  // Units, tens and hundreds of the percentage.
  const std::string percent = std::to_string(100);
  const auto length = static_cast<int64_t>(percent.size());
  for (int64_t k = 1; k <= 3; ++k) {
    const std::optional<InstanceId> digit =
        child_named(game, *load, "n" + std::to_string(k) + "_mc");
    // For "100" the length is 3. k = 1 reads index 2 ('0') for n1_mc, k = 2 reads index 1 ('0')
    // for n2_mc, and k = 3 reads index 0 ('1') for n3_mc. A missing digit clip is skipped.
    if (digit) set_digit_clip_text(game, *digit, char_at(percent, length - k));
  }
}

// gotoAndPlay(7) on the root, by frame number: as goto_label_and_play does for a label.
void play_from_frame_7(GameState& game, InstanceId root) {
  // A root with no pause entry always plays. One with an entry has its stop cleared and plays
  // unless it is paused.
  const auto pause = game.clip_runtime.pause_states.find(root);
  const bool pausable = pause != game.clip_runtime.pause_states.end();
  if (pausable) pause->second.stopped = false;
  goto_frame(game.display_list, root, 7);
  if (Instance* slot = occupied_slot(game.display_list.slots, root)) {
    slot->playing = !(pausable && pause->second.paused);
  }
}

std::optional<double> setting_number(const GameState& game, const std::string& section,
                                     const std::string& key) {
  const std::optional<SettingValue> value = get_setting(game.settings, section, key);
  if (!value) return std::nullopt;
  // Only a numeric setting counts. A string or any other kind reads as absent, so the caller's
  // default applies.
  if (const double* number = std::get_if<double>(&*value)) return *number;
  return std::nullopt;
}

void read_settings(GameState& game) {
  // Each value falls back when it is missing or not a number: record 0, meter 0, sound 100.
  // Quality also falls back to Medium when its text does not parse.
  game.record = setting_number(game, "stats", "datarecord").value_or(0);
  const std::optional<std::string> quality =
      get_setting_string(game.settings, "settings", "qualitysetting");
  game.quality = quality ? quality_from_text(*quality).value_or(Quality::Medium) : Quality::Medium;
  game.meter_setting = setting_number(game, "settings", "metersetting").value_or(0);
  set_sound_volume(game, SoundTarget{SoundTarget::Global{}},
                   setting_number(game, "settings", "soundsetting").value_or(100));
}

void clear_play_references(GameState& game) {
  // Clears the seven play-screen references; menu_clip, the HUD slots and transition_clip are
  // kept.
  game.main_clip.reset();
  game.flyer_clip.reset();
  game.pell_clip.reset();
  game.contact_clip.reset();
  game.special_clip.reset();
  game.aerial_clip.reset();
  game.speed_clip.reset();
}

void launch_loader_pieces(GameState& game, InstanceId holder) {
  for (auto& [id, piece] : make_loader_pieces(game, holder)) {
    // The first tick runs now and its result is ignored. The closure then captures a copy of the
    // state as that tick left it, so each piece's handler owns its own copy and carries on from
    // there.
    loader_piece_tick(game, id, piece);
    game.clip_runtime.enter_frame_handlers.insert_or_assign(
        id, InstanceClosure([state = piece](GameState& g, InstanceId self) mutable {
          return loader_piece_tick(g, self, state);
        }));
  }
}

void load_and_set_up(GameState& game, InstanceId root) {
  // Frame 7 resets, reloads the settings, launches the pieces, arms the skip press and parks on
  // "wait1". From there the first selector returns to frame 1 and the second goes to the title.
  clear_flight_state(game.chara.flight);
  clear_play_references(game);
  read_settings(game);
  if (const std::optional<InstanceId> holder = child_named(game, root, "load2_mc")) {
    launch_loader_pieces(game, *holder);
  }
  // A press goes straight to the title.
  game.clip_runtime.mouse_down_handlers.insert_or_assign(
      root,
      InstanceClosure([](GameState& g, InstanceId self) { return loader_skip_press(g, self); }));
  enter_state(game, root, "wait1", RootSelector::FirstFrame, RootSelector::Title);
}

void save_to_file(GameState& game) {
  // The snapshot goes into the store first, so the file written next holds the current values.
  save_snapshot(game);
  save_settings(game.settings);
}

void reach_title(GameState& game, InstanceId root) {
  // Frame 11 parks on "wait2", whose selectors lead to frame 1 or to the game.
  game.transition_clip = child_named(game, root, "changer_mc");
  save_to_file(game);
  game.clip_runtime.mouse_down_handlers.erase(root);
  enter_state(game, root, "wait2", RootSelector::FirstFrame, RootSelector::Game);
}

void start_game(GameState& game, InstanceId root) {
  save_to_file(game);
  game.main_clip = child_named(game, root, "main_mc");
  reset_flight_state(game.chara.flight);
  if (game.main_clip) goto_label_and_stop(game, *game.main_clip, "stop");
  game.clip_runtime.mouse_down_handlers.erase(root);
  // Here the first selector goes to the title and the second loops back to "wait3".
  enter_state(game, root, "wait3", RootSelector::Title, RootSelector::WaitLabel);
}

}  // namespace

std::vector<std::pair<InstanceId, LoaderPiece>> make_loader_pieces(GameState& game,
                                                                   InstanceId holder) {
  const std::vector<InstanceSlot>& slots = game.display_list.slots;
  const Instance* holder_slot = occupied_slot(slots, holder);
  // With no holder slot, the holder counts as standing at the origin.
  const double holder_x = holder_slot ? static_cast<double>(holder_slot->matrix.tx) : 0.0;
  const double holder_y = holder_slot ? static_cast<double>(holder_slot->matrix.ty) : 0.0;
  std::vector<InstanceId> ids;
  for (const InstanceId child : child_indices(slots, holder)) {
    if (sprite_payload(slots, child) != nullptr) ids.push_back(child);
  }
  // Sorting by id fixes the order of the draws. Each piece takes the next four values from the
  // shared generator, so another order would give every piece different values.
  std::sort(ids.begin(), ids.end());
  std::vector<std::pair<InstanceId, LoaderPiece>> pieces;
  for (const InstanceId id : ids) {
    std::array<double, 4> r{};
    for (double& value : r) value = game.game_random.next_unit();
    const Instance& slot = *occupied_slot(slots, id);
    pieces.emplace_back(
        id, build_loader_piece(static_cast<double>(slot.matrix.tx),
                               static_cast<double>(slot.matrix.ty), holder_x, holder_y, r));
  }
  return pieces;
}

void run_root_frame_script(GameState& game, InstanceId root, uint16_t frame) {
  switch (frame) {
    case 1:
      start_preloader(game, root);
      break;
    case 2:
      play_from_frame_7(game, root);
      break;
    case 3:
      game.clip_runtime.mouse_down_handlers.erase(root);
      enter_state(game, root, "wait4", RootSelector::WaitLabel, RootSelector::WaitLabel);
      break;
    case 4:
    case 8:
    case 12:
    case 16:
      run_selector(game, root, game.flow.root_selectors[0]);
      break;
    case 6:
    case 10:
    case 14:
    case 18:
      run_selector(game, root, game.flow.root_selectors[1]);
      break;
    case 7:
      load_and_set_up(game, root);
      break;
    case 11:
      reach_title(game, root);
      break;
    case 15:
      start_game(game, root);
      break;
    // Frames 5, 9, 13 and 17, and any frame outside 1 to 18, have no script.
    default:
      break;
  }
}

}  // namespace velmora
