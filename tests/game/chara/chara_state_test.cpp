#include "game/chara/chara_state.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

constexpr InstanceId GONE = 7;
constexpr InstanceId KEPT = 8;

// One row per table of the record: how it is filled for an id, and whether it holds the id.
struct CharaTable {
  std::string name;
  void (*fill)(CharaState&, InstanceId);
  bool (*holds)(const CharaState&, InstanceId);
};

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

TEST(CharaStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  CharaState chara;
  for (const CharaTable& table : CHARA_TABLES) {
    table.fill(chara, GONE);
    table.fill(chara, KEPT);
  }
  forget_instance(chara, GONE);
  for (const CharaTable& table : CHARA_TABLES) {
    EXPECT_FALSE(table.holds(chara, GONE)) << table.name;
    EXPECT_TRUE(table.holds(chara, KEPT)) << table.name;
  }
}

}  // namespace
}  // namespace velmora
