#pragma once
// The special prompt special_mc: the field characters open it, and the player has 700 ms to
// press; the answer is left in the HUD's prompt_answer.
#include <cstdint>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// Opens the prompt: the answer waits (-1) until a press or the timeout.
void start_special_prompt(GameState& game);

// The prompt's frame scripts (sprite 479): its "ng" run answers 0, its "ok" run 1 at the end.
void run_special_prompt_frame(GameState& game, InstanceId prompt, uint16_t frame);

// Its closures: the timeout (onEnterFrame) and the press (onMouseDown).
bool special_prompt_timeout(GameState& game, InstanceId prompt);
bool special_prompt_press(GameState& game, InstanceId prompt);

}  // namespace velmora
