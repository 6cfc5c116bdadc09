/*
 * Frame scripts and update helpers for the HUD's text displays: the out inset, the high-score and
 * score readouts, the speed meter and the field character panel. Each frame script stops its clip,
 * right-aligns its text field and, for most, resets its entry in game.hud. show_score_value and
 * update_speed_meter write only when the shown value changes, keeping the last values in game.hud.
 * apply_meter_mode and show_field_characters toggle children by name from meter_setting and the
 * flight flags, and any missing child is skipped.
 */
#include "game/hud/displays.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <variant>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/as2/format.h"
#include "game/game_state.h"

namespace velmora {
namespace {

void set_child_visible(GameState& game, InstanceId parent, std::string_view name, bool visible) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    occupied_slot(game.display_list.slots, *child)->visible = visible;
  }
}

// Null both when the child is missing and when it is not an edit text, so callers treat the two
// cases alike.
EditTextInstance* child_text(GameState& game, InstanceId parent, std::string_view name) {
  const std::optional<InstanceId> child = child_named(game, parent, name);
  if (!child) return nullptr;
  return std::get_if<EditTextInstance>(&occupied_slot(game.display_list.slots, *child)->kind);
}

void set_child_text(GameState& game, InstanceId parent, std::string_view name, std::string text) {
  if (EditTextInstance* edit = child_text(game, parent, name)) edit->current_text = std::move(text);
}

// Edit texts keep their forced right alignment in the low byte of current_frame.
void right_align_child(GameState& game, InstanceId parent, std::string_view name) {
  const std::optional<InstanceId> child = child_named(game, parent, name);
  if (!child || child_text(game, parent, name) == nullptr) return;
  Instance* slot = occupied_slot(game.display_list.slots, *child);
  // Keeps the high byte and sets the low byte to 1: 0x0203 becomes 0x0201.
  slot->current_frame = static_cast<uint16_t>((slot->current_frame & 0xFF00) | 1);
}

void rotate_child(GameState& game, InstanceId parent, std::string_view name, double degrees) {
  if (const std::optional<InstanceId> child = child_named(game, parent, name)) {
    set_rotation(game.display_list.slots, *child, degrees);
  }
}

// trunc as a double, NaN as 0: a setting read from the file may be 1e300 or infinite.
std::optional<int> meter_mode(double setting) {
  // 1.7 gives mode 1 and -0.5 gives mode 0. 3, -1 or an infinity give no mode, and
  // apply_meter_mode then leaves every child as it is.
  const double mode = std::isnan(setting) ? 0.0 : std::trunc(setting);
  if (mode == 0) return 0;
  if (mode == 1) return 1;
  if (mode == 2) return 2;
  return std::nullopt;
}

constexpr double DEGREES_PER_RADIAN = 180 / std::numbers::pi;

}  // namespace

void run_out_inset_frame(GameState& game, InstanceId inset) {
  stop_instance(game, inset);
  right_align_child(game, inset, "height_txt");
  game.hud.out_heights[inset] = 0;
}

void run_high_score_frame(GameState& game, InstanceId display) {
  stop_instance(game, display);
  right_align_child(game, display, "score_txt");
  const auto entry = game.hud.score_texts.find(display);
  // A display without a stored text shows the literal "undefined".
  set_child_text(game, display, "score_txt",
                 entry == game.hud.score_texts.end() ? "undefined" : entry->second);
}

void run_score_display_frame(GameState& game, InstanceId display, uint16_t frame) {
  stop_instance(game, display);
  // Every frame stops the clip, but only frame 1 resets the stored value and shows 0.
  if (frame != 1) return;
  right_align_child(game, display, "score_txt");
  game.hud.number_displays[display] = NumberDisplay{};
  show_score_value(game, display, 0, false);
}

void run_speed_meter_frame(GameState& game, InstanceId meter) {
  stop_instance(game, meter);
  right_align_child(game, meter, "score_txt");
  // Clearing the stored speeds makes the update below write every text and the move arrow.
  game.hud.meter_last_vy.reset();
  game.hud.meter_last_vx.reset();
  game.chara.flight.meter_blind = false;
  set_child_visible(game, meter, "hscore_txt", false);
  set_child_visible(game, meter, "vscore_txt", false);
  apply_meter_mode(game, meter);
  update_speed_meter(game, meter, 0, 0);
}

std::optional<std::string> show_score_value(GameState& game, InstanceId clip, double value,
                                            bool first) {
  auto [entry, added] = game.hud.number_displays.try_emplace(clip);
  // An existing display given its last value again changes nothing; a new entry is always written.
  if (!added && entry->second.last == value) return std::nullopt;
  entry->second.last = value;
  const bool first_done = entry->second.first_done;
  std::string text = format_two_decimals(value);
  set_child_text(game, clip, "score_txt", text);
  // Returns the text only when first is set.
  if (!first) return std::nullopt;
  // Only the first call with first set advances the clip a frame and applies the red colour
  // transform. Later calls just return the text.
  if (!first_done) {
    game.hud.number_displays[clip].first_done = true;
    next_frame(game, clip);
    AsColorTransform red;
    red.ra = 0;
    red.rb = 255;
    red.ga = 0;
    red.gb = 0;
    red.ba = 0;
    red.bb = 0;
    set_color_transform(game.display_list.slots, clip, red);
  }
  return text;
}

void update_speed_meter(GameState& game, InstanceId meter, double vx, double vy) {
  HudState& hud = game.hud;
  const bool same_vy = hud.meter_last_vy && *hud.meter_last_vy == vy;
  const bool same_vx = hud.meter_last_vx && *hud.meter_last_vx == vx;
  if (!(same_vy && same_vx)) {
    // The angle uses vy negated: vx 3 with vy -3 gives atan2(3, 3), which is 45 degrees. The total
    // speed for vx 3 and vy 4 is 5.
    rotate_child(game, meter, "movearrow_mc", std::atan2(-vy, vx) * DEGREES_PER_RADIAN);
    set_child_text(game, meter, "score_txt", format_two_decimals(std::sqrt(vx * vx + vy * vy)));
  }
  if (!same_vy) {
    const double previous = hud.meter_last_vy.value_or(0);
    // The up arrow turns when vy changes sign, with a missing previous value counting as 0: -90
    // when vy becomes non-negative, 90 when it becomes negative.
    if (vy >= 0 && previous < 0) {
      rotate_child(game, meter, "uparrow_mc", -90);
    } else if (vy < 0 && previous >= 0) {
      rotate_child(game, meter, "uparrow_mc", 90);
    }
    hud.meter_last_vy = vy;
    // The vertical figure shows the magnitude, while the horizontal one below keeps its sign.
    set_child_text(game, meter, "vscore_txt", format_two_decimals(std::fabs(vy)));
  }
  if (!same_vx) {
    hud.meter_last_vx = vx;
    set_child_text(game, meter, "hscore_txt", format_two_decimals(vx));
  }
}

void apply_meter_mode(GameState& game, InstanceId meter) {
  const std::optional<int> mode = meter_mode(game.meter_setting);
  if (!mode) return;
  const bool blind = game.chara.flight.meter_blind;
  // Mode 0 shows the horizontal figure and right arrow, mode 1 the vertical figure and up arrow,
  // and mode 2 the total speed and move arrow. Blind hides the figures and the move arrow and
  // shows blind_txt instead.
  const std::array<std::pair<std::string_view, bool>, 7> shown{{
      {"blind_txt", blind},
      {"score_txt", *mode == 2 && !blind},
      {"hscore_txt", *mode == 0 && !blind},
      {"vscore_txt", *mode == 1 && !blind},
      {"rightarrow_mc", *mode == 0},
      {"uparrow_mc", *mode == 1},
      {"movearrow_mc", *mode == 2 && !blind},
  }};
  for (const auto& [name, visible] : shown) set_child_visible(game, meter, name, visible);
}

void show_field_characters(GameState& game, InstanceId panel) {
  const FlightState& flight = game.chara.flight;
  // With the block ready, dova_mc shows, and pell_ready chooses between pell_mc and the four clips
  // ending in "d".
  if (flight.block_ready) {
    const bool pell = flight.pell_ready;
    const std::array<std::pair<std::string_view, bool>, 11> shown{{
        {"base_mc", false},
        {"dova_mc", true},
        {"kesra_mc", false},
        {"tamsi_mc", false},
        {"vorn_mc", false},
        {"lisk_mc", false},
        {"pell_mc", pell},
        {"kesrad_mc", !pell},
        {"tamsid_mc", !pell},
        {"vornd_mc", !pell},
        {"liskd_mc", !pell},
    }};
    for (const auto& [name, visible] : shown) set_child_visible(game, panel, name, visible);
    return;
  }
  // Otherwise base_mc shows, and each of the four characters shows either its own clip or its "d"
  // clip, by its ready flag.
  const std::array<std::pair<std::string_view, bool>, 11> shown{{
      {"dova_mc", false},
      {"pell_mc", false},
      {"base_mc", true},
      {"kesra_mc", flight.kesra_ready},
      {"tamsi_mc", flight.tamsi_ready},
      {"vorn_mc", flight.vorn_ready},
      {"lisk_mc", flight.lisk_ready},
      {"kesrad_mc", !flight.kesra_ready},
      {"tamsid_mc", !flight.tamsi_ready},
      {"vornd_mc", !flight.vorn_ready},
      {"liskd_mc", !flight.lisk_ready},
  }};
  for (const auto& [name, visible] : shown) set_child_visible(game, panel, name, visible);
}

}  // namespace velmora
