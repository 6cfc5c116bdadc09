#pragma once
// The state the audio thread shares with the main thread, and the operations on it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "audio/voice.h"
#include "display/instance_id.h"

namespace velmora {

// Every field is read and written only with `mutex` held.
struct Mixer {
  std::mutex mutex;
  std::vector<Voice> voices;      // in start order
  std::vector<VoiceId> finished;  // voices that ended by themselves, until taken
  uint64_t channels = 0;
  uint32_t sample_rate = 0;
};

// The output stream's data callback: the mix of every voice, clamped to -1..1 (NaN gives 0).
void mix_output_buffer(Mixer& mixer, std::span<float> buffer);

// Removed voices are not reported as finished.
void stop_instance_sounds(Mixer& mixer, InstanceId instance);
void stop_sound_id(Mixer& mixer, uint16_t sound_id);
void stop_all_voices(Mixer& mixer);

bool is_sound_playing(Mixer& mixer, uint16_t sound_id);

// The volume of a voice's owner (none for a voice without one); nothing keeps the gain it has.
using VoiceVolume = std::function<std::optional<float>(std::optional<InstanceId> owner)>;

// Sets each voice's volume from its owner's, in start order. volume_of runs under the mixer's
// lock: it must not call back into the mixer.
void set_voice_volumes(Mixer& mixer, const VoiceVolume& volume_of);

// The ids of voices that ended by themselves since the last call, in the order they ended.
std::vector<VoiceId> take_finished_voices(Mixer& mixer);

}  // namespace velmora
