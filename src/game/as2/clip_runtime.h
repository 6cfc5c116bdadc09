#pragma once
// The clip services' part of the game state: the global pause and the pause marks, the closure
// tables, the current task, what the pick may target and the text variables.
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "display/instance_id.h"
#include "game/as2/closures.h"

namespace velmora {

struct ClipRuntime {
  std::vector<InstanceId> pausable;  // the sprites the global pause acts on, newest first
  std::unordered_map<InstanceId, PauseState> pause_states;
  bool paused = false;                                         // the global pause
  std::map<InstanceId, InstanceClosure> enter_frame_handlers;  // ascending id
  std::map<InstanceId, InstanceClosure> mouse_down_handlers;
  std::map<InstanceId, InstanceClosure> mouse_up_handlers;
  std::unordered_map<InstanceId, InstanceClosure> instance_closures;  // run by the flight update
  std::optional<CurrentTask> current_task;
  std::unordered_map<InstanceId, MouseSlots> mouse_slots;
  std::unordered_set<InstanceId> mouse_enabled;  // non-buttons the pick treats as one target
  std::unordered_set<InstanceId> disabled;       // skipped by the pick and the focus
  std::unordered_set<InstanceId> arrow_cursor;   // targets that keep the arrow cursor
  std::unordered_map<VariableKey, std::string, VariableKeyHash> variables;
};

// Drops everything kept for a removed instance; its closures are destroyed.
void forget_instance(ClipRuntime& runtime, InstanceId id);

}  // namespace velmora
