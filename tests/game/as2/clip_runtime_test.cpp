/*
 * Checks that forget_instance clears every per-instance table of ClipRuntime for the gone instance
 * and leaves the kept instance's entries in place. Each CLIP_TABLES row pairs a name with a filler
 * that plants entries for an id and a check that reports whether any entry for that id remains.
 * The shared forget-table helpers run the rows one at a time and all together. The current task
 * and the global pause flag are not keyed tables, so they get their own tests.
 */
#include "game/as2/clip_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/forget_tables.h"

namespace velmora {
namespace {

using test::GONE;
using test::KEPT;

// Used only to fill the tables; these tests never run it.
constexpr auto keeps_running = [](GameState&, InstanceId) { return false; };

using ClipTable = test::ForgetTable<ClipRuntime>;

const ClipTable CLIP_TABLES[] = {
    {"pausable and pause_states",
     [](ClipRuntime& r, InstanceId id) {
       r.pausable.push_back(id);
       r.pausable.push_back(id);  // every occurrence goes
       r.pause_states[id] = PauseState{true, true};
     },
     [](const ClipRuntime& r, InstanceId id) {
       // The row still holds the id if either its pause state or any copy in the pausable list
       // remains.
       return r.pause_states.contains(id) ||
              std::find(r.pausable.begin(), r.pausable.end(), id) != r.pausable.end();
     }},
    {"enter_frame_handlers",
     [](ClipRuntime& r, InstanceId id) { r.enter_frame_handlers.emplace(id, keeps_running); },
     [](const ClipRuntime& r, InstanceId id) { return r.enter_frame_handlers.contains(id); }},
    {"mouse_down_handlers",
     [](ClipRuntime& r, InstanceId id) { r.mouse_down_handlers.emplace(id, keeps_running); },
     [](const ClipRuntime& r, InstanceId id) { return r.mouse_down_handlers.contains(id); }},
    {"mouse_up_handlers",
     [](ClipRuntime& r, InstanceId id) { r.mouse_up_handlers.emplace(id, keeps_running); },
     [](const ClipRuntime& r, InstanceId id) { return r.mouse_up_handlers.contains(id); }},
    {"instance_closures",
     [](ClipRuntime& r, InstanceId id) { r.instance_closures.emplace(id, keeps_running); },
     [](const ClipRuntime& r, InstanceId id) { return r.instance_closures.contains(id); }},
    {"mouse_slots",
     [](ClipRuntime& r, InstanceId id) { r.mouse_slots[id].rollover = keeps_running; },
     [](const ClipRuntime& r, InstanceId id) { return r.mouse_slots.contains(id); }},
    {"mouse_enabled", [](ClipRuntime& r, InstanceId id) { r.mouse_enabled.insert(id); },
     [](const ClipRuntime& r, InstanceId id) { return r.mouse_enabled.contains(id); }},
    {"disabled", [](ClipRuntime& r, InstanceId id) { r.disabled.insert(id); },
     [](const ClipRuntime& r, InstanceId id) { return r.disabled.contains(id); }},
    {"arrow_cursor", [](ClipRuntime& r, InstanceId id) { r.arrow_cursor.insert(id); },
     [](const ClipRuntime& r, InstanceId id) { return r.arrow_cursor.contains(id); }},
    {"variables",
     [](ClipRuntime& r, InstanceId id) {
       // Two names for one instance, so forgetting must remove every key whose instance matches,
       // not just the first.
       r.variables[VariableKey{id, "score"}] = "5";
       r.variables[VariableKey{id, "lives"}] = "3";
     },
     [](const ClipRuntime& r, InstanceId id) {
       return std::any_of(r.variables.begin(), r.variables.end(),
                          [id](const auto& entry) { return entry.first.instance == id; });
     }},
};

TEST(ClipRuntimeForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  test::expect_each_table_forgets_only_the_gone<ClipRuntime>(CLIP_TABLES);
}

TEST(ClipRuntimeForget, AllTablesAtOnceLeaveOnlyTheOtherInstance) {
  ClipRuntime runtime;
  test::expect_forgets_only_the_gone<ClipRuntime>(runtime, CLIP_TABLES);
}

TEST(ClipRuntimeForget, TheCurrentTaskGoesOnlyWithItsOwnInstance) {
  ClipRuntime runtime;
  // A task bound to KEPT must survive forgetting GONE and go only when KEPT itself is forgotten.
  runtime.current_task = CurrentTask{KEPT, keeps_running};
  forget_instance(runtime, GONE);
  ASSERT_TRUE(runtime.current_task);
  EXPECT_EQ(runtime.current_task->instance, KEPT);
  forget_instance(runtime, KEPT);
  EXPECT_FALSE(runtime.current_task);
}

TEST(ClipRuntimeForget, TheGlobalPauseStays) {
  ClipRuntime runtime;
  // paused is one flag for all clips, not an entry of the forgotten instance, so it stays set
  // while the list is emptied.
  runtime.paused = true;
  runtime.pausable = {GONE};
  runtime.pause_states[GONE] = PauseState{true, false};
  forget_instance(runtime, GONE);
  EXPECT_TRUE(runtime.paused);
  EXPECT_TRUE(runtime.pausable.empty());
}

}  // namespace
}  // namespace velmora
