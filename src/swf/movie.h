#pragma once
// The parsed SWF: stage, frame rate, background, the dictionary, exports and the main timeline.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "swf/character.h"
#include "swf/records.h"
#include "swf/sprite_definition.h"

namespace velmora {

struct Movie {
  SpriteDefinition main_timeline;
  std::unordered_map<uint16_t, Character> characters;
  std::unordered_map<std::string, uint16_t> exports;
  float stage_width = 0;
  float stage_height = 0;
  Rgba background{1, 1, 1, 1};
  float frame_rate = 0;
  uint64_t bitmap_bytes = 0;  // decoded pixel bytes of its bitmaps, held within BITMAP_BUDGET
  // The parts of every timeline's place records, shared by all timelines; a name that repeats
  // anywhere in the movie is stored once.
  std::vector<Matrix> place_matrices;
  std::vector<PlaceExtra> place_extras;
  std::vector<ColorTransform> place_color_transforms;
  std::vector<std::string> place_names;
};

inline const Matrix* place_matrix(const Movie& movie, const PlaceRecord& place) {
  return place.matrix == NO_INDEX ? nullptr : &movie.place_matrices[place.matrix];
}
inline const ColorTransform* place_color_transform(const Movie& movie, const PlaceRecord& place) {
  if (place.extra == NO_INDEX) return nullptr;
  const uint32_t index = movie.place_extras[place.extra].color_transform;
  return index == NO_INDEX ? nullptr : &movie.place_color_transforms[index];
}
inline const std::string* place_name(const Movie& movie, const PlaceRecord& place) {
  if (place.extra == NO_INDEX) return nullptr;
  const uint32_t index = movie.place_extras[place.extra].name;
  return index == NO_INDEX ? nullptr : &movie.place_names[index];
}
inline std::optional<uint16_t> place_clip_depth(const Movie& movie, const PlaceRecord& place) {
  if (!(place.flags & PLACE_HAS_CLIP_DEPTH)) return std::nullopt;
  return movie.place_extras[place.extra].clip_depth;
}

// Appends a tag to the timeline's records and the movie's pools, as part of the frame it will
// end in.
void append_display_tag(Movie& movie, SpriteDefinition& sprite, const DisplayTag& tag);
// The stored record as the tag it was read from.
DisplayTag display_tag_of(const Movie& movie, const PlaceRecord& place);

// Walks a tag stream into a timeline, registering definitions, exports and the background in
// movie as it goes. Registrations made before an error stay in movie. slack: how many bytes
// of the same buffer follow bytes; the readers may load them, never read them as data.
std::variant<SpriteDefinition, LoadError> parse_tags(Movie& movie, std::span<const uint8_t> bytes,
                                                     uint64_t slack = 0);

}  // namespace velmora
