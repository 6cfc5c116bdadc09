/*
 * Checks set_voice_volumes on a mixer of four voices. The lookup it is given is asked about each
 * voice's owner in voice order. A returned volume replaces that voice's volume, and an empty
 * answer leaves the old volume in place. The mixer's mutex is unlocked again on return.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "audio/mixer.h"

namespace velmora {
namespace {

Voice owned_voice(std::optional<InstanceId> owner, float volume) {
  Voice voice;
  voice.owner = owner;
  voice.volume = volume;
  return voice;
}

TEST(SetVoiceVolumes, EachVoiceTakesItsOwnersVolumeAndNothingKeepsTheGain) {
  Mixer mixer;
  mixer.voices = {owned_voice(3, 1), owned_voice(std::nullopt, 1), owned_voice(4, 0.5f),
                  owned_voice(3, 0.2f)};
  std::vector<std::optional<InstanceId>> asked;
  set_voice_volumes(mixer, [&asked](std::optional<InstanceId> owner) -> std::optional<float> {
    asked.push_back(owner);
    if (!owner) return 0.75f;
    if (*owner == 3) return 0.25f;
    return std::nullopt;  // owner 4 is gone
  });
  // Owner 3 is asked twice, once for each of its voices, so answers are not reused between voices.
  EXPECT_EQ(asked, (std::vector<std::optional<InstanceId>>{3, std::nullopt, 4, 3}));
  ASSERT_EQ(mixer.voices.size(), 4u);
  EXPECT_EQ(mixer.voices[0].volume, 0.25f);
  EXPECT_EQ(mixer.voices[1].volume, 0.75f);
  EXPECT_EQ(mixer.voices[2].volume, 0.5f);
  EXPECT_EQ(mixer.voices[3].volume, 0.25f);
  // The lock is free again afterwards.
  EXPECT_TRUE(mixer.mutex.try_lock());
  mixer.mutex.unlock();
}

}  // namespace
}  // namespace velmora
