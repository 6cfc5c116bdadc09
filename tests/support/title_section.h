#pragma once
// The title screen's part of the game-shaped test movie: sprite 273 with its buttons, signs,
// best record, music clip and how-to window, built in code with the game's ids and names.
#include <cstdint>
#include <string>

#include "base/value_types.h"
#include "display/display_list.h"
#include "game/game_state.h"
#include "swf/movie.h"
#include "swf/records.h"

namespace velmora::test {

// Where the title's children sit in the title's space.
inline constexpr Point START_MC_POSITION{200, 40};
inline constexpr Point QUALITY_MC_POSITION{480, 330};
inline constexpr Point SOUND_MC_POSITION{580, 330};
inline constexpr Point HOWTO_MC_POSITION{350, 200};
// The sign pieces of the indicators, in the sign's space (at y <= 0).
inline constexpr Point SIGN_PIECE_A{-6, 0};
inline constexpr Point SIGN_PIECE_B{6, -4};
// Every option sign is placed tinted, so a copy that loses the tint shows.
inline constexpr ColorTransform SIGN_TINT{{0.5f, 0.75f, 1, 1}, {0.25f, 0, 0, 0}};

// Ids of the title's fillers that tests look up by hand.
struct TitleFillers {
  uint16_t intro_piece = 0;  // the up-state part of each title button
  uint16_t sign = 0;         // each option sign: a rectangle and two pieces
  uint16_t mask = 0;         // the how-to window's mask: a rectangle and two parts
  uint16_t panel = 0;
  uint16_t panel_button = 0;  // two frames
};

// Sprites 273, 271, 269, 126, 98 and 69 and the buttons 80, 108, 111, 114, 118 and 148. The
// digit clip 22 and the music clip 135 come from the flow's section.
TitleFillers add_title_section(Movie& movie);

// The title screen placed alone under an empty root.
struct TitleGame {
  GameState game;
  TitleFillers fillers;
  InstanceId title = 0;
};

// The title at the root's depth 3 with its frame-1 scripts run, the generator seeded first.
TitleGame title_game(uint64_t seed = 12345, double record = 0);

// The named child; a test failure and 0 when there is none.
InstanceId child_of(const GameState& game, InstanceId parent, const std::string& name);

// n game ticks.
void run_ticks(GameState& game, int n);

}  // namespace velmora::test
