#pragma once
// The frames of a sprite or of the main timeline, as read from the tag stream.
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "swf/arena.h"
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
  std::pmr::vector<EnvelopePoint> envelope;
  bool operator==(const SoundInfo&) const = default;
};

struct SoundStart {
  uint16_t sound_id = 0;
  SoundInfo info;
  bool operator==(const SoundStart&) const = default;
};

// One PlaceObject2 or RemoveObject2 as stored. The matrix is an index into the movie's
// place_matrices; the parts a placement rarely carries (name, colour transform, clip depth) sit
// behind one index into the movie's place_extras. NO_INDEX marks a part the tag lacks.
inline constexpr uint32_t NO_INDEX = UINT32_MAX;
inline constexpr uint8_t PLACE_MOVE = 0x01;
inline constexpr uint8_t PLACE_HAS_CHARACTER = 0x02;
inline constexpr uint8_t PLACE_HAS_RATIO = 0x04;
inline constexpr uint8_t PLACE_HAS_CLIP_DEPTH = 0x08;
inline constexpr uint8_t PLACE_REMOVE = 0x80;  // a RemoveObject2: only depth is meaningful

struct PlaceRecord {
  uint32_t matrix = NO_INDEX;
  uint32_t extra = NO_INDEX;
  uint16_t depth = 0;
  uint16_t character_id = 0;
  uint16_t ratio = 0;
  uint8_t flags = 0;
  bool operator==(const PlaceRecord&) const = default;
};
// Timelines hold one record per tag of every frame: keep them dense.
static_assert(sizeof(PlaceRecord) == 16);

// The rare parts of a placement, each an index into a movie-wide pool or a plain value.
struct PlaceExtra {
  uint32_t name = NO_INDEX;             // into the movie's place_names
  uint32_t color_transform = NO_INDEX;  // into the movie's place_color_transforms
  uint16_t clip_depth = 0;              // meaningful with PLACE_HAS_CLIP_DEPTH
  bool operator==(const PlaceExtra&) const = default;
};

// A frame's tags and sound starts as ranges of its timeline's arrays.
struct FrameRecord {
  uint32_t first_tag = 0;
  uint32_t tag_count = 0;
  uint32_t first_sound = 0;
  uint32_t sound_count = 0;
  bool operator==(const FrameRecord&) const = default;
};

struct SpriteDefinition {
  std::pmr::vector<FrameRecord> frames;
  StringMap<uint16_t> labels;  // label -> 1-based frame
  std::pmr::vector<PlaceRecord> tags;
  std::pmr::vector<SoundStart> sounds;
};

inline std::span<const PlaceRecord> frame_tags(const SpriteDefinition& sprite,
                                               const FrameRecord& frame) {
  return std::span(sprite.tags).subspan(frame.first_tag, frame.tag_count);
}
inline std::span<const SoundStart> frame_sounds(const SpriteDefinition& sprite,
                                                const FrameRecord& frame) {
  return std::span(sprite.sounds).subspan(frame.first_sound, frame.sound_count);
}

SpriteDefinition new_sprite_definition();
// The same with every container allocating from memory.
SpriteDefinition new_sprite_definition(std::pmr::memory_resource* memory);

}  // namespace velmora
