/*
 * Checks loader_piece_tick, which moves one loader piece per call through a hop, an optional wait
 * and then a flight. It returns true on the landing call, and the landing sends the root to
 * "title". It also checks loader_skip_press. Most tests build a five-frame root holding one empty
 * sprite and call loader_piece_tick directly with a LoaderPiece from sample_piece. The last two
 * run the full movie through tick_frame and pointer_pressed, so the seeded game_random decides the
 * pieces.
 */
#include "game/flow/loader_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "display/transform.h"
#include "game/game_state.h"
#include "game/input/pointer.h"
#include "game/script_pump.h"
#include "support/flow_game.h"
#include "support/game_fixture.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr uint16_t PIECE = 600;
// A position as it is stored: truncated to 1/20 pixel.
float stored(double v) {
  // Truncates toward zero at 1/20 pixel: 12.349 becomes 246.98, then 246, then 12.3.
  return static_cast<float>(std::trunc(v * 20) / 20);
}

struct LoaderGame {
  GameState game;
  InstanceId piece = 0;
};

// A root of five frames with "title" on 4, and one piece under it.
LoaderGame loader_game() {
  Movie movie = test::game_movie();
  movie.main_timeline.frames.resize(5);
  // "title" on frame 4 is where a landing or a press must leave the root.
  movie.main_timeline.labels["title"] = 4;
  add_character(movie, PIECE, test::empty_sprite(1));
  LoaderGame l{test::game_state(std::move(movie))};
  l.piece = test::place(l.game, l.game.display_list.root, 1, PIECE, "");
  run_pending_scripts(l.game);
  return l;
}

// Fixed values, so the expected hop and flight positions can be computed in closed form below.
LoaderPiece sample_piece() {
  LoaderPiece p;
  p.hop_counter = 20;
  p.base_x = -40;
  p.half_turn = std::numbers::pi;
  p.hop_phase = 2;
  p.hop_length = 20;
  p.base_y = 5;
  p.wait = 0;
  p.flight_counter = 50;
  p.flight_length = 50;
  p.swing_x = -300;
  p.travel_x = 245;
  p.swing_y = -120;
  p.travel_y = 97.5;
  p.spin_turns = 2;
  return p;
}

TEST(LoaderPieces, HopThirtyTicksThenFlyAndLandOnTheTitle) {
  LoaderGame l = loader_game();
  // The landing halts the root without marking it stopped: a later play() still starts it.
  l.game.clip_runtime.pause_states[l.game.display_list.root] = PauseState{};
  LoaderPiece p = sample_piece();
  std::vector<InstanceSlot>& slots = l.game.display_list.slots;
  for (int call = 1; call <= 30; ++call) {
    // d is computed before the tick. On call 1, d = 2 + 20 = 22 and sin(1.1π) < 0, so the expected
    // height is 0 and y is 5. The width is cos(min(20, 22)·2π/20) = cos(2π) = 1, so xscale is 100.
    const double d = p.hop_phase + p.hop_counter;
    ASSERT_FALSE(loader_piece_tick(l.game, l.piece, p)) << call;
    const double height = 100 * std::max(std::sin(std::numbers::pi * d / 20), 0.0);
    EXPECT_FLOAT_EQ(slots[l.piece]->matrix.ty, stored(5 - height)) << call;
    EXPECT_FLOAT_EQ(slots[l.piece]->matrix.tx, -40) << call;
    const double width = std::cos(std::min(20.0, std::max(d, 0.0)) * 2 * std::numbers::pi / 20);
    EXPECT_NEAR(scale_rotation_of(slots, l.piece).xscale, width * 100, 1e-9) << call;
    EXPECT_DOUBLE_EQ(scale_rotation_of(slots, l.piece).yscale, 100) << call;
  }
  // Each hop call lowers hop_counter by one, 20 to -10 over 30 calls, and leaves the flight state
  // untouched.
  EXPECT_DOUBLE_EQ(p.hop_counter, -10);
  EXPECT_DOUBLE_EQ(p.flight_counter, 50) << "the flight has not begun";

  int flight_calls = 0;
  bool landed = false;
  while (!landed && flight_calls < 100) {
    landed = loader_piece_tick(l.game, l.piece, p);
    ++flight_calls;
  }
  EXPECT_EQ(flight_calls, 52) << "t from 50 down to -1";
  // The last call used c = 1.02, a little past the end point.
  const double c = 1.02;
  const double s = std::sin(std::numbers::pi * c);
  EXPECT_FLOAT_EQ(slots[l.piece]->matrix.tx, stored(-40 + -300 * s + 245 * c));
  EXPECT_FLOAT_EQ(slots[l.piece]->matrix.ty, stored(5 + -120 * s + 97.5 * c));
  // t/n is -1/50 on the last call, so the expected rotation is 2·-360·(-0.02) = 14.4 degrees.
  const double t_over_n = -1.0 / 50;
  const double scale =
      50 * t_over_n + (99 * t_over_n + 1) * std::sin(2 * std::numbers::pi * c) + 50;
  EXPECT_NEAR(scale_rotation_of(slots, l.piece).xscale, scale, 1e-9);
  EXPECT_NEAR(scale_rotation_of(slots, l.piece).yscale, scale, 1e-9);
  EXPECT_NEAR(scale_rotation_of(slots, l.piece).rotation, 2 * -360 * t_over_n, 1e-9);
  const Instance& root = test::slot(l.game, l.game.display_list.root);
  // The root is halted on the "title" frame, 4, rather than playing on.
  EXPECT_EQ(root.current_frame, 4);
  EXPECT_FALSE(root.playing);
  EXPECT_FALSE(l.game.clip_runtime.pause_states.at(l.game.display_list.root).stopped);
}

TEST(LoaderPieces, WaitTicksComeBetweenTheHopAndTheFlight) {
  LoaderGame l = loader_game();
  LoaderPiece p = sample_piece();
  // Three wait calls leave y unchanged and bring wait to 0. Only the next call starts the flight,
  // taking flight_counter from 50 to 49.
  p.wait = 3;
  for (int call = 0; call < 30; ++call) loader_piece_tick(l.game, l.piece, p);
  const float y_after_hop = l.game.display_list.slots[l.piece]->matrix.ty;
  for (int call = 0; call < 3; ++call) {
    EXPECT_FALSE(loader_piece_tick(l.game, l.piece, p));
    EXPECT_EQ(l.game.display_list.slots[l.piece]->matrix.ty, y_after_hop);
  }
  EXPECT_DOUBLE_EQ(p.wait, 0);
  loader_piece_tick(l.game, l.piece, p);
  EXPECT_DOUBLE_EQ(p.flight_counter, 49);
}

TEST(LoaderPieces, APressSendsTheRootToTheTitleAndStaysInstalled) {
  LoaderGame l = loader_game();
  const InstanceId root = l.game.display_list.root;
  // The press handler sends the root to frame 4 and stops it, and stays in mouse_down_handlers.
  l.game.clip_runtime.mouse_down_handlers.insert_or_assign(root, &loader_skip_press);
  pointer_pressed(l.game);
  EXPECT_EQ(test::slot(l.game, root).current_frame, 4);
  EXPECT_FALSE(test::slot(l.game, root).playing);
  EXPECT_TRUE(l.game.clip_runtime.mouse_down_handlers.contains(root));
}

// The full movie: two ticks bring the root to "wait1" with the pieces flying.
TEST(LoaderPieces, APressDuringWait1ReachesTheTitle) {
  test::FlowGame g(test::full_game_movie());
  // A fixed seed makes the random piece parameters, and so the frames reached, repeat on every
  // run.
  g.game.game_random.state = 77;
  tick_frame(g.game);
  tick_frame(g.game);
  // Frame 9 is "wait1" in the full movie.
  ASSERT_EQ(g.at(g.root()).current_frame, 9);
  const InstanceId load2 = g.child(g.root(), "load2_mc");
  const std::vector<InstanceId> pieces = child_indices(g.game.display_list.slots, load2);
  pointer_pressed(g.game);
  EXPECT_EQ(g.at(g.root()).current_frame, 13) << "frame 11 ran and rests at \"wait2\"";
  EXPECT_EQ(g.game.flow.root_label, "wait2");
  // Leaving wait1 by a press must remove the root's press handler, load2_mc and every piece's
  // enter-frame handler.
  EXPECT_FALSE(g.game.clip_runtime.mouse_down_handlers.contains(g.root()));
  EXPECT_EQ(occupied_slot(g.game.display_list.slots, load2), nullptr);
  for (const InstanceId piece : pieces) {
    EXPECT_FALSE(g.game.clip_runtime.enter_frame_handlers.contains(piece));
  }
  const InstanceId title = g.child(g.root(), "title_mc");
  EXPECT_TRUE(g.game.clip_runtime.mouse_down_handlers.contains(title)) << "the intro runs";
}

TEST(LoaderPieces, TheFirstPieceToLandSendsTheRootToTheTitle) {
  test::FlowGame g(test::full_game_movie());
  // A different seed from the press test. The count below depends on the pieces landing together,
  // not on the seed.
  g.game.game_random.state = 0xDEADBEEF;
  int ticks = 0;
  // Runs until the root rests on frame 13 ("wait2"), with a 200-tick cap in case it never gets
  // there.
  while (g.at(g.root()).current_frame != 13 && ticks < 200) {
    tick_frame(g.game);
    ++ticks;
  }
  // The second tick runs root frame 7, which makes every piece's first hop step at once. Each
  // piece then hops 29 more ticks, waits w and flies 50 - w + 2: the pieces land together.
  EXPECT_EQ(ticks, 2 + 29 + 52);
  EXPECT_EQ(g.game.flow.root_label, "wait2");
}

}  // namespace
}  // namespace velmora
