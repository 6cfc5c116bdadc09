#pragma once
// The movie-clip services the game's scripts use: timeline jumps, play, the global pause,
// the closure tables with their put-back rules, mouse slots, the current task, Color.setTransform
// and text variables.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_list.h"
#include "game/as2/as_color_transform.h"
#include "game/as2/closures.h"
#include "game/game_state.h"

namespace velmora {

// The direct child of parent with that instance name: scripts find children only among the
// direct ones, by exact name.
std::optional<InstanceId> child_named(const GameState& game, InstanceId parent,
                                      std::string_view name);
// The reference while it still names a live instance, else none.
std::optional<InstanceId> live_clip(const GameState& game, const std::optional<InstanceId>& id);
// _visible; a clip that is gone takes no write.
void set_visible(GameState& game, InstanceId id, bool visible);

// gotoAndPlay(label). A pausable clip jumped to during the global pause waits at the label and
// starts when the pause ends. Nothing happens for a label its definition does not hold.
void goto_label_and_play(GameState& game, InstanceId id, const std::string& label);
// gotoAndStop(label).
void goto_label_and_stop(GameState& game, InstanceId id, const std::string& label);
// gotoAndStop(frame).
void goto_frame_and_stop(GameState& game, InstanceId id, uint16_t frame);
// nextFrame(): one frame on (staying on the last one) and stopped.
void next_frame(GameState& game, InstanceId id);
// play(): clears the script's stop mark; the clip only runs when the global pause is not holding
// it.
void play_instance(GameState& game, InstanceId id);
// ActionScript stop(): the stop mark of a pausable sprite, and the sprite no longer plays. The
// frame stays.
void stop_instance(GameState& game, InstanceId id);
// Halt: the sprite no longer plays, and no stop mark is set, so the end of a global pause would
// start a pausable one again.
void halt_instance(GameState& game, InstanceId id);
// goto_frame to the frame of the instance's label, then halt; nothing for a missing label.
void goto_label_and_halt(GameState& game, InstanceId id, const std::string& label);

// The global pause of the pausable sprites on and off; clips a script stopped stay stopped.
void pause_timelines(GameState& game);
void resume_timelines(GameState& game);

// The event tables, in the numbering the callers use.
enum class EventTable : uint8_t { EnterFrame = 0, MouseDown = 1, MouseUp = 2 };
enum class MouseSlot : uint8_t { Rollover = 0, Rollout = 1, ReleaseAway = 2 };

std::map<InstanceId, InstanceClosure>& event_table(GameState& game, EventTable table);

// Runs the instance's handler of the table once. It stays installed unless it finished, a
// successor was installed during the call, or the instance died during the call.
void invoke_event_handler(GameState& game, EventTable table, InstanceId id);
// Runs the instance's closure once; put back unless it finished or was replaced. Entries of dead
// instances are left for the script pump to purge.
void invoke_instance_closure(GameState& game, InstanceId id);
// Runs one mouse slot of the instance. Slot closures never finish: they stay unless the call
// filled the same slot anew or removed the instance's slots.
void invoke_mouse_slot(GameState& game, InstanceId id, MouseSlot slot);
// Runs the current task once with its bound instance; kept unless it finished or a new task
// was set during the call.
void poll_current_task(GameState& game);

// The instance's mouse slots, created empty when absent. A non-button instance thereby becomes
// a pick and focus target of its own. The reference lives until the entry is erased.
MouseSlots& mouse_slots_of(GameState& game, InstanceId id);

// Sets a text variable; the script pump shows it in the edit texts bound to that name.
void set_variable(GameState& game, InstanceId id, std::string_view name, std::string value);

// Color.setTransform: hands matrix and colour transform to scripts for good, then sets the
// components whose values are present and finite.
void set_color_transform(std::vector<InstanceSlot>& slots, InstanceId id,
                         const AsColorTransform& values);

}  // namespace velmora
