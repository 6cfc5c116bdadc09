/*
 * Keeps sound volumes as percentages by target, either the global target or an instance, and turns
 * them into voice gains. effective_volume multiplies the global percentage by the percentage of
 * the instance and of each ancestor, with any target not in the table counting as 100.
 * start_sound_object starts an instance's exported sound at that gain and records the voice's
 * owner; refresh_voice_volumes applies the current gains to every mixer voice.
 */
#include "game/sound_objects.h"

#include <mutex>

#include "audio/output.h"

namespace velmora {

namespace {

double percent_of(const VolumeTable& volumes, const SoundTarget& target) {
  const auto entry = volumes.find(target);
  return entry == volumes.end() ? 100.0 : entry->second;
}

}  // namespace

void set_sound_volume(Stage& stage, SoundTarget target, double percent) {
  stage.volumes.insert_or_assign(target, percent);
}

std::optional<float> effective_volume(const std::vector<InstanceSlot>& slots,
                                      const VolumeTable& volumes, SoundTarget target) {
  // Example: global 50, the instance 80 and its parent unset give 0.5 × 0.8 × 1 = 0.4.
  double gain = percent_of(volumes, SoundTarget{SoundTarget::Global{}}) / 100.0;
  const auto* start = std::get_if<SoundTarget::Instance>(&target.target);
  if (!start) return static_cast<float>(gain);
  std::optional<InstanceId> id = start->id;
  while (id) {
    const Instance* slot = occupied_slot(slots, *id);
    // A gap in the parent chain gives nothing: start_sound_object then uses volume 0, and
    // refresh_voice_volumes leaves that voice's volume unchanged.
    if (!slot) return std::nullopt;
    gain *= percent_of(volumes, SoundTarget{SoundTarget::Instance{*id}}) / 100.0;
    id = slot->parent;
  }
  return static_cast<float>(gain);
}

void start_sound_object(Stage& stage, InstanceId instance, double position) {
  const auto object = stage.sound_objects.find(instance);
  // Without an export name, or with one missing from the movie's exports, nothing starts.
  if (object == stage.sound_objects.end() || !object->second.export_name) return;
  const auto exported = stage.movie->exports.find(*object->second.export_name);
  if (exported == stage.movie->exports.end()) return;
  const float volume = effective_volume(stage.display_list.slots, stage.volumes,
                                        SoundTarget{SoundTarget::Instance{instance}})
                           .value_or(0.0f);
  const std::optional<VoiceId> voice = start_sound(stage.audio, *stage.movie, exported->second,
                                                   instance, position, 1, nullptr, volume);
  if (voice) stage.voice_owners.insert_or_assign(*voice, instance);
}

void refresh_voice_volumes(Mixer& mixer, const Stage& stage) {
  // The mixer's mutex is held while any voice is changed.
  const std::lock_guard lock(mixer.mutex);
  for (Voice& voice : mixer.voices) {
    const SoundTarget target = voice.owner ? SoundTarget{SoundTarget::Instance{*voice.owner}}
                                           : SoundTarget{SoundTarget::Global{}};
    const std::optional<float> gain =
        effective_volume(stage.display_list.slots, stage.volumes, target);
    if (gain) voice.volume = *gain;
  }
}

}  // namespace velmora
