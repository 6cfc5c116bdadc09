#include "game/flow/loader_pieces.h"

#include <cmath>
#include <numbers>

#include "game/game_state.h"

namespace velmora {

LoaderPiece build_loader_piece(double piece_x, double piece_y, double holder_x, double holder_y,
                               const std::array<double, 4>& r) {
  LoaderPiece piece;
  piece.hop_counter = 20;
  piece.base_x = piece_x;
  piece.half_turn = std::numbers::pi;
  piece.hop_phase = std::floor((piece_x + 150) / 40);
  piece.hop_length = 20;
  piece.base_y = piece_y;
  piece.wait = std::floor(r[3] * 15);
  piece.flight_counter = 50 - piece.wait;
  piece.flight_length = piece.flight_counter;
  piece.swing_x = r[1] * 450 - 450;
  piece.travel_x = 575 - holder_x - piece_x * 50 / 100;
  piece.swing_y = r[2] * 300 - 300;
  piece.travel_y = 300 - holder_y - piece_y * 50 / 100;
  piece.spin_turns = std::floor(r[0] * 4) - 1;
  return piece;
}

bool loader_piece_tick(GameState& /*game*/, InstanceId /*piece*/, LoaderPiece& /*state*/) {
  return false;
}

bool loader_skip_press(GameState& /*game*/, InstanceId /*root*/) {
  return false;
}

}  // namespace velmora
