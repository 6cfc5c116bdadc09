/*
 * Removes every sound entry keyed by the instance, and every voice-owner entry pointing at it.
 */
#include "game/as2/sound_state.h"

namespace velmora {

void forget_instance(SoundState& sound, InstanceId id) {
  sound.sound_objects.erase(id);
  sound.sound_clips.erase(id);
  std::erase_if(sound.voice_owners, [id](const auto& entry) { return entry.second == id; });
  sound.volumes.erase(SoundTarget{SoundTarget::Instance{id}});
}

}  // namespace velmora
