#pragma once
// The frame tick and the script pump: the one place frame scripts run. The display list only
// queues frame events and lists created and removed sprites; the pump sets new sprites up,
// hands each event to its frame script and then tidies up after the removed ones.
#include <array>
#include <cstdint>
#include <span>

#include "display/display_list.h"

namespace velmora {

struct Stage;

// The sprites the global pause acts on.
inline constexpr std::array<uint16_t, 19> PAUSABLE_SPRITE_IDS{
    78, 288, 310, 311, 328, 334, 343, 350, 352, 369, 388, 399, 421, 428, 429, 438, 479, 518, 534};
// Field characters, parked out of view when created until the flight places them.
inline constexpr std::array<uint16_t, 7> PARKED_SPRITE_IDS{343, 350, 369, 388, 399, 421, 428};
// Distance markers: hidden and stopped, their place remembered.
inline constexpr std::array<uint16_t, 7> MARKER_SPRITE_IDS{469, 470, 471, 472, 473, 474, 475};
// Sprites whose frame scripts are written inline and never reach the screen handlers.
inline constexpr std::array<uint16_t, 8> INLINE_SCRIPT_SPRITE_IDS{22, 24,  39,  54,
                                                                  57, 135, 313, 315};

inline constexpr float PARK_X = 5000;
inline constexpr float PARK_Y = 0;
inline constexpr double MARKER_BASE_LINE = 370;

// A screen's frame scripts: true when it handled the (instance, frame) pair.
using FrameScriptHandler = bool (*)(Stage& stage, InstanceId instance, uint16_t character_id,
                                    uint16_t frame);

// The screens' handlers in the order they are asked; the first that takes an event ends it.
std::span<const FrameScriptHandler> frame_script_chain();

// One fixed game step: every timeline advances, the onEnterFrame closures run, then the pump.
void tick_frame(Stage& stage, std::span<const FrameScriptHandler> chain = frame_script_chain());

// Runs until no frame event is left, then purges removed instances, starts frame sounds and
// shows text variables. Never re-entered: nothing it calls runs the pump.
void run_pending_scripts(Stage& stage,
                         std::span<const FrameScriptHandler> chain = frame_script_chain());

// ActionScript stop(): the stop mark of a pausable sprite, and the sprite no longer plays. The
// frame stays.
void stop_instance(Stage& stage, InstanceId id);

}  // namespace velmora
