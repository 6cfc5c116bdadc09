// The tag-stream walker: frames, labels, sound starts and display-list changes of a timeline,
// with every definition, export and the background registered in the movie on the way.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "swf/character.h"
#include "swf/movie.h"
#include "swf/reader.h"
#include "swf/timeline.h"

namespace velmora {

SpriteDefinition new_sprite_definition() {
  return {};
}

namespace {

constexpr uint16_t TAG_END = 0;
constexpr uint16_t TAG_SHOW_FRAME = 1;
constexpr uint16_t TAG_SET_BACKGROUND_COLOR = 9;
constexpr uint16_t TAG_START_SOUND = 15;
constexpr uint16_t TAG_PLACE_OBJECT2 = 26;
constexpr uint16_t TAG_REMOVE_OBJECT2 = 28;
constexpr uint16_t TAG_DEFINE_SPRITE = 39;
constexpr uint16_t TAG_FRAME_LABEL = 43;
constexpr uint16_t TAG_EXPORT_ASSETS = 56;

// Authoring tools never nest sprites; the bound keeps crafted data from exhausting the stack.
constexpr unsigned MAX_SPRITE_NESTING = 32;
// Frame numbers are 16-bit everywhere downstream (labels, goto targets).
constexpr size_t MAX_FRAMES = 65535;

// Fills place where it will stay (a place record is large; copying it costs more than reading).
bool read_place_object2(SwfReader& r, PlaceTag& place) {
  auto flags = r.read_u8();
  auto depth = r.read_u16();
  if (!flags || !depth) return false;
  place.depth = *depth;
  place.move = (*flags & 0x01) != 0;
  if (*flags & 0x02) {
    place.character_id = r.read_u16();
    if (!place.character_id) return false;
  }
  if (*flags & 0x04) {
    place.matrix = read_matrix(r);
    if (!place.matrix) return false;
  }
  if (*flags & 0x08) {
    place.color_transform = read_cxform_with_alpha(r);
    if (!place.color_transform) return false;
  }
  if (*flags & 0x10) {
    place.ratio = r.read_u16();
    if (!place.ratio) return false;
  }
  if (*flags & 0x20) {
    place.name = read_string(r);
    if (!place.name) return false;
  }
  if (*flags & 0x40) {
    place.clip_depth = r.read_u16();
    if (!place.clip_depth) return false;
  }
  // Bit 7 announces clip actions: bytecode, which is never read.
  return true;
}

std::optional<SoundStart> read_start_sound(SwfReader& r) {
  auto sound_id = r.read_u16();
  auto flags = r.read_u8();
  if (!sound_id || !flags) return std::nullopt;
  SoundStart start;
  start.sound_id = *sound_id;
  SoundInfo& info = start.info;
  info.sync_stop = (*flags & 0x20) != 0;
  info.sync_no_multiple = (*flags & 0x10) != 0;
  if (*flags & 0x01) {
    info.in_point = r.read_u32();
    if (!info.in_point) return std::nullopt;
  }
  if (*flags & 0x02) {
    info.out_point = r.read_u32();
    if (!info.out_point) return std::nullopt;
  }
  if (*flags & 0x04) {
    auto loops = r.read_u16();
    if (!loops) return std::nullopt;
    info.loops = *loops;
  }
  if (*flags & 0x08) {
    auto count = r.read_u8();
    if (!count) return std::nullopt;
    info.envelope.reserve(*count);
    for (unsigned i = 0; i < *count; ++i) {
      auto pos44 = r.read_u32();
      auto left = r.read_u16();
      auto right = r.read_u16();
      if (!pos44 || !left || !right) return std::nullopt;
      info.envelope.push_back(
          {*pos44, static_cast<float>(*left) / 32768.0f, static_cast<float>(*right) / 32768.0f});
    }
  }
  return start;
}

// Registers each export as it is read, so a failure keeps the ones before it.
bool read_export_assets(SwfReader& r, Movie& movie) {
  auto count = r.read_u16();
  if (!count) return false;
  for (unsigned i = 0; i < *count; ++i) {
    auto id = r.read_u16();
    if (!id) return false;
    auto name = read_string(r);
    if (!name) return false;
    movie.exports.insert_or_assign(std::move(*name), *id);
  }
  return true;
}

std::variant<SpriteDefinition, LoadError> walk_tags(Movie& movie, std::span<const uint8_t> bytes,
                                                    unsigned nesting);

// Too many frames is a fault of the timeline's container: the header for the main timeline,
// the DefineSprite for a sprite.
LoadError too_many_frames_error(unsigned nesting) {
  return nesting == 0 ? unreadable_header_error() : unreadable_sprite_error();
}

std::optional<LoadError> define_sprite(Movie& movie, std::span<const uint8_t> body,
                                       unsigned nesting) {
  if (body.size() < 4 || nesting >= MAX_SPRITE_NESTING) return unreadable_sprite_error();
  const uint16_t sprite_id = static_cast<uint16_t>(body[0] | (body[1] << 8));
  // Bytes 2 and 3 hold the sprite's frame count, which the frames themselves supersede.
  auto result = walk_tags(movie, body.subspan(4), nesting + 1);
  if (auto* error = std::get_if<LoadError>(&result)) return std::move(*error);
  movie.characters.insert_or_assign(sprite_id,
                                    Character{std::move(std::get<SpriteDefinition>(result))});
  return std::nullopt;
}

// Handles one tag body. Returns true when the tag ends the walk.
std::variant<bool, LoadError> handle_tag(Movie& movie, uint16_t code, std::span<const uint8_t> body,
                                         unsigned nesting, SpriteDefinition& sprite,
                                         FrameRecord& frame) {
  SwfReader r(body);
  switch (code) {
    case TAG_END:
      return true;
    case TAG_SHOW_FRAME:
      if (sprite.frames.size() >= MAX_FRAMES) return too_many_frames_error(nesting);
      sprite.frames.push_back(std::move(frame));
      frame = FrameRecord{};
      return false;
    case TAG_SET_BACKGROUND_COLOR: {
      auto color = read_rgb(r);
      if (!color) return unreadable_error("background", code);
      movie.background = *color;
      return false;
    }
    case TAG_START_SOUND: {
      auto start = read_start_sound(r);
      if (!start) return unreadable_error("sound start", code);
      frame.sound_starts.push_back(std::move(*start));
      return false;
    }
    case TAG_PLACE_OBJECT2: {
      auto& place =
          std::get<PlaceTag>(frame.display_tags.emplace_back(std::in_place_type<PlaceTag>));
      // On failure the walk ends and the frame is dropped with the partial record.
      if (!read_place_object2(r, place)) return unreadable_error("placement", code);
      return false;
    }
    case TAG_REMOVE_OBJECT2: {
      auto depth = r.read_u16();
      if (!depth) return unreadable_error("removal", code);
      frame.display_tags.emplace_back(RemoveTag{*depth});
      return false;
    }
    case TAG_DEFINE_SPRITE:
      if (auto error = define_sprite(movie, body, nesting)) return std::move(*error);
      return false;
    case TAG_FRAME_LABEL: {
      auto name = read_string(r);
      if (!name) return unreadable_error("label", code);
      // The label's frame is the one being built; it must stay a valid 16-bit frame number.
      if (sprite.frames.size() >= MAX_FRAMES) return too_many_frames_error(nesting);
      sprite.labels.insert_or_assign(std::move(*name),
                                     static_cast<uint16_t>(sprite.frames.size() + 1));
      return false;
    }
    case TAG_EXPORT_ASSETS:
      if (!read_export_assets(r, movie)) return unreadable_error("exports", code);
      return false;
    default: {
      auto definition = parse_definition(code, r, movie.bitmap_bytes);
      if (definition) {
        movie.characters.insert_or_assign(definition->first, std::move(definition->second));
      } else if (is_definition_code(code)) {
        return unreadable_error("definition", code);
      }
      return false;
    }
  }
}

std::variant<SpriteDefinition, LoadError> walk_tags(Movie& movie, std::span<const uint8_t> bytes,
                                                    unsigned nesting) {
  SpriteDefinition sprite = new_sprite_definition();
  FrameRecord frame;
  const uint64_t end = bytes.size();
  uint64_t p = 0;
  while (p < end) {
    if (end - p < 2) return truncated_tag_error();
    const uint16_t header = static_cast<uint16_t>(bytes[p] | (bytes[p + 1] << 8));
    const uint16_t code = header >> 6;
    uint64_t length = header & 0x3F;
    uint64_t body_start = p + 2;
    if (length == 0x3F) {
      if (end - p < 6) return truncated_tag_error();
      length = static_cast<uint64_t>(bytes[p + 2]) | (static_cast<uint64_t>(bytes[p + 3]) << 8) |
               (static_cast<uint64_t>(bytes[p + 4]) << 16) |
               (static_cast<uint64_t>(bytes[p + 5]) << 24);
      body_start = p + 6;
    }
    // body_start <= end here and length < 2^32, so neither side can overflow.
    if (length > end - body_start) return truncated_tag_error();
    auto handled =
        handle_tag(movie, code, bytes.subspan(body_start, length), nesting, sprite, frame);
    if (auto* error = std::get_if<LoadError>(&handled)) return std::move(*error);
    if (std::get<bool>(handled)) break;
    p = body_start + length;
  }
  if (!frame.display_tags.empty() || !frame.sound_starts.empty()) {
    if (sprite.frames.size() >= MAX_FRAMES) return too_many_frames_error(nesting);
    sprite.frames.push_back(std::move(frame));
  }
  return sprite;
}

}  // namespace

std::variant<SpriteDefinition, LoadError> parse_tags(Movie& movie, std::span<const uint8_t> bytes) {
  return walk_tags(movie, bytes, 0);
}

}  // namespace velmora
