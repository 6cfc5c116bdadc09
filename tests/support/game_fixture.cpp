/*
 * Builds the game tests' small movie and state, looks up slots, places instances, and supplies a
 * chain of frame-script handlers that all log to one process-wide recorder. The chain's order
 * decides what a test sees. The first handler runs the test's on_event hook, logs "first" and
 * returns false, so the event moves on. The second logs and returns true, so no event it receives
 * reaches the third. declining_chain is a one-element view of the same array.
 */
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/movie_fixture.h"

namespace velmora::test {
namespace {

bool first_declines(GameState& game, InstanceId id, uint16_t character_id, uint16_t frame) {
  ScriptRecorder& recorder = script_recorder();
  if (recorder.on_event) recorder.on_event(game, id, character_id, frame);
  script_recorder().seen.push_back({id, character_id, frame, "first"});
  return false;
}

bool second_takes(GameState&, InstanceId id, uint16_t character_id, uint16_t frame) {
  script_recorder().seen.push_back({id, character_id, frame, "second"});
  return true;
}

bool third_never(GameState&, InstanceId id, uint16_t character_id, uint16_t frame) {
  script_recorder().seen.push_back({id, character_id, frame, "third"});
  return true;
}

constexpr FrameScriptHandler CHAIN[] = {first_declines, second_takes, third_never};

}  // namespace

Movie game_movie() {
  Movie movie;
  movie.frame_rate = 30;
  movie.stage_width = 100;
  movie.stage_height = 100;
  movie.main_timeline.frames.push_back(frame());
  return movie;
}

GameState game_state(Movie movie, AudioOutput audio) {
  return new_game_state(share(std::move(movie)), std::move(audio), SettingsStore{});
}

const Instance& slot(const GameState& game, InstanceId id) {
  const Instance* instance = occupied_slot(game.display_list.slots, id);
  EXPECT_NE(instance, nullptr) << "slot " << id;
  // A default-constructed Instance returned after EXPECT_NE has marked the failure, so the caller
  // never dereferences null and the test goes on to report more.
  static const Instance vacant;
  return instance ? *instance : vacant;
}

InstanceId place(GameState& game, InstanceId parent, int32_t depth, uint16_t character_id,
                 const std::string& name) {
  return place_at_depth(game.display_list, parent, depth, character_id, name);
}

ScriptRecorder& script_recorder() {
  static ScriptRecorder recorder;
  return recorder;
}

void reset_script_recorder() {
  script_recorder() = ScriptRecorder{};
}

std::span<const FrameScriptHandler> recording_chain() {
  return CHAIN;
}

std::span<const FrameScriptHandler> declining_chain() {
  // Only first_declines: every event is logged once as "first" and goes no further.
  return std::span(CHAIN, 1);
}

}  // namespace velmora::test
