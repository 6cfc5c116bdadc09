/*
 * Checks PlayState's forgetting of a removed instance. Each PLAY_TABLES row names one per-instance
 * table, with how to add an entry for an id and how to look for it. expect_forgets_only_the_gone
 * uses the rows to check that the gone id's entries are dropped and others kept. tween_counter,
 * which is keyed by no instance, must survive.
 */
#include "game/play/play_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/forget_tables.h"

namespace velmora {
namespace {

using PlayTable = test::ForgetTable<PlayState>;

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
  test::expect_forgets_only_the_gone<PlayState>(play, PLAY_TABLES);
  EXPECT_EQ(play.tween_counter, 4);
}

}  // namespace
}  // namespace velmora
