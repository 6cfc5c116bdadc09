#pragma once
// The frame tick and the script pump: the one place frame scripts run. The display list only
// queues frame events and lists created and removed sprites; the pump sets new sprites up,
// hands each event to its frame script and then tidies up after the removed ones.
#include <cstdint>
#include <span>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

inline constexpr float PARK_X = 5000;
inline constexpr float PARK_Y = 0;
inline constexpr double MARKER_BASE_LINE = 370;

// A screen's frame scripts: true when it handled the (instance, frame) pair.
using FrameScriptHandler = bool (*)(GameState& game, InstanceId instance, uint16_t character_id,
                                    uint16_t frame);

// The screens' handlers in the order they are asked (title, play, HUD, field characters); the
// first that takes an event ends it.
std::span<const FrameScriptHandler> frame_script_chain();

// One fixed game step: every timeline advances, the onEnterFrame closures run, then the pump.
void tick_frame(GameState& game, std::span<const FrameScriptHandler> chain = frame_script_chain());

// Runs until no frame event is left, then purges removed instances, starts frame sounds and
// shows text variables. Never re-entered: nothing it calls runs the pump.
void run_pending_scripts(GameState& game,
                         std::span<const FrameScriptHandler> chain = frame_script_chain());

}  // namespace velmora
