#pragma once
// Writers for the timeline tags, each returning one whole tag (header and body) ready to be
// concatenated into a tag stream or a DefineSprite body.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/swf_builder.h"

namespace velmora::test {

// PlaceObject2: each optional field present sets its flag. matrix and color_transform are the
// record bytes as BitWriter::matrix and BitWriter::cxform write them.
struct PlaceObject2 {
  uint16_t depth = 1;
  bool move = false;
  std::optional<uint16_t> character_id;
  std::optional<Bytes> matrix;
  std::optional<Bytes> color_transform;
  std::optional<uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<uint16_t> clip_depth;
};
Bytes place_object2(const PlaceObject2& place);

Bytes remove_object2(uint16_t depth);

struct EnvelopeLevel {
  uint32_t pos44 = 0;
  uint16_t left = 0;
  uint16_t right = 0;
};

// StartSound: each optional field present sets its flag.
struct StartSound {
  uint16_t sound_id = 1;
  bool sync_stop = false;
  bool sync_no_multiple = false;
  std::optional<uint32_t> in_point;
  std::optional<uint32_t> out_point;
  std::optional<uint16_t> loops;
  std::optional<std::vector<EnvelopeLevel>> envelope;
};
Bytes start_sound(const StartSound& start);

Bytes frame_label(const std::string& name);

Bytes export_assets(const std::vector<std::pair<uint16_t, std::string>>& exports);

// The tags are concatenated as given: add end_tag() yourself where the sprite should have one.
Bytes define_sprite(uint16_t sprite_id, const std::vector<Bytes>& tags, uint16_t frame_count = 1);

Bytes set_background_color(uint8_t r, uint8_t g, uint8_t b);

}  // namespace velmora::test
