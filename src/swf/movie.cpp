// The Movie's flat dictionary and the count of the memory it holds.
#include <algorithm>
#include <bit>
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

// Ids are 16-bit; the table grows by doubling up to the highest id defined.
constexpr size_t MIN_DICTIONARY = 256;
constexpr size_t MAX_DICTIONARY = 65536;

}  // namespace

uint64_t movie_bytes(const Movie& movie) {
  return movie.arena->bytes_used() + sizeof(Movie) + sizeof(MovieArena);
}

void add_character(Movie& movie, uint16_t id, Character character) {
  if (id >= movie.dictionary.size()) {
    const size_t size = std::max(MIN_DICTIONARY, std::bit_ceil(size_t{id} + 1));
    movie.dictionary.resize(std::min(size, MAX_DICTIONARY));
  }
  std::visit(
      [&](auto&& definition) {
        using T = std::decay_t<decltype(definition)>;
        auto& array = characters_of<T>(movie);
        movie.dictionary[id] =
            CharacterRef{character_kind_of<T>, static_cast<uint32_t>(array.size())};
        array.push_back(std::move(definition));
      },
      std::move(character));
}

}  // namespace velmora
