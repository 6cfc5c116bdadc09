#pragma once
// The HUD's part of the game state: the menu's hover marks and whether it is open, and what each
// display showed last.
#include <optional>
#include <string>
#include <unordered_map>

#include "display/instance_id.h"
#include "game/hud/aerial.h"

namespace velmora {

// What a score display shows.
struct NumberDisplay {
  bool first_done = false;     // the first record of the run has turned it red
  std::optional<double> last;  // the value shown last
};

struct HudState {
  bool menu_shown = false;        // the collapsible menu buttons are shown
  bool menu_any_hovered = false;  // one of the menu's hover-set buttons is under the pointer
  bool menu_auto_hide = false;    // leaving the buttons hides them
  std::unordered_map<InstanceId, bool> menu_hover;  // true while the pointer is over the button
  std::unordered_map<InstanceId, NumberDisplay> number_displays;
  std::unordered_map<InstanceId, double> out_heights;       // the height in the inset's text
  std::unordered_map<InstanceId, std::string> score_texts;  // what a high-score text shows
  std::optional<double> meter_last_vy;                      // the speeds the meter shows
  std::optional<double> meter_last_vx;

  // The launch control, the aerial control and the special prompt.
  double meter_clock_start = 0;  // clock_ms when the needle or the gauge began to swing
  double prompt_answer = 0;      // -1 waiting, 0 missed or closed, 1 accepted
  double prompt_started_ms = 0;  // clock_ms when the prompt opened
  AerialControl aerial;
};

// Drops everything kept for a removed instance.
void forget_instance(HudState& hud, InstanceId id);

}  // namespace velmora
