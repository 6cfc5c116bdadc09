#pragma once
// The title's option signs: the sound indicator (sprite 69) and the quality indicator (98).
// When the option changes, the old sign shatters into falling, spinning pieces and the new one
// appears.
#include <cstdint>
#include <optional>

#include "display/instance_id.h"
#include "draw/quality.h"

namespace velmora {

struct GameState;

void run_sound_indicator(GameState& game, InstanceId indicator, uint16_t frame);
void run_quality_indicator(GameState& game, InstanceId indicator, uint16_t frame);

// The indicator's sign for a quality: "l_mc", "m_mc" or "h_mc".
std::optional<InstanceId> quality_indicator_child(const GameState& game, InstanceId indicator,
                                                  Quality quality);

// Hides the clip and drops a copy of it under its parent, at the indicator's next shatter depth,
// whose sprite pieces fly apart and fall; the copy goes once its first piece has fallen.
void shatter_clip(GameState& game, InstanceId indicator, InstanceId clip, bool is_quality);

}  // namespace velmora
