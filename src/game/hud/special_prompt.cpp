/*
 * Runs the special prompt's answer window. start_special_prompt shows the prompt, records the
 * start time, installs the timeout as the enter-frame handler and the press as the mouse-down
 * handler, and plays "wait". Whichever of the two acts first removes the other's handler, then
 * jumps to "ng" or "ok". The frame scripts along those runs hide the prompt and set prompt_answer.
 */
#include "game/hud/special_prompt.h"

#include "game/as2/clip_services.h"
#include "game/game_state.h"

namespace velmora {
namespace {

// A press at exactly this many ms still counts.
constexpr double PROMPT_MS = 700;

bool over_menu(const GameState& game) {
  return game.menu_clip.has_value() && game.hud.menu_any_hovered;
}

bool globally_paused(const GameState& game, InstanceId id) {
  const auto pause = game.clip_runtime.pause_states.find(id);
  return pause != game.clip_runtime.pause_states.end() && pause->second.paused;
}

void hide(GameState& game, InstanceId prompt) {
  stop_instance(game, prompt);
  set_visible(game, prompt, false);
}

}  // namespace

void start_special_prompt(GameState& game) {
  // Without a special clip nothing opens, and prompt_answer keeps its value.
  if (!game.special_clip) return;
  const InstanceId prompt = *game.special_clip;
  game.hud.prompt_answer = -1;
  set_visible(game, prompt, true);
  game.hud.prompt_started_ms = game.clock_ms;
  game.clip_runtime.enter_frame_handlers.insert_or_assign(prompt,
                                                          InstanceClosure(&special_prompt_timeout));
  game.clip_runtime.mouse_down_handlers.insert_or_assign(prompt,
                                                         InstanceClosure(&special_prompt_press));
  goto_label_and_play(game, prompt, "wait");
}

void run_special_prompt_frame(GameState& game, InstanceId prompt, uint16_t frame) {
  switch (frame) {
    case 1:
      hide(game, prompt);
      // Frame 1 leaves the prompt hidden with the answer at 0.
      game.hud.prompt_answer = 0;
      break;
    case 31:
      stop_instance(game, prompt);
      break;
    case 32:
      game.hud.prompt_answer = 0;
      break;
    case 41:
      hide(game, prompt);
      break;
    case 61:
      hide(game, prompt);
      game.hud.prompt_answer = 1;
      break;
    default:
      break;
  }
}

bool special_prompt_timeout(GameState& game, InstanceId prompt) {
  // Because the comparison is negated, a NaN time difference keeps the prompt waiting instead of
  // timing out.
  if (!(game.clock_ms - game.hud.prompt_started_ms > PROMPT_MS)) return false;
  game.clip_runtime.mouse_down_handlers.erase(prompt);
  set_visible(game, prompt, true);
  goto_label_and_play(game, prompt, "ng");
  return true;
}

bool special_prompt_press(GameState& game, InstanceId prompt) {
  // A press over the open menu, or while the prompt is paused, is ignored, and the timeout keeps
  // running.
  if (over_menu(game) || globally_paused(game, prompt)) return false;
  set_visible(game, prompt, true);
  game.clip_runtime.enter_frame_handlers.erase(prompt);
  goto_label_and_play(game, prompt, "ok");
  return true;
}

}  // namespace velmora
