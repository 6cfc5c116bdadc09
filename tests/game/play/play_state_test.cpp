#include "game/play/play_state.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

constexpr InstanceId GONE = 7;
constexpr InstanceId KEPT = 8;

// One row per table of the record: how it is filled for an id, and whether it holds the id.
struct PlayTable {
  std::string name;
  void (*fill)(PlayState&, InstanceId);
  bool (*holds)(const PlayState&, InstanceId);
};

const PlayTable PLAY_TABLES[] = {
    {"stage_scales", [](PlayState& p, InstanceId id) { p.stage_scales[id] = 100; },
     [](const PlayState& p, InstanceId id) { return p.stage_scales.contains(id); }},
    {"layer_records", [](PlayState& p, InstanceId id) { p.layer_records[id].period = 250; },
     [](const PlayState& p, InstanceId id) { return p.layer_records.contains(id); }},
    {"type_numbers", [](PlayState& p, InstanceId id) { p.type_numbers[id] = 2; },
     [](const PlayState& p, InstanceId id) { return p.type_numbers.contains(id); }},
};

TEST(PlayStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  PlayState play;
  play.tween_counter = 4;
  for (const PlayTable& table : PLAY_TABLES) {
    table.fill(play, GONE);
    table.fill(play, KEPT);
  }
  forget_instance(play, GONE);
  for (const PlayTable& table : PLAY_TABLES) {
    EXPECT_FALSE(table.holds(play, GONE)) << table.name;
    EXPECT_TRUE(table.holds(play, KEPT)) << table.name;
  }
  EXPECT_EQ(play.tween_counter, 4);
}

}  // namespace
}  // namespace velmora
