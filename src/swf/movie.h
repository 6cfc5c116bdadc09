#pragma once
// The parsed SWF: stage, frame rate, background, the dictionary, exports and the main timeline.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "swf/arena.h"
#include "swf/character.h"
#include "swf/records.h"
#include "swf/sprite_definition.h"

namespace velmora {

// By character id, where its definition is. Ids are 16-bit: a page of entries is stored the
// first time an id in it is defined, so a movie pays for the pages its ids fall in, not for its
// highest id.
inline constexpr size_t DICTIONARY_PAGE = 256;
struct Dictionary {
  // Per page of ids, 1 + the page's place in entries; 0 for a page without definitions.
  std::array<uint16_t, 65536 / DICTIONARY_PAGE> pages{};
  std::pmr::vector<CharacterRef> entries;
};

// The Movie's ownership of its arena. Moving hands the arena over with the containers that use
// it; a copy starts an arena of its own (the copied containers take the default resource).
struct ArenaHandle {
  std::unique_ptr<MovieArena> arena = std::make_unique<MovieArena>();

  ArenaHandle() = default;
  ArenaHandle(ArenaHandle&&) noexcept = default;
  ArenaHandle(const ArenaHandle&) : ArenaHandle() {}
  ArenaHandle& operator=(ArenaHandle&&) = delete;
  ArenaHandle& operator=(const ArenaHandle&) = delete;

  MovieArena* get() const { return arena.get(); }
  MovieArena* operator->() const { return arena.get(); }
};

// Everything the Movie holds allocates from its arena, which it owns through a pointer, so a
// moved Movie keeps every container's memory. The arena is declared first and so released
// last. A Movie is never assigned: polymorphic allocators stay with their containers, so the
// target would hold containers in the arena of the Movie it was assigned from.
struct Movie {
  ArenaHandle arena;
  SpriteDefinition main_timeline = new_sprite_definition(arena.get());
  // The dictionary and the definitions, one array per kind.
  Dictionary dictionary = Dictionary{{}, std::pmr::vector<CharacterRef>(arena.get())};
  std::pmr::vector<Shape> shapes = std::pmr::vector<Shape>(arena.get());
  std::pmr::vector<MorphShape> morph_shapes = std::pmr::vector<MorphShape>(arena.get());
  std::pmr::vector<Bitmap> bitmaps = std::pmr::vector<Bitmap>(arena.get());
  std::pmr::vector<Font> fonts = std::pmr::vector<Font>(arena.get());
  std::pmr::vector<StaticText> static_texts = std::pmr::vector<StaticText>(arena.get());
  std::pmr::vector<EditText> edit_texts = std::pmr::vector<EditText>(arena.get());
  std::pmr::vector<Button> buttons = std::pmr::vector<Button>(arena.get());
  std::pmr::vector<Sound> sounds = std::pmr::vector<Sound>(arena.get());
  std::pmr::vector<Sprite> sprites = std::pmr::vector<Sprite>(arena.get());
  StringMap<uint16_t> exports = StringMap<uint16_t>(arena.get());
  float stage_width = 0;
  float stage_height = 0;
  Rgba background{1, 1, 1, 1};
  float frame_rate = 0;
  uint64_t bitmap_bytes = 0;  // decoded pixel bytes of its bitmaps, held within BITMAP_BUDGET
  // The parts of every timeline's place records, shared by all timelines; a name that repeats
  // anywhere in the movie is stored once.
  std::pmr::vector<Matrix> place_matrices = std::pmr::vector<Matrix>(arena.get());
  std::pmr::vector<PlaceExtra> place_extras = std::pmr::vector<PlaceExtra>(arena.get());
  std::pmr::vector<ColorTransform> place_color_transforms =
      std::pmr::vector<ColorTransform>(arena.get());
  std::pmr::vector<std::pmr::string> place_names = std::pmr::vector<std::pmr::string>(arena.get());

  Movie() = default;
  Movie(Movie&&) noexcept = default;
  Movie(const Movie&) = default;
  Movie& operator=(Movie&&) = delete;
  Movie& operator=(const Movie&) = delete;
};

// The memory a Movie holds: what its containers took from the arena, and the record itself.
uint64_t movie_bytes(const Movie& movie);

template <typename T>
inline constexpr CharacterKind character_kind_of = CharacterKind::None;
template <>
inline constexpr CharacterKind character_kind_of<Shape> = CharacterKind::Shape;
template <>
inline constexpr CharacterKind character_kind_of<MorphShape> = CharacterKind::MorphShape;
template <>
inline constexpr CharacterKind character_kind_of<Bitmap> = CharacterKind::Bitmap;
template <>
inline constexpr CharacterKind character_kind_of<Font> = CharacterKind::Font;
template <>
inline constexpr CharacterKind character_kind_of<StaticText> = CharacterKind::StaticText;
template <>
inline constexpr CharacterKind character_kind_of<EditText> = CharacterKind::EditText;
template <>
inline constexpr CharacterKind character_kind_of<Button> = CharacterKind::Button;
template <>
inline constexpr CharacterKind character_kind_of<Sound> = CharacterKind::Sound;
template <>
inline constexpr CharacterKind character_kind_of<Sprite> = CharacterKind::Sprite;

// The array of one kind.
template <typename T, typename M>
auto& characters_of(M& movie) {
  if constexpr (std::is_same_v<T, Shape>) return movie.shapes;
  if constexpr (std::is_same_v<T, MorphShape>) return movie.morph_shapes;
  if constexpr (std::is_same_v<T, Bitmap>) return movie.bitmaps;
  if constexpr (std::is_same_v<T, Font>) return movie.fonts;
  if constexpr (std::is_same_v<T, StaticText>) return movie.static_texts;
  if constexpr (std::is_same_v<T, EditText>) return movie.edit_texts;
  if constexpr (std::is_same_v<T, Button>) return movie.buttons;
  if constexpr (std::is_same_v<T, Sound>) return movie.sounds;
  if constexpr (std::is_same_v<T, Sprite>) return movie.sprites;
}

// Files a definition under its id; a later definition of the same id replaces the earlier one.
void add_character(Movie& movie, uint16_t id, Character character);

// The entry of id, null when no id of its page is defined.
inline const CharacterRef* dictionary_entry(const Dictionary& dictionary, uint16_t id) {
  const size_t page = dictionary.pages[id / DICTIONARY_PAGE];
  if (page == 0) return nullptr;
  return &dictionary.entries[(page - 1) * DICTIONARY_PAGE + id % DICTIONARY_PAGE];
}

// The kind defined under id, None when nothing is.
inline CharacterKind character_kind(const Movie& movie, uint16_t id) {
  const CharacterRef* ref = dictionary_entry(movie.dictionary, id);
  return ref ? ref->kind : CharacterKind::None;
}

// The definition under id when it is of kind T, else null.
template <typename T>
const T* find_character(const Movie& movie, uint16_t id) {
  static_assert(character_kind_of<T> != CharacterKind::None);
  const CharacterRef* ref = dictionary_entry(movie.dictionary, id);
  if (!ref || ref->kind != character_kind_of<T>) return nullptr;
  return &characters_of<T>(movie)[ref->index];
}
template <typename T>
T* find_character(Movie& movie, uint16_t id) {
  return const_cast<T*>(find_character<T>(std::as_const(movie), id));
}

inline const Matrix* place_matrix(const Movie& movie, const PlaceRecord& place) {
  return place.matrix == NO_INDEX ? nullptr : &movie.place_matrices[place.matrix];
}
inline const ColorTransform* place_color_transform(const Movie& movie, const PlaceRecord& place) {
  if (place.extra == NO_INDEX) return nullptr;
  const uint32_t index = movie.place_extras[place.extra].color_transform;
  return index == NO_INDEX ? nullptr : &movie.place_color_transforms[index];
}
inline const std::pmr::string* place_name(const Movie& movie, const PlaceRecord& place) {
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
