#pragma once
// The preloader's end: the loader pieces hop, wait and fly to their places, and the first to
// land, or a press, sends the root to the title.
#include <array>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// One flying piece, in the order the root flow builds it.
struct LoaderPiece {
  double hop_counter = 0;  // 20 down to -10
  double base_x = 0;
  double half_turn = 0;  // pi
  double hop_phase = 0;
  double hop_length = 0;
  double base_y = 0;
  double wait = 0;  // ticks between the hop and the flight
  double flight_counter = 0;
  double flight_length = 0;
  double swing_x = 0;
  double travel_x = 0;
  double swing_y = 0;
  double travel_y = 0;
  double spin_turns = 0;
  bool operator==(const LoaderPiece&) const = default;
};

// The piece at (piece_x, piece_y) inside a holder at (holder_x, holder_y), from the four unit
// values r[0] .. r[3] (r1 .. r4) drawn for it.
LoaderPiece build_loader_piece(double piece_x, double piece_y, double holder_x, double holder_y,
                               const std::array<double, 4>& r);

// One tick of a piece (its onEnterFrame); true once it has landed.
bool loader_piece_tick(GameState& game, InstanceId piece, LoaderPiece& state);
// The root's onMouseDown while the pieces fly: a press goes straight to the title. Never
// finishes.
bool loader_skip_press(GameState& game, InstanceId root);

}  // namespace velmora
