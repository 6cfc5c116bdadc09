#include "game/title/digit_clips.h"

#include <utility>

#include "game/game_state.h"

namespace velmora {

void set_digit_clip_text(GameState& game, InstanceId clip, std::optional<std::string> text) {
  game.title.digit_clips[clip].text = std::move(text);
}

}  // namespace velmora
