#include "game/flow/transitions.h"

#include <algorithm>
#include <utility>

#include "game/as2/clip_services.h"
#include "game/as2/sound_objects.h"
#include "game/game_state.h"

namespace velmora {
namespace {

constexpr double FADE_STEP = 10;

double volume_of(const GameState& game, const SoundTarget& target) {
  const auto found = game.sound.volumes.find(target);
  return found == game.sound.volumes.end() ? 100 : found->second;
}

// Each tick the target is 10 points quieter, down to silence; it never finishes.
InstanceClosure transition_volume_fade(SoundTarget target) {
  return [target](GameState& game, InstanceId) {
    set_sound_volume(game, target, std::max(volume_of(game, target) - FADE_STEP, 0.0));
    return false;
  };
}

// A press jumps to the end of the label's run, which the label followed by "skip" marks.
InstanceClosure transition_skip_press(std::string label) {
  return [skip = std::move(label) + "skip"](GameState& game, InstanceId clip) {
    goto_label_and_stop(game, clip, skip);
    return false;
  };
}

}  // namespace

void start_transition(GameState& game, InstanceId clip, const std::string& label,
                      InstanceId fade_target) {
  const SoundTarget target{SoundTarget::Instance{fade_target}};
  game.flow.fade_targets.insert_or_assign(clip, target);
  goto_label_and_play(game, clip, label);
  game.clip_runtime.enter_frame_handlers.insert_or_assign(clip, transition_volume_fade(target));
  game.clip_runtime.mouse_down_handlers.insert_or_assign(clip, transition_skip_press(label));
}

void finish_transition(GameState& game, InstanceId clip, const std::string& label) {
  // Without an entry nothing is silenced: the global sound is the player's own setting, which
  // the next snapshot would save.
  if (const auto target = game.flow.fade_targets.find(clip);
      target != game.flow.fade_targets.end()) {
    set_sound_volume(game, target->second, 0);
  }
  game.clip_runtime.enter_frame_handlers.erase(clip);
  game.clip_runtime.mouse_down_handlers.erase(clip);
  if (const Instance* slot = occupied_slot(game.display_list.slots, clip); slot && slot->parent) {
    goto_label_and_play(game, *slot->parent, label);
  }
  goto_label_and_stop(game, clip, "standby");
}

}  // namespace velmora
