/*
 * Runs the title screen's frame scripts, which run_title_frame_script picks by sprite id. The
 * title's frame 1 starts the intro: the sprite children of the listed clips each get an
 * enter-frame handler that flies them home. A countdown on the title, shared through
 * TitleState::title_anim_frame, drives every piece, and a press on the title skips to the end.
 * Frame 15 starts the zoom of start_mc, which reuses the same counter counting up. The how-to
 * window opens and closes by scaling its mask's sprites with a step count kept per window in
 * TitleState::iris_steps, and a press completes the iris at once.
 */
#include "game/title/title.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "display/timeline.h"
#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/as2/sound_objects.h"
#include "game/flow/transitions.h"
#include "game/game_state.h"
#include "game/sprite_ids.h"
#include "game/title/clip_reads.h"
#include "game/title/digit_clips.h"
#include "game/title/indicators.h"
#include "game/title/info_panels.h"

namespace velmora {
namespace {

using title_clips::set_visible;
using title_clips::sprite_children;

void run_best_record(GameState& game, InstanceId record_clip, uint16_t frame);
void run_howto_window(GameState& game, InstanceId window, uint16_t frame);
void run_title(GameState& game, InstanceId title, uint16_t frame);

}  // namespace

// Returns true for the six title sprites, whose every frame is handled here even when that frame
// has no work. Returns false for any other id.
bool run_title_frame_script(GameState& game, InstanceId instance, uint16_t character_id,
                            uint16_t frame) {
  switch (character_id) {
    case SOUND_INDICATOR_ID:
      run_sound_indicator(game, instance, frame);
      return true;
    case QUALITY_INDICATOR_ID:
      run_quality_indicator(game, instance, frame);
      return true;
    case BEST_RECORD_ID:
      run_best_record(game, instance, frame);
      return true;
    case PANEL_GROUP_ID:
      run_panel_group(game, instance, frame);
      return true;
    case HOWTO_WINDOW_ID:
      run_howto_window(game, instance, frame);
      return true;
    case TITLE_ID:
      run_title(game, instance, frame);
      return true;
    default:
      return false;
  }
}

namespace {

// The buttons that enable_title_buttons switches, looked up by name under the holder.
constexpr std::array<const char*, 5> TITLE_BUTTONS{"start_btn", "howto_btn", "quality_btn",
                                                   "sound_btn", "clear_btn"};

// The best record's digit clips and their places counted from the right end of the text; the
// decimal point, third, has no clip.
struct RecordDigit {
  const char* name;
  int64_t position;
};
// Place 3 is skipped because the decimal point sits there in a two-decimal text.
constexpr std::array<RecordDigit, 9> RECORD_DIGITS{{{"n1_mc", 1},
                                                    {"n2_mc", 2},
                                                    {"n4_mc", 4},
                                                    {"n5_mc", 5},
                                                    {"n6_mc", 6},
                                                    {"n7_mc", 7},
                                                    {"n8_mc", 8},
                                                    {"n9_mc", 9},
                                                    {"n10_mc", 10}}};

// The clips whose sprite children fly in during the intro, and whose position they are measured
// against (the owner, enabled again when a piece lands). An empty parent names the title itself.
struct IntroClip {
  const char* parent;
  const char* name;
};
// Each entry's pieces are the sprite children of the named clip. Pieces under quality_mc and
// sound_mc belong to that parent; the rest belong to the clip itself.
constexpr std::array<IntroClip, 12> INTRO_CLIPS{{{"", "clear_btn"},
                                                 {"", "start_btn"},
                                                 {"", "title_mc"},
                                                 {"", "howto_btn"},
                                                 {"", "quality_btn"},
                                                 {"quality_mc", "h_mc"},
                                                 {"quality_mc", "m_mc"},
                                                 {"quality_mc", "l_mc"},
                                                 {"", "sound_btn"},
                                                 {"sound_mc", "on_mc"},
                                                 {"sound_mc", "off_mc"},
                                                 {"", "best_mc"}}};

constexpr double INTRO_TICKS = 40;
constexpr double ZOOM_TICKS = 20;
constexpr double ZOOM_ANCHOR_X = 47;
constexpr double ZOOM_TARGET_X = 350;
constexpr double ZOOM_FACTOR = 1.26;
constexpr double IRIS_STEPS = 15;

size_t code_point_count(std::string_view text) {
  size_t count = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte character
  // counts once and an empty text gives 0.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

void run_best_record(GameState& game, InstanceId record_clip, uint16_t frame) {
  // Only the first frame sets the digits, and the clip is stopped so it stays on that frame.
  if (frame != 1) return;
  stop_instance(game, record_clip);
  const std::string text = format_two_decimals(game.record);
  // Example: 123.45 gives n = 6. n1_mc reads index 5 ('5') and n2_mc index 4 ('4'); index 3 is the
  // point. n4_mc to n6_mc read '3', '2' and '1', and n7_mc and above ask for negative indices.
  const auto n = static_cast<int64_t>(code_point_count(text));
  for (const RecordDigit& digit : RECORD_DIGITS) {
    if (const auto clip = child_named(game, record_clip, digit.name)) {
      set_digit_clip_text(game, *clip, char_at(text, n - digit.position));
    }
  }
}

// --- The intro ---

struct TitlePiece {
  InstanceId owner = 0;
  double start_x = 0;
  double home_x = 0;
  double home_y = 0;
  // arc_a and arc_b are the quadratic and linear terms of the vertical bulge.
  double arc_a = 0;
  double arc_b = 0;
  // start_y is the y the flight starts from, scale the full size in percent, and spin the degrees
  // per remaining tick.
  double start_y = 100;
  double scale = 100;
  double spin = 0;
};

// The piece flies from half size near the top centre along an arc to its home, spinning; when
// it lands its owner becomes clickable.
bool title_piece_tick(GameState& game, InstanceId piece, const TitlePiece& p) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // a counts down from b (40) to 0, so a / b is the share of the flight still to go.
  const double a = game.title.title_anim_frame;
  const double b = game.title.title_anim_length;
  const bool owner_live = occupied_slot(slots, p.owner) != nullptr;
  const double ox = owner_live ? x_of(slots, p.owner) : 0;
  const double oy = owner_live ? y_of(slots, p.owner) : 0;
  // At a = b the piece sits at start_x minus the owner's x, and at a = 0 at its home. The owner's
  // position is read again each tick, and 0 is used if the owner has gone.
  set_x(slots, piece, p.home_x + (p.start_x - ox - p.home_x) * a / b);
  // The arc terms cancel at both ends. With arc_b = -r2*lift/10 and arc_a = r2*lift/400, a = 40
  // gives -4*r2*lift + 4*r2*lift = 0. a = 20 gives -r2*lift, the highest point: 300 px up for r2 =
  // 1 and lift 300.
  set_y(slots, piece,
        p.home_y + (p.start_y - oy - p.home_y) * a / b + p.arc_b * a + p.arc_a * a * a);
  // The piece is half size at the start and full size on landing. yscale copies the new xscale so
  // the piece keeps its proportions.
  set_xscale(slots, piece, p.scale * (1 - 0.5 * a / b));
  set_yscale(slots, piece, scale_rotation_of(slots, piece).xscale);
  // With spin from 5 to 25, the piece starts 200 to 1000 degrees turned and ends at 0.
  set_rotation(slots, piece, p.spin * a);
  if (a != 0) return false;
  game.clip_runtime.disabled.erase(p.owner);
  return true;
}

void start_title_piece(GameState& game, InstanceId piece, InstanceId owner) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  TitlePiece p;
  p.owner = owner;
  p.home_x = x_of(slots, piece);
  p.home_y = y_of(slots, piece);
  // Starts near the top centre: a home x of 100 gives a start x of 250.
  p.start_x = p.home_x * 0.25 + 225;
  p.scale = scale_rotation_of(slots, piece).yscale;
  const double r1 = game.game_random.next_unit();
  const double r2 = game.game_random.next_unit();
  // An owner at y 100 gives a lift of 200 + 200 / 2 = 300; without an owner the lift is 250.
  const double lift =
      occupied_slot(slots, owner) != nullptr ? 200 + (y_of(slots, owner) + 100) / 2 : 250;
  p.arc_a = r2 * lift / 400;
  p.arc_b = -r2 * lift / 10;
  p.spin = 5 + 20 * r1;
  // Every piece sets the shared counter to 40, so all pieces fly in step. The immediate tick
  // places the piece at its start before the handler takes over; with a = 40 it cannot land here.
  game.title.title_anim_frame = INTRO_TICKS;
  game.title.title_anim_length = INTRO_TICKS;
  if (title_piece_tick(game, piece, p)) return;
  game.clip_runtime.enter_frame_handlers.insert_or_assign(
      piece, [p](GameState& g, InstanceId id) { return title_piece_tick(g, id, p); });
}

// Runs before the pieces, which were created after the title, so they see each new count in
// the same tick.
bool title_intro_countdown(GameState& game, InstanceId title) {
  // Reaching 0 ends the countdown and removes the press-to-skip handler. The pieces read 0 in the
  // same tick and land.
  if (game.title.title_anim_frame == 0) {
    game.clip_runtime.mouse_down_handlers.erase(title);
    return true;
  }
  game.title.title_anim_frame -= 1;
  return false;
}

// A press lands every piece on the next tick.
bool title_intro_skip(GameState& game, InstanceId title) {
  // Returns false, so the press handler stays until the countdown removes it.
  game.title.title_anim_frame = 0;
  goto_label_and_halt(game, title, "introend");
  return false;
}

void start_intro(GameState& game, InstanceId title) {
  set_sound_volume(game, SoundTarget{SoundTarget::Instance{title}}, 100);
  // Every title button starts disabled, and each owner is enabled only when a piece of its own
  // lands. An owner with no sprite children is not enabled by the intro.
  enable_title_buttons(game, title, false);
  for (const IntroClip& entry : INTRO_CLIPS) {
    const bool inside = entry.parent[0] != '\0';
    const std::optional<InstanceId> owner =
        inside ? child_named(game, title, entry.parent) : child_named(game, title, entry.name);
    if (!owner) continue;
    // For a top-level entry, the owner itself holds the pieces.
    const std::optional<InstanceId> listed = inside ? child_named(game, *owner, entry.name) : owner;
    if (!listed) continue;
    for (const InstanceId piece : sprite_children(game.display_list.slots, *listed)) {
      start_title_piece(game, piece, *owner);
    }
  }
  if (const auto quality = child_named(game, title, "quality_mc")) {
    // Links the quality sign to the quality button that gates its reaction.
    game.title.quality_indicators[*quality].button = child_named(game, title, "quality_btn");
  }
  game.clip_runtime.enter_frame_handlers.insert_or_assign(title, &title_intro_countdown);
  game.clip_runtime.mouse_down_handlers.insert_or_assign(title, &title_intro_skip);
}

// --- The start zoom ---

// Keeps the clip's local x 47 on a path from its start to stage x 350, eased in quadratically,
// while it grows by 1.26 a tick and rises to y 0.
bool start_zoom_tick(GameState& game, InstanceId zoomed, InstanceId title) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  TitleState& t = game.title;
  // f counts up from 0, and the zoom reports finished when f reaches g (20).
  const double f = t.title_anim_frame + 1;
  t.title_anim_frame = f;
  const double g = t.title_anim_length;
  // Each tick multiplies the scale by 1.26, so 20 ticks make the clip about 102 times larger.
  set_xscale(slots, zoomed, scale_rotation_of(slots, zoomed).xscale * t.zoom_factor);
  set_yscale(slots, zoomed, t.zoom_factor * scale_rotation_of(slots, zoomed).yscale);
  const double xscale = scale_rotation_of(slots, zoomed).xscale;
  // The anchor's eased stage x, start + (target - start) * f^2 / g^2, minus the title's x and the
  // scaled anchor offset, gives the clip's x. At f = 10 the anchor is a quarter of the way along.
  set_x(slots, zoomed,
        t.zoom_start_x + (t.zoom_target_x - t.zoom_start_x) * f * f / (g * g) - x_of(slots, title) -
            xscale / 100 * t.zoom_anchor_x);
  // zoom_step_y is -y / 20, so after 20 ticks the clip is at y 0.
  set_y(slots, zoomed, y_of(slots, zoomed) + t.zoom_step_y);
  return f >= g;
}

void start_zoom(GameState& game, InstanceId title) {
  stop_instance(game, title);
  const std::optional<InstanceId> zoomed = child_named(game, title, "start_mc");
  if (!zoomed) return;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  stop_instance(game, *zoomed);
  if (const auto button = child_named(game, title, "start_btn")) set_visible(slots, *button, false);
  // The option indicators lose their enter-frame handlers, so they no longer run during the zoom.
  for (const char* watcher : {"quality_mc", "sound_mc"}) {
    if (const auto indicator = child_named(game, title, watcher)) {
      game.clip_runtime.enter_frame_handlers.erase(*indicator);
    }
  }
  enable_title_buttons(game, title, false);
  TitleState& t = game.title;
  t.title_anim_length = ZOOM_TICKS;
  t.zoom_step_y = -y_of(slots, *zoomed) / ZOOM_TICKS;
  t.zoom_anchor_x = ZOOM_ANCHOR_X;
  // The anchor's stage x now: xscale 100, title x 0 and clip x 100 give 147.
  t.zoom_start_x = scale_rotation_of(slots, *zoomed).xscale / 100 * ZOOM_ANCHOR_X +
                   x_of(slots, title) + x_of(slots, *zoomed);
  t.zoom_target_x = ZOOM_TARGET_X;
  t.zoom_factor = ZOOM_FACTOR;
  t.title_anim_frame = 0;
  // The transition starts only when a transition clip exists; the zoom runs either way.
  if (game.transition_clip) start_transition(game, *game.transition_clip, "start", title);
  game.clip_runtime.enter_frame_handlers.insert_or_assign(
      *zoomed, [title](GameState& g, InstanceId id) { return start_zoom_tick(g, id, title); });
}

void run_title(GameState& game, InstanceId title, uint16_t frame) {
  switch (frame) {
    case 1:
      start_intro(game, title);
      break;
    case 14:
      // Frame 14 stops the title, puts the music clip on frame 2, and hides and stops the how-to
      // window.
      stop_instance(game, title);
      if (const auto music = child_named(game, title, "bgm_mc"))
        goto_frame_and_stop(game, *music, 2);
      if (const auto howto = child_named(game, title, "howto_mc")) {
        set_visible(game.display_list.slots, *howto, false);
        stop_instance(game, *howto);
      }
      break;
    case 15:
      start_zoom(game, title);
      break;
    default:
      break;
  }
}

// --- The how-to window ---

struct IrisMotion {
  double step = 0;
  double target = 0;
};

// The window's mask grows or shrinks by scaling its sprites: 100 % at step 0, 3100 % at 15.
bool iris_tick(GameState& game, InstanceId window, IrisMotion motion) {
  // A missing entry is created at 0 before the step is added.
  double& steps = game.title.iris_steps[window];
  steps += motion.step;
  const double v = steps;
  const std::optional<InstanceId> mask = child_named(game, window, "mask_mc");
  if (!mask) return false;
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  const std::vector<InstanceId> parts = sprite_children(slots, *mask);
  for (const InstanceId part : parts) {
    // 100 + v^4 * 8 / 135: v = 15 gives 100 + 50625 * 8 / 135 = 3100, and v = 7 gives about 242.
    set_xscale(slots, part, 100 + v * v * v * v * 8 / 135);
    set_yscale(slots, part, scale_rotation_of(slots, part).xscale);
  }
  // Without a mask or its sprites, the count still moves each tick but the iris does not finish.
  // The exact comparison holds because the steps are whole numbers. Finishing also drops the
  // press-to-skip handler.
  if (parts.empty() || v != motion.target) return false;
  game.clip_runtime.mouse_down_handlers.erase(window);
  return true;
}

void start_iris(GameState& game, InstanceId window, double from, IrisMotion motion) {
  // The first tick adds the step before scaling, so an opening from 0 first shows step 1.
  game.title.iris_steps[window] = from;
  game.clip_runtime.enter_frame_handlers.insert_or_assign(
      window, [motion](GameState& g, InstanceId id) { return iris_tick(g, id, motion); });
}

// A press completes the iris at once. The skip reports finished when the iris completed in this
// call, so the generic put-back does not keep a skip that would jump the window again later.
bool skip_iris(GameState& game, InstanceId window, double steps, const char* label) {
  // The count is placed one step short and one enter-frame runs at once, so the iris tick reaches
  // its target now: closing gives 1 - 1 = 0, opening 14 + 1 = 15.
  game.title.iris_steps[window] = steps;
  goto_label_and_halt(game, window, label);
  const bool had_iris = game.clip_runtime.enter_frame_handlers.contains(window);
  invoke_event_handler(game, EventTable::EnterFrame, window);
  return had_iris && !game.clip_runtime.enter_frame_handlers.contains(window);
}

bool howto_close_skip(GameState& game, InstanceId window) {
  return skip_iris(game, window, 1, "hideend");
}

bool howto_open_skip(GameState& game, InstanceId window) {
  return skip_iris(game, window, IRIS_STEPS - 1, "startend");
}

void run_howto_window(GameState& game, InstanceId window, uint16_t frame) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  switch (frame) {
    case 1:
    // Frames 1 and 33 hold the window still.
    case 33:
      stop_instance(game, window);
      break;
    case 2:
      // Frame 2 starts the close: the iris shrinks from 15 to 0 over 15 ticks, and a press
      // finishes it.
      start_iris(game, window, IRIS_STEPS, IrisMotion{-1, 0});
      game.clip_runtime.mouse_down_handlers.insert_or_assign(window, &howto_close_skip);
      break;
    case 17: {
      // Frame 17: the closed window hides, re-enables its parent's title buttons and waits at
      // frame 1.
      set_visible(slots, window, false);
      const Instance* slot = occupied_slot(slots, window);
      if (slot != nullptr && slot->parent) enable_title_buttons(game, *slot->parent, true);
      goto_frame(game.display_list, window, 1);
      halt_instance(game, window);
      break;
    }
    case 18:
      // Frame 18 opens the window again: the mask resets, the panel group selects the about button
      // again, and the iris grows from 0 to 15.
      if (const auto mask = child_named(game, window, "mask_mc")) {
        goto_frame(game.display_list, *mask, 1);
        halt_instance(game, *mask);
      }
      if (const auto panel = child_named(game, window, "panel_mc")) {
        game.title.panel_groups[*panel].selected = child_named(game, *panel, "aboutbtn_mc");
      }
      start_iris(game, window, 0, IrisMotion{1, IRIS_STEPS});
      game.clip_runtime.mouse_down_handlers.insert_or_assign(window, &howto_open_skip);
      break;
    default:
      break;
  }
}

}  // namespace

void enable_title_buttons(GameState& game, InstanceId holder, bool enable) {
  // Buttons missing under the holder are skipped. Disabling adds to the disabled set and enabling
  // removes from it, so repeating a call changes nothing more.
  for (const char* name : TITLE_BUTTONS) {
    const std::optional<InstanceId> button = child_named(game, holder, name);
    if (!button) continue;
    if (enable) {
      game.clip_runtime.disabled.erase(*button);
    } else {
      game.clip_runtime.disabled.insert(*button);
    }
  }
}

}  // namespace velmora
