/*
 * Drives the HUD's aerial control through its frames and per-tick updates. Frame 1 resets the
 * AerialControl record in game.hud and arms the press. update_aerial_gauge fills the gauge,
 * redraws its percentage only when the whole number changes, and decides whether the button is
 * ready. A press spends a charge or the full gauge, plays the control from "aerial" and hands the
 * kicker an aerial_tick closure. Frames 16 and 49 install closures that slide the control out and
 * back over ten ticks; in_place stays false from the press until the slide-in ends, so the button
 * cannot become ready in between.
 */
#include "game/hud/aerial.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/chara/kicker_flyer.h"
#include "game/game_state.h"

namespace velmora {
namespace {

constexpr double SLIDE_TICKS = 10;
constexpr double SLIDE_DISTANCE = 250;  // px at scale 100
constexpr std::array<const char*, 3> CHARGE_CLIPS{"dr1_mc", "dr2_mc", "dr3_mc"};

void set_child_visible(GameState& game, InstanceId parent, std::string_view name, bool visible) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    occupied_slot(game.display_list.slots, *child)->visible = visible;
  }
}

void show_gauge_text(GameState& game, InstanceId control, double shown) {
  const std::optional<InstanceId> text = child_named(game, control, "downer_txt");
  if (!text) return;
  auto* edit = std::get_if<EditTextInstance>(&occupied_slot(game.display_list.slots, *text)->kind);
  if (edit != nullptr) edit->current_text = number_to_string(shown) + "%";
}

// The figure turns blue when the gauge is full and grey after a fall; alpha stays as it is.
void tint_gauge_text(GameState& game, InstanceId control, bool full) {
  const std::optional<InstanceId> text = child_named(game, control, "downer_txt");
  if (!text) return;
  Instance* slot = occupied_slot(game.display_list.slots, *text);
  ColorTransform& colour = slot->color_transform;
  // With the multipliers at zero the add terms make up the whole colour: (0, 0, 1) is blue, and
  // one third on each channel is grey.
  colour.mult.r = colour.mult.g = colour.mult.b = 0;
  if (full) {
    colour.add.r = colour.add.g = 0;
    colour.add.b = 1;
  } else {
    colour.add.r = colour.add.g = colour.add.b = static_cast<float>(1.0 / 3);
  }
  slot->script_transform = true;
}

bool over_menu(const GameState& game) {
  return game.menu_clip.has_value() && game.hud.menu_any_hovered;
}

bool globally_paused(const GameState& game, InstanceId id) {
  const auto pause = game.clip_runtime.pause_states.find(id);
  return pause != game.clip_runtime.pause_states.end() && pause->second.paused;
}

// The charge clip index k as a double: the charge count is never cast.
std::optional<InstanceId> spend_charge(GameState& game, InstanceId control) {
  AerialControl& aerial = game.hud.aerial;
  // Three charges give k = 2 and dr3_mc, then two give dr2_mc and one gives dr1_mc. Any k outside
  // 0 to 2 keeps the previous charge clip.
  const double k = std::trunc(aerial.charges) - 1;
  aerial.charges -= 1;
  for (size_t i = 0; i < CHARGE_CLIPS.size(); ++i) {
    if (k == static_cast<double>(i)) return child_named(game, control, CHARGE_CLIPS[i]);
  }
  return aerial.charge_clip;
}

void start_aerial_move(GameState& game) {
  // Without a kicker clip nothing changes.
  if (!game.pell_clip) return;
  FlightState& flight = game.chara.flight;
  flight.contact_armed = false;
  flight.slow_frames = 1000;
  flight.slow_step = 0;
  const InstanceId kicker = *game.pell_clip;
  if (const auto state = game.chara.kicker_states.find(kicker);
      state != game.chara.kicker_states.end()) {
    state->second.aerial_counter = 0;
  }
  // The mode is captured by value at the press, so a later change to charge_mode does not affect
  // the move already running.
  const bool variant = game.hud.aerial.charge_mode;
  game.clip_runtime.instance_closures.insert_or_assign(
      kicker, InstanceClosure(
                  [variant](GameState& g, InstanceId id) { return aerial_tick(g, id, variant); }));
}

double next_slide_frame(AerialControl& aerial) {
  // Counts before returning, so the first tick of a slide is 1.
  aerial.slide_frames += 1;
  return aerial.slide_frames;
}

}  // namespace

void update_aerial_gauge(GameState& game, InstanceId control, bool active, bool use_charges,
                         double amount) {
  AerialControl& aerial = game.hud.aerial;
  // An amount of 3 fills the gauge from empty. For example, 98.5 plus amount 0.06 gives 100.5,
  // which is capped at 100.
  if (active) aerial.gauge = std::fmin(aerial.gauge + amount * 100 / 3, 100);
  const double shown = std::floor(aerial.gauge);
  // The text changes only when the floored percentage changes. A rise turns it blue only on
  // reaching 100, while any fall turns it grey. Frame 1 starts with gauge 100 and gauge_shown 0,
  // so its first call shows "100%" in blue with db_mc visible.
  if (shown > aerial.gauge_shown) {
    aerial.gauge_shown = shown;
    show_gauge_text(game, control, shown);
    if (shown == 100) {
      set_child_visible(game, control, "db_mc", true);
      tint_gauge_text(game, control, true);
    }
  } else if (shown < aerial.gauge_shown) {
    aerial.gauge_shown = shown;
    show_gauge_text(game, control, shown);
    tint_gauge_text(game, control, false);
  }
  // Ready needs the control in place and either a charge left or a full gauge. charge_mode is
  // latched only while ready, so a press uses the mode of the last ready step.
  aerial.ready = active && aerial.in_place && (use_charges ? aerial.charges > 0 : shown == 100);
  set_child_visible(game, control, "textd_mc", !aerial.ready);
  if (aerial.ready) aerial.charge_mode = use_charges;
  set_child_visible(game, control, "textr_mc", aerial.ready && use_charges);
  set_child_visible(game, control, "textb_mc", aerial.ready && !use_charges);
}

void run_aerial_frame(GameState& game, InstanceId control, uint16_t frame) {
  AerialControl& aerial = game.hud.aerial;
  switch (frame) {
    case 1: {
      stop_instance(game, control);
      // Restores the defaults: three charges, a full gauge, in place, not ready.
      aerial = AerialControl{};
      aerial.base_x = x_of(game.display_list.slots, control);
      for (const char* name : {"dr1_mc", "dr2_mc", "dr3_mc", "db_mc"}) {
        if (const std::optional<InstanceId> clip = child_named(game, control, name)) {
          stop_instance(game, *clip);
        }
      }
      game.clip_runtime.mouse_down_handlers.insert_or_assign(control,
                                                             InstanceClosure(&aerial_button_press));
      // An inactive first step shows the full gauge without making the button ready.
      update_aerial_gauge(game, control, false, false, 0);
      break;
    }
    case 2:
      if (aerial.charge_clip) play_instance(game, *aerial.charge_clip);
      break;
    case 16:
      stop_instance(game, control);
      if (aerial.charge_clip) {
        set_visible(game, *aerial.charge_clip, false);
        // Hides and rewinds the spent charge clip before the control slides out.
        goto_frame_and_stop(game, *aerial.charge_clip, 1);
      }
      aerial.slide_frames = 0;
      game.clip_runtime.enter_frame_handlers.insert_or_assign(control,
                                                              InstanceClosure(&aerial_slide_out));
      break;
    case 17:
      set_child_visible(game, control, "crashr_mc", aerial.charge_mode);
      set_child_visible(game, control, "crashb_mc", !aerial.charge_mode);
      break;
    case 49:
      stop_instance(game, control);
      aerial.slide_frames = 0;
      game.clip_runtime.enter_frame_handlers.insert_or_assign(control,
                                                              InstanceClosure(&aerial_slide_in));
      break;
    default:
      break;
  }
}

bool aerial_button_press(GameState& game, InstanceId control) {
  AerialControl& aerial = game.hud.aerial;
  // Returns false in every case so the handler stays armed. A press does nothing unless the button
  // is ready, the pointer is off the menu and the control is not paused.
  if (!aerial.ready || over_menu(game) || globally_paused(game, control)) return false;
  aerial.ready = false;
  if (aerial.charge_mode) {
    aerial.charge_clip = spend_charge(game, control);
  } else {
    aerial.gauge = 0;
    aerial.charge_clip = child_named(game, control, "db_mc");
  }
  // in_place stays false until aerial_slide_in finishes, which keeps update_aerial_gauge from
  // making the button ready again.
  aerial.in_place = false;
  goto_label_and_play(game, control, "aerial");
  start_aerial_move(game);
  return false;
}

bool aerial_slide_in(GameState& game, InstanceId control) {
  const double n = next_slide_frame(game.hud.aerial);
  const double s = scale_rotation_of(game.display_list.slots, control).xscale;
  set_x(game.display_list.slots, control,
        game.hud.aerial.base_x + (n / SLIDE_TICKS - 1) * SLIDE_DISTANCE * s / 100);
  if (!(n >= SLIDE_TICKS)) return false;
  game.hud.aerial.in_place = true;
  return true;
}

bool aerial_slide_out(GameState& game, InstanceId control) {
  const double n = next_slide_frame(game.hud.aerial);
  const double s = scale_rotation_of(game.display_list.slots, control).xscale;
  set_x(game.display_list.slots, control,
        game.hud.aerial.base_x - n / SLIDE_TICKS * SLIDE_DISTANCE / 100 * s);
  if (!(n >= SLIDE_TICKS)) return false;
  play_instance(game, control);
  return true;
}

}  // namespace velmora
