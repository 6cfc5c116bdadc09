#pragma once
// The title screen's part of the game state: the intro and start-zoom counters, the how-to
// window's iris, the option indicators, the info-panel groups and the digit clips.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "display/instance_id.h"
#include "draw/quality.h"

namespace velmora {

// One clip that shows a digit by frame.
struct DigitClip {
  std::optional<std::string> text;  // the last text given
  bool numeric = false;             // its own frame-1 script ran; it now shows digits by frame
};

struct SoundIndicator {
  int32_t shatter_depth = 0;  // the depth counter of its shatter copies
  bool shown = true;          // the sound state it shows; true = on
};

struct QualityIndicator {
  std::optional<InstanceId> indicator;  // the sign now shown
  std::optional<InstanceId> button;     // the quality button that gates the reaction
  Quality shown = Quality::Medium;
  int32_t shatter_depth = 0;
};

// Four buttons, each with a panel; a value of 0 shows a panel in place, +-5 has it gone.
struct PanelGroup {
  std::optional<InstanceId> hiding;   // the panel sliding out
  std::optional<InstanceId> showing;  // the panel sliding in
  std::optional<InstanceId> selected;
  std::map<InstanceId, InstanceId> buttons;  // button -> panel
  std::map<InstanceId, double> values;       // panel -> slide value from -5 to 5
};

struct TitleState {
  std::unordered_map<InstanceId, DigitClip> digit_clips;
  std::unordered_map<InstanceId, QualityIndicator> quality_indicators;
  std::unordered_map<InstanceId, SoundIndicator> sound_indicators;
  std::unordered_map<InstanceId, double> iris_steps;  // how-to window -> 0..15, absent = 0
  std::unordered_map<InstanceId, PanelGroup> panel_groups;
  // The intro counts down from 40 to 0 and the start zoom up from 0 to 20.
  double title_anim_frame = 0;
  double title_anim_length = 0;
  // The start zoom, set when it begins.
  double zoom_step_y = 0;
  double zoom_anchor_x = 0;
  double zoom_start_x = 0;
  double zoom_target_x = 0;
  double zoom_factor = 0;
};

// Drops everything kept for a removed instance.
void forget_instance(TitleState& title, InstanceId id);

}  // namespace velmora
