#pragma once
// The character ids of the sprites the game's scripts name, so that every screen asks for a
// sprite by one name.
#include <algorithm>
#include <array>
#include <cstdint>

namespace velmora {

// The sprites the global pause acts on.
inline constexpr std::array<uint16_t, 19> PAUSABLE_SPRITE_IDS{
    78, 288, 310, 311, 328, 334, 343, 350, 352, 369, 388, 399, 421, 428, 429, 438, 479, 518, 534};
// Field characters, parked out of view when created until the flight places them.
inline constexpr std::array<uint16_t, 7> PARKED_SPRITE_IDS{343, 350, 369, 388, 399, 421, 428};
// Distance markers: hidden and stopped, their place remembered.
inline constexpr std::array<uint16_t, 7> MARKER_SPRITE_IDS{469, 470, 471, 472, 473, 474, 475};
// Sprites whose frame scripts are written inline and never reach the screen handlers.
inline constexpr std::array<uint16_t, 8> INLINE_SCRIPT_SPRITE_IDS{22, 24,  39,  54,
                                                                  57, 135, 313, 315};

template <size_t N>
constexpr bool is_listed(const std::array<uint16_t, N>& ids, uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace velmora
