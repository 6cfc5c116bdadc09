#pragma once
// The frames of a sprite or of the main timeline, as read from the tag stream.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "swf/records.h"

namespace velmora {

// PlaceObject2. Depths stay as stored in the file (the display list subtracts 16384).
struct PlaceTag {
  std::optional<std::string> name;
  std::optional<Matrix> matrix;
  std::optional<ColorTransform> color_transform;
  std::optional<uint16_t> character_id;
  std::optional<uint16_t> ratio;
  std::optional<uint16_t> clip_depth;
  uint16_t depth = 0;
  bool move = false;
  bool operator==(const PlaceTag&) const = default;
};

// RemoveObject2.
struct RemoveTag {
  uint16_t depth = 0;
  bool operator==(const RemoveTag&) const = default;
};

using DisplayTag = std::variant<PlaceTag, RemoveTag>;

struct EnvelopePoint {
  uint32_t pos44 = 0;  // in 44.1 kHz samples
  float left = 0;
  float right = 0;
  bool operator==(const EnvelopePoint&) const = default;
};

struct SoundInfo {
  bool sync_stop = false;
  bool sync_no_multiple = false;
  std::optional<uint32_t> in_point;
  std::optional<uint32_t> out_point;
  uint16_t loops = 1;
  std::vector<EnvelopePoint> envelope;
  bool operator==(const SoundInfo&) const = default;
};

struct SoundStart {
  uint16_t sound_id = 0;
  SoundInfo info;
  bool operator==(const SoundStart&) const = default;
};

struct FrameRecord {
  std::vector<DisplayTag> display_tags;
  std::vector<SoundStart> sound_starts;
};

struct SpriteDefinition {
  std::vector<FrameRecord> frames;
  std::unordered_map<std::string, uint16_t> labels;  // label -> 1-based frame
};

SpriteDefinition new_sprite_definition();

}  // namespace velmora
