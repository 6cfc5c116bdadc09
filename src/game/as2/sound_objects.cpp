/*
 * Works out sound gains from the volume table and the display tree, and starts the sounds attached
 * to clips. effective_volume multiplies the global percentage by the percentages of the instance
 * and of each of its ancestors. start_volume uses it for the voice that start_sound_object
 * creates, and refresh_voice_volumes uses it for every playing voice through the mixer's callback.
 */
#include "game/as2/sound_objects.h"

#include "audio/output.h"
#include "base/saturate.h"
#include "game/game_state.h"

namespace velmora {

namespace {

double percent_of(const VolumeTable& volumes, const SoundTarget& target) {
  const auto entry = volumes.find(target);
  // A target with no entry plays at full volume.
  return entry == volumes.end() ? 100.0 : entry->second;
}

}  // namespace

void set_sound_volume(GameState& game, SoundTarget target, double percent) {
  game.sound.volumes.insert_or_assign(target, percent);
}

std::optional<float> effective_volume(const std::vector<InstanceSlot>& slots,
                                      const VolumeTable& volumes, SoundTarget target) {
  // Global 50 and a clip at 80 whose parent has no entry give 0.5 × 0.8 × 1.0 = 0.4.
  double gain = percent_of(volumes, SoundTarget{SoundTarget::Global{}}) / 100.0;
  const auto* start = std::get_if<SoundTarget::Instance>(&target.target);
  if (!start) return saturate_to_float(gain);
  std::optional<InstanceId> id = start->id;
  while (id) {
    const Instance* slot = occupied_slot(slots, *id);
    // The walk ends at the root, whose parent is empty; a vacant slot anywhere on the chain gives
    // none.
    if (!slot) return std::nullopt;
    gain *= percent_of(volumes, SoundTarget{SoundTarget::Instance{*id}}) / 100.0;
    id = slot->parent;
  }
  return saturate_to_float(gain);
}

void start_sound_object(GameState& game, InstanceId instance, double position) {
  const auto object = game.sound.sound_objects.find(instance);
  if (object == game.sound.sound_objects.end() || !object->second.export_name) return;
  const auto exported = game.movie->exports.find(*object->second.export_name);
  if (exported == game.movie->exports.end()) return;
  const std::optional<VoiceId> voice =
      start_sound(game.audio, *game.movie, exported->second, instance, position, 1, nullptr,
                  start_volume(game, instance));
  // The owner is recorded only when start_sound returned a voice.
  if (voice) game.sound.voice_owners.insert_or_assign(*voice, instance);
}

float start_volume(const GameState& game, InstanceId instance) {
  return effective_volume(game.display_list.slots, game.sound.volumes,
                          SoundTarget{SoundTarget::Instance{instance}})
      .value_or(0.0f);
}

void refresh_voice_volumes(Mixer& mixer, const GameState& game) {
  set_voice_volumes(mixer, [&game](std::optional<InstanceId> owner) {
    const SoundTarget target =
        owner ? SoundTarget{SoundTarget::Instance{*owner}} : SoundTarget{SoundTarget::Global{}};
    return effective_volume(game.display_list.slots, game.sound.volumes, target);
  });
}

}  // namespace velmora
