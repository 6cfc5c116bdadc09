#include "game/as2/sound_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velmora {
namespace {

constexpr InstanceId GONE = 7;
constexpr InstanceId KEPT = 8;

SoundTarget of(InstanceId id) {
  return SoundTarget{SoundTarget::Instance{id}};
}

// One row per table of the record: how it is filled for an id, and whether it still holds
// anything of that id.
struct SoundTable {
  std::string name;
  void (*fill)(SoundState&, InstanceId);
  bool (*holds)(const SoundState&, InstanceId);
};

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
       return std::any_of(s.voice_owners.begin(), s.voice_owners.end(),
                          [id](const auto& entry) { return entry.second == id; });
     }},
    {"sound_clips", [](SoundState& s, InstanceId id) { s.sound_clips.insert(id); },
     [](const SoundState& s, InstanceId id) { return s.sound_clips.contains(id); }},
};

TEST(SoundStateForget, DropsEveryTableEntryOfTheInstanceAndKeepsTheOthers) {
  for (const SoundTable& table : SOUND_TABLES) {
    SoundState sound;
    table.fill(sound, GONE);
    table.fill(sound, KEPT);
    forget_instance(sound, GONE);
    EXPECT_FALSE(table.holds(sound, GONE)) << table.name;
    EXPECT_TRUE(table.holds(sound, KEPT)) << table.name;
  }
}

TEST(SoundStateForget, AllTablesAtOnceLeaveOnlyTheOtherInstanceAndTheGlobalVolume) {
  SoundState sound;
  sound.volumes[SoundTarget{SoundTarget::Global{}}] = 30;
  for (const SoundTable& table : SOUND_TABLES) {
    table.fill(sound, GONE);
    table.fill(sound, KEPT);
  }
  forget_instance(sound, GONE);
  for (const SoundTable& table : SOUND_TABLES) {
    EXPECT_FALSE(table.holds(sound, GONE)) << table.name;
    EXPECT_TRUE(table.holds(sound, KEPT)) << table.name;
  }
  EXPECT_EQ(sound.volumes.at(SoundTarget{SoundTarget::Global{}}), 30);
}

}  // namespace
}  // namespace velmora
