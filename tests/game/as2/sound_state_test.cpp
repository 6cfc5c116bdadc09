/*
 * Checks that SoundState forgets a removed instance in each of its four per-instance tables while
 * leaving other instances' entries alone. Each SOUND_TABLES row gives a table name, a filler that
 * adds an entry for an instance, and a probe that reports whether that instance still has one. The
 * forget_tables helpers run these rows one table at a time and all together.
 */
#include "game/as2/sound_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/forget_tables.h"

namespace velmora {
namespace {

SoundTarget of(InstanceId id) {
  return SoundTarget{SoundTarget::Instance{id}};
}

using SoundTable = test::ForgetTable<SoundState>;

// Filler values are arbitrary; the probes only test whether a key, or for voice_owners an owner,
// is present.
const SoundTable SOUND_TABLES[] = {
    {"volumes", [](SoundState& s, InstanceId id) { s.volumes[of(id)] = 40; },
     [](const SoundState& s, InstanceId id) { return s.volumes.contains(of(id)); }},
    {"sound_objects",
     [](SoundState& s, InstanceId id) {
       s.sound_objects[id] = SoundObject{"music", 1.5};
     },
     [](const SoundState& s, InstanceId id) { return s.sound_objects.contains(id); }},
    {"voice_owners",
     [](SoundState& s, InstanceId id) {
       // Two voices of the instance, numbered apart from the other instance's.
       s.voice_owners[id * 100 + 1] = id;
       s.voice_owners[id * 100 + 2] = id;
     },
     [](const SoundState& s, InstanceId id) {
       // voice_owners is keyed by voice id, so an instance's presence is found by scanning the
       // owner values.
       return std::any_of(s.voice_owners.begin(), s.voice_owners.end(),
                          [id](const auto& entry) { return entry.second == id; });
     }},
    {"sound_clips", [](SoundState& s, InstanceId id) { s.sound_clips.insert(id); },
     [](const SoundState& s, InstanceId id) { return s.sound_clips.contains(id); }},
};

TEST(SoundStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  test::expect_each_table_forgets_only_the_gone<SoundState>(SOUND_TABLES);
}

// The global volume is not an instance entry, so forgetting instances must leave its 30 untouched.
TEST(SoundStateForget, AllTablesAtOnceLeaveOnlyTheOtherInstanceAndTheGlobalVolume) {
  SoundState sound;
  sound.volumes[SoundTarget{SoundTarget::Global{}}] = 30;
  test::expect_forgets_only_the_gone<SoundState>(sound, SOUND_TABLES);
  EXPECT_EQ(sound.volumes.at(SoundTarget{SoundTarget::Global{}}), 30);
}

}  // namespace
}  // namespace velmora
