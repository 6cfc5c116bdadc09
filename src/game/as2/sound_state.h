#pragma once
// The sound objects' part of the game state: volumes by target, the sound attached to a clip,
// the owners of the voices started through sound objects and the sound-effect clips.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "audio/voice.h"
#include "display/instance_id.h"

namespace velmora {

// Whose volume an entry of the volume table is: the global sound or one display object.
struct SoundTarget {
  struct Global {
    bool operator==(const Global&) const = default;
  };
  struct Instance {
    InstanceId id = 0;
    bool operator==(const Instance&) const = default;
  };
  std::variant<Global, Instance> target;
  bool operator==(const SoundTarget&) const = default;
};

struct SoundTargetHash {
  size_t operator()(const SoundTarget& t) const {
    if (const auto* instance = std::get_if<SoundTarget::Instance>(&t.target)) {
      return std::hash<InstanceId>{}(instance->id) ^ 0x9e3779b97f4a7c15u;
    }
    return 0;
  }
};

// Volume percentages by target; a target without an entry is at 100. Values are kept as set.
using VolumeTable = std::unordered_map<SoundTarget, double, SoundTargetHash>;

// The sound attached to one clip.
struct SoundObject {
  std::optional<std::string> export_name;  // absent when no sound is attached
  std::optional<double> loop_offset;       // seconds; restarted there whenever its voice ends
};

struct SoundState {
  VolumeTable volumes;
  std::unordered_map<InstanceId, SoundObject> sound_objects;
  std::unordered_map<VoiceId, InstanceId> voice_owners;  // voices started through sound objects
  std::unordered_set<InstanceId> sound_clips;  // sound-effect clips: their voices stop with them
};

// Drops everything kept for a removed instance. Its voices are the caller's to stop.
void forget_instance(SoundState& sound, InstanceId id);

}  // namespace velmora
