#pragma once
// The digit clips: one sprite per digit, showing a digit by frame once it is ready.
#include <optional>
#include <string>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Gives a digit clip its text. A clip whose own frame-1 script has not run yet only keeps the
// text, and shows it when that script runs.
void set_digit_clip_text(GameState& game, InstanceId clip, std::optional<std::string> text);

}  // namespace velmora
