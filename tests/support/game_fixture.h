#pragma once
// What the game's tests share: a small movie and game state made in code, slot lookup, placing
// an instance, and a chain of frame-script handlers that records what the pump hands it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/output.h"
#include "display/display_list.h"
#include "game/game_state.h"
#include "game/script_pump.h"
#include "swf/movie.h"

namespace velmora::test {

// One empty root frame at 30 frames a second on a 100 x 100 stage; tests add the characters.
Movie game_movie();

// The game part on the movie with the given (by default silent) audio output, no settings file.
GameState game_state(Movie movie, AudioOutput audio = AudioOutput{});

// The occupied slot of id; a test failure and a vacant stand-in when there is none.
const Instance& slot(const GameState& game, InstanceId id);

// Places the character at depth (one based, as scripts count) under parent.
InstanceId place(GameState& game, InstanceId parent, int32_t depth, uint16_t character_id,
                 const std::string& name = "");

// One call the recording chain saw.
struct SeenScript {
  InstanceId instance = 0;
  uint16_t character_id = 0;
  uint16_t frame = 0;
  std::string handler;  // "first", "second" or "third"
  bool operator==(const SeenScript&) const = default;
};

// What the recording handlers write to. Handlers are plain functions, so this is process-wide:
// reset it before each test.
struct ScriptRecorder {
  std::vector<SeenScript> seen;
  // Run by the first handler before it records, so a test can act from inside the pump.
  std::function<void(GameState&, InstanceId, uint16_t character_id, uint16_t frame)> on_event;
};
ScriptRecorder& script_recorder();
void reset_script_recorder();

// "first" records and declines, "second" records and takes, "third" records and takes but is
// never reached while "second" is in front of it.
std::span<const FrameScriptHandler> recording_chain();
// Only the handler that declines: every event reaches it and goes no further.
std::span<const FrameScriptHandler> declining_chain();

}  // namespace velmora::test
