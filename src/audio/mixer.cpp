#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace velmora {
namespace {

template <typename Pred>
void remove_voices(Mixer& mixer, Pred pred) {
  const std::lock_guard lock(mixer.mutex);
  std::erase_if(mixer.voices, pred);
}

}  // namespace

void mix_output_buffer(Mixer& mixer, std::span<float> buffer) {
  const std::lock_guard lock(mixer.mutex);
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  const double output_rate = static_cast<double>(mixer.sample_rate);
  const uint64_t channels = mixer.channels == 0 ? 1 : mixer.channels;
  // One in-place pass: ended voices go, the others move up and keep their order. Written out
  // because mixing changes the voices, which a removal predicate must not do.
  std::vector<Voice>& voices = mixer.voices;
  size_t kept = 0;
  for (size_t i = 0; i < voices.size(); ++i) {
    if (!mix_voice(voices[i], buffer, output_rate, channels, mixer.finished)) continue;
    if (kept != i) voices[kept] = std::move(voices[i]);
    ++kept;
  }
  voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(kept), voices.end());
  // A NaN (one bad volume makes the whole buffer NaN) would reach the device as full-scale
  // clicks once it is converted to integers; it plays as silence instead.
  for (float& sample : buffer) {
    if (std::isnan(sample))
      sample = 0.0f;
    else if (sample > 1.0f)
      sample = 1.0f;
    else if (sample < -1.0f)
      sample = -1.0f;
  }
}

void stop_instance_sounds(Mixer& mixer, InstanceId instance) {
  remove_voices(mixer, [instance](const Voice& voice) { return voice.owner == instance; });
}

void stop_sound_id(Mixer& mixer, uint16_t sound_id) {
  remove_voices(mixer, [sound_id](const Voice& voice) { return voice.sound_id == sound_id; });
}

void stop_all_voices(Mixer& mixer) {
  std::vector<Voice> dropped;
  {
    const std::lock_guard lock(mixer.mutex);
    dropped.swap(mixer.voices);
  }
  // The voices' sounds are released here, outside the lock the audio thread waits on.
}

bool is_sound_playing(Mixer& mixer, uint16_t sound_id) {
  const std::lock_guard lock(mixer.mutex);
  return std::any_of(mixer.voices.begin(), mixer.voices.end(),
                     [sound_id](const Voice& voice) { return voice.sound_id == sound_id; });
}

void set_voice_volumes(Mixer& mixer, const VoiceVolume& volume_of) {
  const std::lock_guard lock(mixer.mutex);
  for (Voice& voice : mixer.voices) {
    if (const std::optional<float> volume = volume_of(voice.owner)) voice.volume = *volume;
  }
}

std::vector<VoiceId> take_finished_voices(Mixer& mixer) {
  const std::lock_guard lock(mixer.mutex);
  return std::exchange(mixer.finished, {});
}

}  // namespace velmora
