#pragma once
// The field characters' part of the game-shaped test movie: vorn (343), lisk (350), kesra
// (369), tamsi (421), dova (428), the deflector (388) and the damper (399), their prompt clip
// (334) and the clip 352, with the game's labels and child names.
#include <cstdint>

#include "swf/movie.h"

namespace velmora::test {

// Every character's body: its bounds at rest in its own space.
inline constexpr float FIELD_BODY_XMIN = -40;
inline constexpr float FIELD_BODY_XMAX = 60;
// The prompt clip "dova_mc" sits on frames 3 and 4 of the characters that hold one.
inline constexpr uint16_t PROMPT_DEPTH = 30;

void add_field_section(Movie& movie);

}  // namespace velmora::test
