// The Movie's paged dictionary and the count of the memory it holds.
#include <type_traits>

#include "swf/movie.h"

namespace velmora {

namespace {

// A kind's array moves its elements when it grows; a copy would leave the arena.
template <typename... T>
constexpr bool all_nothrow_movable(std::variant<T...>*) {
  return (std::is_nothrow_move_constructible_v<T> && ...);
}
static_assert(all_nothrow_movable(static_cast<Character*>(nullptr)));

}  // namespace

uint64_t movie_bytes(const Movie& movie) {
  return movie.arena->bytes_used() + sizeof(Movie) + sizeof(MovieArena);
}

void add_character(Movie& movie, uint16_t id, Character character) {
  Dictionary& dictionary = movie.dictionary;
  uint16_t& page = dictionary.pages[id / DICTIONARY_PAGE];
  if (page == 0) {
    dictionary.entries.resize(dictionary.entries.size() + DICTIONARY_PAGE);
    page = static_cast<uint16_t>(dictionary.entries.size() / DICTIONARY_PAGE);
  }
  CharacterRef& entry = dictionary.entries[(page - 1) * DICTIONARY_PAGE + id % DICTIONARY_PAGE];
  std::visit(
      [&](auto&& definition) {
        using T = std::decay_t<decltype(definition)>;
        auto& array = characters_of<T>(movie);
        entry = CharacterRef{character_kind_of<T>, static_cast<uint32_t>(array.size())};
        array.push_back(std::move(definition));
      },
      std::move(character));
}

}  // namespace velmora
