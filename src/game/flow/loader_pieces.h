#pragma once
// The end of the preloader: the pieces of the loader hop, wait and fly to their places, and the
// first to land, or a press, sends the root to the title.
#include "display/instance_id.h"

namespace velmora {

struct GameState;

// One flying piece, built when the loading ends.
struct LoaderPiece {
  double hop_counter = 0;  // 20 down to -10: the hop
  double base_x = 0;
  double half_turn = 0;  // pi
  double hop_phase = 0;
  double hop_length = 0;
  double base_y = 0;
  double wait = 0;            // ticks between the hop and the flight
  double flight_counter = 0;  // flight_length down to -1
  double flight_length = 0;
  double swing_x = 0;
  double travel_x = 0;
  double swing_y = 0;
  double travel_y = 0;
  double spin_turns = 0;
};

// One tick of the piece: a hop step, a waiting tick or a flight step. True once it landed, which
// sends the root to its label "title".
bool loader_piece_tick(GameState& game, InstanceId piece, LoaderPiece& state);

// A press on the root during the loader's end: straight to the title. Never finishes.
bool loader_skip_press(GameState& game, InstanceId root);

}  // namespace velmora
