#pragma once
// ActionScript-style sound objects and volumes: per-clip and global volume percentages, where a
// clip's volume also scales every clip inside it, and the sound attached to a clip.
#include <optional>
#include <vector>

#include "audio/mixer.h"
#include "display/display_list.h"
#include "display/instance_id.h"
#include "game/as2/sound_state.h"

namespace velmora {

struct GameState;

// Sets the target's percentage; playing voices follow at the next refresh_voice_volumes.
void set_sound_volume(GameState& game, SoundTarget target, double percent);

// The linear gain for the target: the global volume times the volumes of the instance and every
// ancestor up to the root. None when the instance or one of its ancestors is gone.
std::optional<float> effective_volume(const std::vector<InstanceSlot>& slots,
                                      const VolumeTable& volumes, SoundTarget target);

// The volume a sound the instance starts plays at: its effective volume, or silence when the
// instance is already gone.
float start_volume(const GameState& game, InstanceId instance);

// Starts the instance's attached sound once at `position` seconds and remembers the instance as
// the voice's owner. Does nothing without an attached, exported, playable sound.
void start_sound_object(GameState& game, InstanceId instance, double position);

// Gives each playing voice its owner's current effective volume; a voice whose owner is gone
// keeps the gain it has.
void refresh_voice_volumes(Mixer& mixer, const GameState& game);

}  // namespace velmora
