/*
 * Removes a removed instance's entries from every ClipRuntime table, so its id keeps no handlers,
 * marks or variables.
 */
#include "game/as2/clip_runtime.h"

#include <algorithm>

namespace velmora {

void forget_instance(ClipRuntime& runtime, InstanceId id) {
  // The linear scan of pausable runs only when the id had a pause state.
  if (runtime.pause_states.erase(id) != 0) std::erase(runtime.pausable, id);
  runtime.instance_closures.erase(id);
  runtime.enter_frame_handlers.erase(id);
  runtime.mouse_down_handlers.erase(id);
  runtime.mouse_up_handlers.erase(id);
  runtime.mouse_slots.erase(id);
  runtime.mouse_enabled.erase(id);
  runtime.disabled.erase(id);
  runtime.arrow_cursor.erase(id);
  // Variables are keyed by instance and name, so every key is checked to drop all of this
  // instance's names.
  std::erase_if(runtime.variables, [id](const auto& entry) { return entry.first.instance == id; });
  // The current task is dropped only when it belongs to this instance.
  if (runtime.current_task && runtime.current_task->instance == id) runtime.current_task.reset();
}

}  // namespace velmora
