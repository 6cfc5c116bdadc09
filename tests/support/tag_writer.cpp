/*
 * Turns the test's tag structs into whole tags. Each writer sets one flag bit for each optional
 * field present, writes the fixed fields and then the present ones, and passes the body to tag(),
 * which picks the short or long header by body size.
 */
#include "support/tag_writer.h"

namespace velmora::test {

Bytes place_object2(const PlaceObject2& place) {
  uint8_t flags = place.move ? 0x01 : 0x00;
  if (place.character_id) flags |= 0x02;
  if (place.matrix) flags |= 0x04;
  if (place.color_transform) flags |= 0x08;
  if (place.ratio) flags |= 0x10;
  if (place.name) flags |= 0x20;
  if (place.clip_depth) flags |= 0x40;
  BitWriter w;
  w.u8(flags).u16(place.depth);
  // The present fields follow the depth in ascending flag-bit order, from 0x02 up to 0x40.
  if (place.character_id) w.u16(*place.character_id);
  if (place.matrix) w.raw(*place.matrix);
  if (place.color_transform) w.raw(*place.color_transform);
  if (place.ratio) w.u16(*place.ratio);
  if (place.name) w.string(*place.name);
  if (place.clip_depth) w.u16(*place.clip_depth);
  return tag(26, w.finish());
}

Bytes remove_object2(uint16_t depth) {
  return tag(28, BitWriter{}.u16(depth).finish());
}

Bytes start_sound(const StartSound& start) {
  uint8_t flags = 0;
  if (start.sync_stop) flags |= 0x20;
  if (start.sync_no_multiple) flags |= 0x10;
  if (start.envelope) flags |= 0x08;
  if (start.loops) flags |= 0x04;
  if (start.out_point) flags |= 0x02;
  if (start.in_point) flags |= 0x01;
  BitWriter w;
  w.u16(start.sound_id).u8(flags);
  // The optional fields also go in ascending flag-bit order: in point (0x01) first and envelope
  // (0x08) last.
  if (start.in_point) w.u32(*start.in_point);
  if (start.out_point) w.u32(*start.out_point);
  if (start.loops) w.u16(*start.loops);
  if (start.envelope) {
    // A one-byte point count, then 8 bytes per point: the 32-bit position and the two 16-bit
    // levels.
    w.u8(static_cast<uint8_t>(start.envelope->size()));
    for (const EnvelopeLevel& p : *start.envelope) w.u32(p.pos44).u16(p.left).u16(p.right);
  }
  return tag(15, w.finish());
}

Bytes frame_label(const std::string& name) {
  return tag(43, BitWriter{}.string(name).finish());
}

Bytes export_assets(const std::vector<std::pair<uint16_t, std::string>>& exports) {
  BitWriter w;
  w.u16(static_cast<uint16_t>(exports.size()));
  for (const auto& [id, name] : exports) w.u16(id).string(name);
  return tag(56, w.finish());
}

Bytes define_sprite(uint16_t sprite_id, const std::vector<Bytes>& tags, uint16_t frame_count) {
  BitWriter w;
  // The frame count is written as given; nothing counts the ShowFrame tags among the children.
  w.u16(sprite_id).u16(frame_count).raw(concat(tags));
  return tag(39, w.finish());
}

Bytes set_background_color(uint8_t r, uint8_t g, uint8_t b) {
  return tag(9, BitWriter{}.rgb(r, g, b).finish());
}

}  // namespace velmora::test
