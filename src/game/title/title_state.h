#pragma once
// The title screen's part of the game state.
#include <optional>
#include <string>
#include <unordered_map>

#include "display/instance_id.h"

namespace velmora {

// One digit clip: the text last given, and whether its own frame-1 script has run, after which
// it shows the digit by frame.
struct DigitClip {
  std::optional<std::string> text;
  bool numeric = false;
};

struct TitleState {
  std::unordered_map<InstanceId, DigitClip> digit_clips;
};

// Drops everything kept for a removed instance.
void forget_instance(TitleState& title, InstanceId id);

}  // namespace velmora
