/*
 * Animates the loader's pieces: each piece hops in place, waits, then flies along a swung curve,
 * and a piece that ends its flight sends the root to "title". build_loader_piece derives a piece's
 * numbers from its position, its holder's position and four random values; loader_piece_tick then
 * runs hop, wait and flight on that record in this order. A press skips straight to "title".
 */
#include "game/flow/loader_pieces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/transform.h"
#include "game/as2/clip_services.h"
#include "game/game_state.h"

namespace velmora {
namespace {

constexpr double HOP_HEIGHT = 100;
constexpr double HOP_END = -10;

void hop_step(GameState& game, InstanceId piece, LoaderPiece& p) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // Pieces with a larger phase hop later: x = -150 gives phase 0 and a hop from the first tick, x
  // = 50 gives phase 5 and a hop five ticks later.
  const double d = p.hop_phase + p.hop_counter;
  set_x(slots, piece, p.base_x);
  // The max keeps the piece from dipping below base_y outside its hop.
  set_y(slots, piece,
        p.base_y - HOP_HEIGHT * std::max(std::sin(p.half_turn * d / p.hop_length), 0.0));
  // A full turn of the cosine: the piece narrows, flips and widens again during its hop.
  set_xscale(
      slots, piece,
      std::cos(std::min(p.hop_length, std::max(d, 0.0)) * 2 * p.half_turn / p.hop_length) * 100);
  set_yscale(slots, piece, 100);
  p.hop_counter -= 1;
  set_rotation(slots, piece, 0);
}

// True on the last step, the one at t = -1.
bool flight_step(GameState& game, InstanceId piece, LoaderPiece& p) {
  std::vector<InstanceSlot>& slots = game.display_list.slots;
  // t counts down from n, so c rises from 0 toward 1: at t = n the piece is at its base, at t = 0
  // the swing term is 0 and it sits at base plus travel.
  const double t = p.flight_counter;
  const double n = p.flight_length;
  const double c = 1 - t / n;
  const double s = std::sin(p.half_turn * c);
  set_x(slots, piece, p.base_x + p.swing_x * s + p.travel_x * c);
  set_y(slots, piece, p.base_y + p.swing_y * s + p.travel_y * c);
  // At t = n the scale is 100, at t = 0 it is 50, so the piece shrinks as it arrives.
  set_xscale(slots, piece, 50 * t / n + (99 * t / n + 1) * std::sin(2 * p.half_turn * c) + 50);
  set_yscale(slots, piece, scale_rotation_of(slots, piece).xscale);
  set_rotation(slots, piece, p.spin_turns * -360 * t / n);
  p.flight_counter = t - 1;
  return t - 1 < -1;
}

}  // namespace

LoaderPiece build_loader_piece(double piece_x, double piece_y, double holder_x, double holder_y,
                               const std::array<double, 4>& r) {
  LoaderPiece piece;
  piece.hop_counter = 20;
  piece.base_x = piece_x;
  piece.half_turn = std::numbers::pi;
  // x = -150 gives 0, x = 50 gives 5.
  piece.hop_phase = std::floor((piece_x + 150) / 40);
  piece.hop_length = 20;
  piece.base_y = piece_y;
  // With r[3] below 1 the wait is 0..14 ticks; it shortens the flight by the same amount.
  piece.wait = std::floor(r[3] * 15);
  // A wait of 10 leaves a 40-tick flight, so wait plus flight is always 50 ticks.
  piece.flight_counter = 50 - piece.wait;
  piece.flight_length = piece.flight_counter;
  piece.swing_x = r[1] * 450 - 450;
  // The flight ends near x = 575 - holder_x + base_x / 2, as the travel is added to base_x.
  piece.travel_x = 575 - holder_x - piece_x * 50 / 100;
  piece.swing_y = r[2] * 300 - 300;
  piece.travel_y = 300 - holder_y - piece_y * 50 / 100;
  // With r[0] below 1 this is -1..2 turns.
  piece.spin_turns = std::floor(r[0] * 4) - 1;
  return piece;
}

bool loader_piece_tick(GameState& game, InstanceId piece, LoaderPiece& state) {
  // Hop steps run while the counter is above -10: 30 steps, counter 20 down to -9.
  if (state.hop_counter > HOP_END) {
    hop_step(game, piece, state);
    return false;
  }
  if (state.wait > 0) {
    state.wait -= 1;
    return false;
  }
  if (!flight_step(game, piece, state)) return false;
  goto_label_and_halt(game, game.display_list.root, "title");
  return true;
}

bool loader_skip_press(GameState& game, InstanceId root) {
  goto_label_and_stop(game, root, "title");
  return false;
}

}  // namespace velmora
