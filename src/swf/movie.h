#pragma once
// The parsed SWF: stage, frame rate, background, the dictionary, exports and the main timeline.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>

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
};

// Walks a tag stream into a timeline, registering definitions, exports and the background in
// movie as it goes. Registrations made before an error stay in movie. slack: how many bytes
// of the same buffer follow bytes; the readers may load them, never read them as data.
std::variant<SpriteDefinition, LoadError> parse_tags(Movie& movie, std::span<const uint8_t> bytes,
                                                     uint64_t slack = 0);

}  // namespace velmora
