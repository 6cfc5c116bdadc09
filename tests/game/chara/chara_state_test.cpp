/*
 * Checks that CharaState forgets a removed instance in each of its six per-instance tables and
 * keeps every other instance's entries. Each CHARA_TABLES row names a table, gives a filler that
 * creates an entry for an instance, and gives a probe that tests for that entry.
 */
#include "game/chara/chara_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/forget_tables.h"

namespace velmora {
namespace {

using CharaTable = test::ForgetTable<CharaState>;

// Each filler writes one field so the map gains an entry. The value written plays no part in the
// check.
const CharaTable CHARA_TABLES[] = {
    {"clip_states", [](CharaState& c, InstanceId id) { c.clip_states[id].collidable = true; },
     [](const CharaState& c, InstanceId id) { return c.clip_states.contains(id); }},
    {"marker_positions",
     [](CharaState& c, InstanceId id) {
       c.marker_positions[id] = {1, 2};
     },
     [](const CharaState& c, InstanceId id) { return c.marker_positions.contains(id); }},
    {"kicker_states", [](CharaState& c, InstanceId id) { c.kicker_states[id].world_x = 1; },
     [](const CharaState& c, InstanceId id) { return c.kicker_states.contains(id); }},
    {"flyer_states", [](CharaState& c, InstanceId id) { c.flyer_states[id].counter = 1; },
     [](const CharaState& c, InstanceId id) { return c.flyer_states.contains(id); }},
    {"prompt_numbers", [](CharaState& c, InstanceId id) { c.prompt_numbers[id] = 3; },
     [](const CharaState& c, InstanceId id) { return c.prompt_numbers.contains(id); }},
    {"motion_steps", [](CharaState& c, InstanceId id) { c.motion_steps[id].dx = 1; },
     [](const CharaState& c, InstanceId id) { return c.motion_steps.contains(id); }},
};

// Unlike the sound state test, only the all-tables-at-once run is made here.
TEST(CharaStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  CharaState chara;
  test::expect_forgets_only_the_gone<CharaState>(chara, CHARA_TABLES);
}

}  // namespace
}  // namespace velmora
