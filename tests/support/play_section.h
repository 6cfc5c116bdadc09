#pragma once
// The play screen's part of the game-shaped test movie: main_mc (534) with chara_mc (429), the
// scenery stage (288) and its layers, the type indicator (533) and contact_mc with its markers,
// built in code with the game's ids and names.
#include <array>
#include <cstdint>
#include <string>

#include "display/display_list.h"
#include "game/game_state.h"
#include "swf/movie.h"

namespace velmora::test {

inline constexpr uint16_t MAIN_FRAMES = 207;
inline constexpr uint16_t CHARA_FRAMES = 45;
inline constexpr uint16_t SCENERY_FRAMES = 16;
// Scenery tile k (1 to 6) sits at x = UNIT_SPACING (k - 1) + FIRST_UNIT_X.
inline constexpr float UNIT_SPACING = 150;
inline constexpr float FIRST_UNIT_X = -300;
inline constexpr float UNIT_WIDTH = 20;
// contact_mc's place in main_mc, off the markers' base line of 370.
inline constexpr float CONTACT_X = 40;
inline constexpr float CONTACT_Y = 350;

// The field characters in chara_mc: name, sprite id, number.
struct FieldCharacterEntry {
  const char* name;
  uint16_t id;
  double number;
};
inline constexpr std::array<FieldCharacterEntry, 7> FIELD_CHARACTERS{{{"kesra_mc", 369, 1},
                                                                      {"tamsi_mc", 421, 2},
                                                                      {"vorn_mc", 343, 3},
                                                                      {"lisk_mc", 350, 4},
                                                                      {"dova_mc", 428, 5},
                                                                      {"odrell_mc", 399, 6},
                                                                      {"bruhn_mc", 388, 7}}};

// Ids of the play screen's fillers that tests look up by hand.
struct PlayFillers {
  uint16_t tile = 0;     // each scenery tile, UNIT_WIDTH wide
  uint16_t crash = 0;    // "crash_mc"
  uint16_t contact = 0;  // "contact_mc": a rectangle and the seven markers
};

// Replaces the 534 stand-in with the play screen and adds 429, 288, 277, 279, 282, 283, 287,
// 533, contact_mc and the markers 469 to 475; the HUD's sprites, the flyer 328, the kicker 310
// and the field characters only as stand-ins where the movie has none yet.
PlayFillers add_play_section(Movie& movie);

// main_mc placed alone under an empty root as root frame 15 would (main_clip set), with the
// scripts its creation queued run, the generator seeded first.
struct PlayGame {
  GameState game;
  PlayFillers fillers;
  InstanceId main = 0;
};
PlayGame play_game(uint64_t seed = 12345, double record = 0);

// The named child; a test failure and 0 when there is none.
InstanceId expect_child(const GameState& game, InstanceId parent, const std::string& name);

}  // namespace velmora::test
