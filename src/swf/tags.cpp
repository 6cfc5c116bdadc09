// The tag-stream walker: frames, labels, sound starts and display-list changes of a timeline,
// with every definition, export and the background registered in the movie on the way.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "swf/character.h"
#include "swf/movie.h"
#include "swf/reader.h"
#include "swf/sprite_definition.h"

namespace velmora {

SpriteDefinition new_sprite_definition() {
  return {};
}

SpriteDefinition new_sprite_definition(std::pmr::memory_resource* memory) {
  return SpriteDefinition{std::pmr::vector<FrameRecord>(memory), StringMap<uint16_t>(memory),
                          std::pmr::vector<PlaceRecord>(memory),
                          std::pmr::vector<SoundStart>(memory)};
}

namespace {

// The record's extra, added to the movie's pool on first use.
PlaceExtra& place_extra(Movie& movie, PlaceRecord& record) {
  if (record.extra == NO_INDEX) {
    record.extra = static_cast<uint32_t>(movie.place_extras.size());
    movie.place_extras.emplace_back();
  }
  return movie.place_extras[record.extra];
}

void set_place_matrix(Movie& movie, PlaceRecord& record, const Matrix& matrix) {
  record.matrix = static_cast<uint32_t>(movie.place_matrices.size());
  movie.place_matrices.push_back(matrix);
}

void set_place_color_transform(Movie& movie, PlaceRecord& record, const ColorTransform& cxform) {
  const auto index = static_cast<uint32_t>(movie.place_color_transforms.size());
  movie.place_color_transforms.push_back(cxform);
  place_extra(movie, record).color_transform = index;
}

void set_place_clip_depth(Movie& movie, PlaceRecord& record, uint16_t clip_depth) {
  place_extra(movie, record).clip_depth = clip_depth;
  record.flags |= PLACE_HAS_CLIP_DEPTH;
}

}  // namespace

void append_display_tag(Movie& movie, SpriteDefinition& sprite, const DisplayTag& tag) {
  PlaceRecord record;
  if (const auto* remove = std::get_if<RemoveTag>(&tag)) {
    record.depth = remove->depth;
    record.flags = PLACE_REMOVE;
    sprite.tags.push_back(record);
    return;
  }
  const PlaceTag& place = std::get<PlaceTag>(tag);
  record.depth = place.depth;
  if (place.move) record.flags |= PLACE_MOVE;
  if (place.character_id) {
    record.character_id = *place.character_id;
    record.flags |= PLACE_HAS_CHARACTER;
  }
  if (place.ratio) {
    record.ratio = *place.ratio;
    record.flags |= PLACE_HAS_RATIO;
  }
  if (place.clip_depth) set_place_clip_depth(movie, record, *place.clip_depth);
  if (place.matrix) set_place_matrix(movie, record, *place.matrix);
  if (place.color_transform) set_place_color_transform(movie, record, *place.color_transform);
  if (place.name) {
    place_extra(movie, record).name = static_cast<uint32_t>(movie.place_names.size());
    movie.place_names.emplace_back(*place.name);
  }
  sprite.tags.push_back(record);
}

DisplayTag display_tag_of(const Movie& movie, const PlaceRecord& record) {
  if (record.flags & PLACE_REMOVE) return RemoveTag{record.depth};
  PlaceTag place;
  place.depth = record.depth;
  place.move = (record.flags & PLACE_MOVE) != 0;
  if (record.flags & PLACE_HAS_CHARACTER) place.character_id = record.character_id;
  if (record.flags & PLACE_HAS_RATIO) place.ratio = record.ratio;
  place.clip_depth = place_clip_depth(movie, record);
  if (const Matrix* matrix = place_matrix(movie, record)) place.matrix = *matrix;
  if (const ColorTransform* cxform = place_color_transform(movie, record)) {
    place.color_transform = *cxform;
  }
  if (const std::pmr::string* name = place_name(movie, record)) place.name = *name;
  return place;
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

// A timeline as the walker builds it, before it is copied out at its exact size: one per
// nesting level, kept from sprite to sprite so that its vectors grow only for the largest.
// Its labels and envelopes already live in the movie's arena.
struct TimelineScratch {
  std::vector<FrameRecord> frames;
  std::vector<std::pair<std::pmr::string, uint16_t>> labels;  // in tag order
  std::vector<PlaceRecord> tags;
  std::vector<SoundStart> sounds;

  void clear() {
    frames.clear();
    labels.clear();
    tags.clear();
    sounds.clear();
  }
};

TimelineScratch& timeline_scratch(unsigned nesting) {
  thread_local std::array<TimelineScratch, MAX_SPRITE_NESTING + 1> scratch;
  return scratch[nesting];
}

// Empties a level's scratch however its walk ends: what it holds belongs to one movie's arena.
struct ScratchLease {
  TimelineScratch& timeline;
  explicit ScratchLease(TimelineScratch& t) : timeline(t) { timeline.clear(); }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  ~ScratchLease() { timeline.clear(); }
};

// The built timeline in memory, every array at its exact size.
SpriteDefinition copy_timeline(TimelineScratch& scratch, std::pmr::memory_resource* memory) {
  SpriteDefinition sprite = new_sprite_definition(memory);
  sprite.frames.assign(scratch.frames.begin(), scratch.frames.end());
  sprite.tags.assign(scratch.tags.begin(), scratch.tags.end());
  sprite.sounds.reserve(scratch.sounds.size());
  for (SoundStart& start : scratch.sounds) sprite.sounds.push_back(std::move(start));
  if (!scratch.labels.empty()) {
    sprite.labels.reserve(scratch.labels.size());
    // A repeated label replaces the earlier frame, as it did while the tags were read.
    for (auto& [name, frame] : scratch.labels) {
      sprite.labels.insert_or_assign(std::move(name), frame);
    }
  }
  return sprite;
}

// Most sprites name the same children: the walk pools each distinct name once. The names
// found by a walk wait here, in the movie's arena, until their number is known.
using NameIndex = std::unordered_map<std::string, uint32_t, StringHash, StringEqual>;

std::vector<std::pmr::string>& name_scratch() {
  thread_local std::vector<std::pmr::string> names;
  return names;
}

// Moves the names found into the movie's pool at its exact size, whatever ended the walk.
struct NameLease {
  Movie& movie;
  explicit NameLease(Movie& m) : movie(m) { name_scratch().clear(); }
  NameLease(const NameLease&) = delete;
  NameLease& operator=(const NameLease&) = delete;
  ~NameLease() {
    std::vector<std::pmr::string>& found = name_scratch();
    movie.place_names.reserve(movie.place_names.size() + found.size());
    for (std::pmr::string& name : found) movie.place_names.push_back(std::move(name));
    found.clear();
  }
};

// Reads a STRING (as read_string does) and gives its index in the movie's pool; a name seen
// before costs no allocation.
std::optional<uint32_t> pool_name(SwfReader& r, Movie& movie, NameIndex& names) {
  r.align();
  const auto rest = r.rest();
  const auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
  if (zero == rest.end()) {
    r.failed = true;
    return std::nullopt;
  }
  const auto bytes = rest.first(static_cast<size_t>(zero - rest.begin()));
  r.seek(r.pos() + bytes.size() + 1);
  std::string decoded;
  std::string_view name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!is_valid_utf8(bytes)) {
    decoded = decode_utf8_lossy(bytes);
    name = decoded;
  }
  if (const auto found = names.find(name); found != names.end()) return found->second;
  std::vector<std::pmr::string>& found = name_scratch();
  const auto index = static_cast<uint32_t>(movie.place_names.size() + found.size());
  found.emplace_back(name, movie.arena.get());
  names.emplace(std::string(name), index);
  return index;
}

bool read_place_object2(SwfReader& r, Movie& movie, NameIndex& names, TimelineScratch& sprite) {
  const uint8_t flags = r.u8();
  PlaceRecord place;
  place.depth = r.u16();
  if (flags & 0x01) place.flags |= PLACE_MOVE;
  if (flags & 0x02) {
    place.character_id = r.u16();
    place.flags |= PLACE_HAS_CHARACTER;
  }
  if (flags & 0x04) {
    if (auto matrix = read_matrix(r)) set_place_matrix(movie, place, *matrix);
  }
  if (flags & 0x08) {
    if (auto cxform = read_cxform_with_alpha(r)) set_place_color_transform(movie, place, *cxform);
  }
  if (flags & 0x10) {
    place.ratio = r.u16();
    place.flags |= PLACE_HAS_RATIO;
  }
  if (flags & 0x20) {
    if (const std::optional<uint32_t> index = pool_name(r, movie, names)) {
      place_extra(movie, place).name = *index;
    }
  }
  if (flags & 0x40) set_place_clip_depth(movie, place, r.u16());
  // Bit 7 announces clip actions: bytecode, which is never read.
  if (r.failed) return false;
  sprite.tags.push_back(place);
  return true;
}

std::optional<SoundStart> read_start_sound(SwfReader& r, std::pmr::memory_resource* memory) {
  SoundStart start{0, SoundInfo{false, false, std::nullopt, std::nullopt, 1,
                                std::pmr::vector<EnvelopePoint>(memory)}};
  start.sound_id = r.u16();
  const uint8_t flags = r.u8();
  SoundInfo& info = start.info;
  info.sync_stop = (flags & 0x20) != 0;
  info.sync_no_multiple = (flags & 0x10) != 0;
  if (flags & 0x01) info.in_point = r.u32();
  if (flags & 0x02) info.out_point = r.u32();
  if (flags & 0x04) info.loops = r.u16();
  if (flags & 0x08) {
    const uint8_t count = r.u8();
    info.envelope.reserve(count);
    for (unsigned i = 0; i < count && !r.failed; ++i) {
      const uint32_t pos44 = r.u32();
      const uint16_t left = r.u16();
      const uint16_t right = r.u16();
      info.envelope.push_back(
          {pos44, static_cast<float>(left) / 32768.0f, static_cast<float>(right) / 32768.0f});
    }
  }
  if (r.failed) return std::nullopt;
  return start;
}

// Registers each export as it is read, so a failure keeps the ones before it.
bool read_export_assets(SwfReader& r, Movie& movie) {
  const uint16_t count = r.u16();
  for (unsigned i = 0; i < count && !r.failed; ++i) {
    const uint16_t id = r.u16();
    auto name = read_string(r, movie.arena.get());
    if (!name || r.failed) return false;
    movie.exports.insert_or_assign(std::move(*name), id);
  }
  return !r.failed;
}

// One tag's code and body as framed at position p, or nothing when the stream ends inside it:
// the framing of walk_tags, for the count that runs ahead of it.
struct FramedTag {
  uint16_t code = 0;
  uint64_t body_start = 0;
  uint64_t length = 0;
};

std::optional<FramedTag> frame_tag(std::span<const uint8_t> bytes, uint64_t p) {
  const uint64_t end = bytes.size();
  if (end - p < 2) return std::nullopt;
  const uint16_t header = static_cast<uint16_t>(bytes[p] | (bytes[p + 1] << 8));
  FramedTag tag{static_cast<uint16_t>(header >> 6), p + 2, header & 0x3Fu};
  if (tag.length == 0x3F) {
    if (end - p < 6) return std::nullopt;
    tag.length = static_cast<uint64_t>(bytes[p + 2]) | (static_cast<uint64_t>(bytes[p + 3]) << 8) |
                 (static_cast<uint64_t>(bytes[p + 4]) << 16) |
                 (static_cast<uint64_t>(bytes[p + 5]) << 24);
    tag.body_start = p + 6;
  }
  // body_start <= end here and length < 2^32, so neither side can overflow.
  if (tag.length > end - tag.body_start) return std::nullopt;
  return tag;
}

// What the walk will add to the movie, counted ahead from the tag headers so that its arrays
// are sized once: a monotonic arena keeps whatever a growing array leaves behind, and a pool
// grown over the whole walk would move and fault in megabytes at every doubling.
struct AheadCounts {
  size_t kinds[10] = {};  // definitions by CharacterKind
  // The dictionary pages the ids fall in.
  std::bitset<65536 / DICTIONARY_PAGE> pages;
  bool any_definition = false;
  size_t matrices = 0;  // pool entries of the place tags
  size_t extras = 0;
  size_t color_transforms = 0;
};

CharacterKind kind_of_code(uint16_t code) {
  switch (code) {
    case 2:
    case 22:
    case 32:
      return CharacterKind::Shape;
    case 46:
      return CharacterKind::MorphShape;
    case 35:
    case 36:
      return CharacterKind::Bitmap;
    case 75:
      return CharacterKind::Font;
    case 11:
    case 33:
      return CharacterKind::StaticText;
    case 37:
      return CharacterKind::EditText;
    case 34:
      return CharacterKind::Button;
    case 14:
      return CharacterKind::Sound;
    case TAG_DEFINE_SPRITE:
      return CharacterKind::Sprite;
    default:
      return CharacterKind::None;
  }
}

// The fewest body bytes a PlaceObject2 with these flags can be read from.
size_t min_place_body(uint8_t flags) {
  size_t bytes = 3;
  if (flags & 0x02) bytes += 2;
  if (flags & 0x04) bytes += 1;
  if (flags & 0x08) bytes += 1;
  if (flags & 0x10) bytes += 2;
  if (flags & 0x20) bytes += 1;
  if (flags & 0x40) bytes += 2;
  return bytes;
}

// Definitions are counted at the top level, where files keep them (one inside a sprite only
// makes an array grow); the pool entries from the flags bytes of the place tags of every
// timeline. The counts are exact for a stream that loads; one that fails may have counted more,
// but never more than a loadable stream of its size would hold.
void count_ahead(std::span<const uint8_t> bytes, unsigned nesting, AheadCounts& counts) {
  uint64_t p = 0;
  while (p < bytes.size()) {
    const std::optional<FramedTag> framed = frame_tag(bytes, p);
    if (!framed || framed->code == TAG_END) return;
    const auto body = bytes.subspan(framed->body_start, framed->length);
    const CharacterKind kind = kind_of_code(framed->code);
    if (nesting == 0 && kind != CharacterKind::None && body.size() >= 2) {
      ++counts.kinds[static_cast<size_t>(kind)];
      counts.pages.set((body[0] | (body[1] << 8)) / DICTIONARY_PAGE);
      counts.any_definition = true;
    }
    if (framed->code == TAG_PLACE_OBJECT2 && !body.empty() &&
        body.size() >= min_place_body(body[0])) {
      const uint8_t flags = body[0];
      if (flags & 0x04) ++counts.matrices;
      if (flags & 0x08) ++counts.color_transforms;
      if (flags & (0x08 | 0x20 | 0x40)) ++counts.extras;
    } else if (framed->code == TAG_DEFINE_SPRITE && body.size() >= 4 &&
               nesting < MAX_SPRITE_NESTING) {
      count_ahead(body.subspan(4), nesting + 1, counts);
    }
    p = framed->body_start + framed->length;
  }
}

// slack: bytes of the same buffer after bytes, which the readers may load but never read.
std::variant<SpriteDefinition, LoadError> walk_tags(Movie& movie, NameIndex& names,
                                                    std::span<const uint8_t> bytes, uint64_t slack,
                                                    unsigned nesting);

// Too many frames is a fault of the timeline's container: the header for the main timeline,
// the DefineSprite for a sprite.
LoadError too_many_frames_error(unsigned nesting) {
  return nesting == 0 ? unreadable_header_error() : unreadable_sprite_error();
}

std::optional<LoadError> define_sprite(Movie& movie, NameIndex& names,
                                       std::span<const uint8_t> body, uint64_t slack,
                                       unsigned nesting) {
  if (body.size() < 4 || nesting >= MAX_SPRITE_NESTING) return unreadable_sprite_error();
  const uint16_t sprite_id = static_cast<uint16_t>(body[0] | (body[1] << 8));
  // Bytes 2 and 3 hold the sprite's frame count, which the frames themselves supersede.
  auto result = walk_tags(movie, names, body.subspan(4), slack, nesting + 1);
  if (auto* error = std::get_if<LoadError>(&result)) return std::move(*error);
  add_character(movie, sprite_id, Character{std::move(std::get<SpriteDefinition>(result))});
  return std::nullopt;
}

// Handles one tag body. Returns true when the tag ends the walk.
// The frame being read: it starts at these positions of the timeline's arrays.
struct OpenFrame {
  uint32_t first_tag = 0;
  uint32_t first_sound = 0;
};

bool frame_has_content(const TimelineScratch& sprite, const OpenFrame& frame) {
  return sprite.tags.size() > frame.first_tag || sprite.sounds.size() > frame.first_sound;
}

void close_frame(TimelineScratch& sprite, OpenFrame& frame) {
  const auto tags = static_cast<uint32_t>(sprite.tags.size());
  const auto sounds = static_cast<uint32_t>(sprite.sounds.size());
  sprite.frames.push_back(FrameRecord{frame.first_tag, tags - frame.first_tag, frame.first_sound,
                                      sounds - frame.first_sound});
  frame = OpenFrame{tags, sounds};
}

std::variant<bool, LoadError> handle_tag(Movie& movie, NameIndex& names, uint16_t code,
                                         std::span<const uint8_t> body, uint64_t slack,
                                         unsigned nesting, TimelineScratch& sprite,
                                         OpenFrame& frame) {
  SwfReader r(body, slack);
  std::pmr::memory_resource* memory = movie.arena.get();
  switch (code) {
    case TAG_END:
      return true;
    case TAG_SHOW_FRAME:
      if (sprite.frames.size() >= MAX_FRAMES) return too_many_frames_error(nesting);
      close_frame(sprite, frame);
      return false;
    case TAG_SET_BACKGROUND_COLOR: {
      const Rgba color = rgb(r);
      if (r.failed) return unreadable_error("background", code);
      movie.background = color;
      return false;
    }
    case TAG_START_SOUND: {
      auto start = read_start_sound(r, memory);
      if (!start) return unreadable_error("sound start", code);
      sprite.sounds.push_back(std::move(*start));
      return false;
    }
    case TAG_PLACE_OBJECT2:
      // On failure the walk ends and the timeline is dropped with the partial record.
      if (!read_place_object2(r, movie, names, sprite)) return unreadable_error("placement", code);
      return false;
    case TAG_REMOVE_OBJECT2: {
      PlaceRecord remove;
      remove.depth = r.u16();
      if (r.failed) return unreadable_error("removal", code);
      remove.flags = PLACE_REMOVE;
      sprite.tags.push_back(remove);
      return false;
    }
    case TAG_DEFINE_SPRITE:
      if (auto error = define_sprite(movie, names, body, slack, nesting)) return std::move(*error);
      return false;
    case TAG_FRAME_LABEL: {
      auto name = read_string(r, memory);
      if (!name) return unreadable_error("label", code);
      // The label's frame is the one being built; it must stay a valid 16-bit frame number.
      if (sprite.frames.size() >= MAX_FRAMES) return too_many_frames_error(nesting);
      sprite.labels.emplace_back(std::move(*name), static_cast<uint16_t>(sprite.frames.size() + 1));
      return false;
    }
    case TAG_EXPORT_ASSETS:
      if (!read_export_assets(r, movie)) return unreadable_error("exports", code);
      return false;
    default: {
      auto definition = parse_definition(code, r, movie.bitmap_bytes, memory);
      if (definition) {
        add_character(movie, definition->first, std::move(definition->second));
      } else if (is_definition_code(code)) {
        return unreadable_error("definition", code);
      }
      return false;
    }
  }
}

std::variant<SpriteDefinition, LoadError> walk_tags(Movie& movie, NameIndex& names,
                                                    std::span<const uint8_t> bytes, uint64_t slack,
                                                    unsigned nesting) {
  ScratchLease lease(timeline_scratch(nesting));
  TimelineScratch& sprite = lease.timeline;
  OpenFrame frame;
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
    // A tag's loads may run on into the tags after it.
    const uint64_t tag_slack = end - body_start - length + slack;
    auto handled = handle_tag(movie, names, code, bytes.subspan(body_start, length), tag_slack,
                              nesting, sprite, frame);
    if (auto* error = std::get_if<LoadError>(&handled)) return std::move(*error);
    if (std::get<bool>(handled)) break;
    p = body_start + length;
  }
  if (frame_has_content(sprite, frame)) {
    if (sprite.frames.size() >= MAX_FRAMES) return too_many_frames_error(nesting);
    close_frame(sprite, frame);
  }
  // The timeline stays for the whole run: it keeps no room to grow.
  return copy_timeline(sprite, movie.arena.get());
}

template <typename T>
void reserve_kind(Movie& movie, const AheadCounts& counts) {
  auto& array = characters_of<T>(movie);
  array.reserve(array.size() + counts.kinds[static_cast<size_t>(character_kind_of<T>)]);
}

void reserve_definitions(Movie& movie, const AheadCounts& counts) {
  if (!counts.any_definition) return;
  reserve_kind<Shape>(movie, counts);
  reserve_kind<MorphShape>(movie, counts);
  reserve_kind<Bitmap>(movie, counts);
  reserve_kind<Font>(movie, counts);
  reserve_kind<StaticText>(movie, counts);
  reserve_kind<EditText>(movie, counts);
  reserve_kind<Button>(movie, counts);
  reserve_kind<Sound>(movie, counts);
  reserve_kind<Sprite>(movie, counts);
  // Every page the stream's ids need, in one block.
  size_t new_pages = 0;
  for (size_t page = 0; page < counts.pages.size(); ++page) {
    if (counts.pages[page] && movie.dictionary.pages[page] == 0) ++new_pages;
  }
  auto& entries = movie.dictionary.entries;
  entries.reserve(entries.size() + new_pages * DICTIONARY_PAGE);
}

}  // namespace

std::variant<SpriteDefinition, LoadError> parse_tags(Movie& movie, std::span<const uint8_t> bytes,
                                                     uint64_t slack) {
  // What a movie takes grows with its tag bytes: they size the arena's first chunk.
  movie.arena->expect_bytes(bytes.size());
  AheadCounts counts;
  count_ahead(bytes, 0, counts);
  reserve_definitions(movie, counts);
  movie.place_matrices.reserve(movie.place_matrices.size() + counts.matrices);
  movie.place_extras.reserve(movie.place_extras.size() + counts.extras);
  movie.place_color_transforms.reserve(movie.place_color_transforms.size() +
                                       counts.color_transforms);
  NameIndex names;
  // Few names, found as the walk goes: kept aside until their number is known.
  const NameLease name_lease(movie);
  return walk_tags(movie, names, bytes, slack, 0);
}

}  // namespace velmora
