/*
 * Tests the mixer by setting Mixer fields directly, pushing Voice values onto its voices list and
 * calling mix_output_buffer on an interleaved buffer of mixer->channels samples per frame. A voice
 * that has ended is dropped from voices when a buffer is mixed, and its id is reported once
 * through take_finished_voices, which empties that list. Voices removed by the stop functions are
 * never reported. is_sound_playing looks voices up by sound_id.
 */
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// Builds a voice that plays all of samples. Its end is the sample count, and its sound is mono at
// 44100 Hz, so at a mixer rate of 44100 each sample gives one output frame. Volume is left at its
// default, under which the tests expect samples to pass through unchanged.
Voice voice_of(VoiceId id, std::vector<float> samples, uint16_t sound_id = 1,
               InstanceId owner = 1) {
  Voice voice;
  voice.end = static_cast<double>(samples.size());
  voice.sound =
      std::make_shared<const DecodedSound>(DecodedSound{std::move(samples), 44100, false});
  voice.id = id;
  voice.owner = owner;
  voice.sound_id = sound_id;
  return voice;
}

// Only channels and sample_rate are set; the voice list starts empty.
std::shared_ptr<Mixer> mixer_at(uint64_t channels, uint32_t rate) {
  auto mixer = std::make_shared<Mixer>();
  mixer->channels = channels;
  mixer->sample_rate = rate;
  return mixer;
}

// Per frame 0.75 + 0.75 = 1.5 clips to 1.0, -1.5 clips to -1.0, and 0.1 + 0.1 = 0.2. The 9.0 fill
// shows the buffer is overwritten, not added to.
TEST(MixerTest, ClearsTheBufferAndSumsVoicesWithClipping) {
  auto mixer = mixer_at(1, 44100);
  mixer->voices.push_back(voice_of(1, {0.75f, -0.75f, 0.25f, 0.1f}));
  mixer->voices.push_back(voice_of(2, {0.75f, -0.75f, 0.25f, 0.1f}));
  std::vector<float> buffer = {9.0f, 9.0f, 9.0f, 9.0f};
  mix_output_buffer(*mixer, buffer);
  EXPECT_EQ(buffer, (std::vector<float>{1.0f, -1.0f, 0.5f, 0.2f}));
}

TEST(MixerTest, NanNeverReachesTheDevice) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<float> samples;
    float volume;
    std::vector<float> expected;
  };
  // A bad sample spoils the two frames whose cubic reads it as a tap; the rest play.
  const Case cases[] = {
      {"NaN sample", {NaN, 0.5f, 0.5f, 0.5f, 0.5f}, 1.0f, {0.0f, 0.0f, 0.5f, 0.5f, 0.5f}},
      {"infinite sample", {-INF, 0.5f, 0.5f, 0.5f, 0.5f}, 1.0f, {0.0f, 0.0f, 0.5f, 0.5f, 0.5f}},
      {"NaN volume", {0.25f, 0.5f, 0.5f, 0.5f, 0.5f}, NaN, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      // Infinity times a silent sample is NaN; times a sounding one it is clipped.
      {"infinite volume", {0.0f, 0.0f, 0.0f, 0.0f, -0.5f}, INF, {0.0f, 0.0f, 0.0f, 0.0f, -1.0f}},
  };
  // A fresh mixer per case, so no voice from an earlier case is mixed in.
  for (const Case& c : cases) {
    auto mixer = mixer_at(1, 44100);
    Voice voice = voice_of(1, c.samples);
    voice.volume = c.volume;
    mixer->voices.push_back(voice);
    // A well-behaved voice mixed with it.
    mixer->voices.push_back(voice_of(2, std::vector<float>(5, 0.0f)));
    // The 9.0 fill would show through in any frame the mixer failed to write.
    std::vector<float> buffer(5, 9.0f);
    mix_output_buffer(*mixer, buffer);
    EXPECT_EQ(buffer, c.expected) << c.what;
  }
}

// At rate 0, all 4 samples (2 frames of 2 channels) come out silent. Both voices end in this one
// call and are reported in list order.
TEST(MixerTest, AnOutputRateOfZeroEndsEveryVoiceAtOnce) {
  auto mixer = mixer_at(2, 0);
  mixer->voices.push_back(voice_of(1, {0.5f, 0.5f}));
  mixer->voices.push_back(voice_of(2, {0.5f, 0.5f}));
  std::vector<float> buffer(4, 9.0f);
  mix_output_buffer(*mixer, buffer);
  EXPECT_EQ(buffer, std::vector<float>(4, 0.0f));
  EXPECT_TRUE(mixer->voices.empty());
  EXPECT_EQ(take_finished_voices(*mixer), (std::vector<VoiceId>{1, 2}));
}

// 7 samples are two whole frames of 3 channels plus one leftover sample. The mono voice goes to
// channels 0 and 1, while channel 2 and the leftover are zeroed.
TEST(MixerTest, MoreThanTwoChannelsGetSoundInTheFirstTwoOnly) {
  auto mixer = mixer_at(3, 44100);
  mixer->voices.push_back(voice_of(1, {0.5f, 0.25f}));
  std::vector<float> buffer(7, 1.0f);  // two whole frames and a partial one
  mix_output_buffer(*mixer, buffer);
  EXPECT_EQ(buffer, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.25f, 0.25f, 0.0f, 0.0f}));
}

TEST(MixerTest, ZeroChannelsCountAsOne) {
  auto mixer = mixer_at(0, 44100);
  mixer->voices.push_back(voice_of(1, {0.5f, 0.25f}));
  std::vector<float> buffer(2, 0.0f);
  mix_output_buffer(*mixer, buffer);
  EXPECT_EQ(buffer, (std::vector<float>{0.5f, 0.25f}));
}

// Frame 0 sums three voices (0.3). Frame 1 loses voice 3 (0.2). By frame 3, voice 1 has also ended
// after its 3 samples, leaving 0.1 from voice 2.
TEST(MixerTest, EndedVoicesAreReportedInVoiceOrderAndDropped) {
  auto mixer = mixer_at(1, 44100);
  mixer->voices.push_back(voice_of(1, {0.1f, 0.1f, 0.1f}, 10));  // ends at frame 3
  mixer->voices.push_back(voice_of(2, std::vector<float>(10, 0.1f), 20));
  mixer->voices.push_back(voice_of(3, {0.1f}, 30));  // ends at frame 1, earlier
  std::vector<float> buffer(4, 0.0f);
  mix_output_buffer(*mixer, buffer);
  EXPECT_FLOAT_EQ(buffer[0], 0.3f);
  EXPECT_FLOAT_EQ(buffer[1], 0.2f);
  EXPECT_FLOAT_EQ(buffer[3], 0.1f);
  ASSERT_EQ(mixer->voices.size(), 1u);
  EXPECT_EQ(mixer->voices[0].id, 2u);
  EXPECT_EQ(take_finished_voices(*mixer), (std::vector<VoiceId>{1, 3}));
  EXPECT_TRUE(take_finished_voices(*mixer).empty());
}

// Two samples fill the two-frame buffer exactly: the voice reaches its end yet stays listed, and
// it is only dropped and reported on the next mix.
TEST(MixerTest, VoiceAtItsEndStillPlaysUntilTheNextBufferDropsIt) {
  auto mixer = mixer_at(1, 44100);
  mixer->voices.push_back(voice_of(1, {0.1f, 0.1f}, 5));
  std::vector<float> buffer(2, 0.0f);
  mix_output_buffer(*mixer, buffer);
  EXPECT_TRUE(is_sound_playing(*mixer, 5));
  EXPECT_TRUE(take_finished_voices(*mixer).empty());
  mix_output_buffer(*mixer, buffer);
  EXPECT_FALSE(is_sound_playing(*mixer, 5));
  EXPECT_EQ(take_finished_voices(*mixer), std::vector<VoiceId>{1});
}

// stop_instance_sounds removes owner 100's voices (ids 1 and 3) and keeps the rest in order.
// stop_sound_id then removes sound 6 across both owners.
TEST(MixerTest, StoppedVoicesAreNeverReportedFinished) {
  auto mixer = mixer_at(1, 44100);
  mixer->voices.push_back(voice_of(1, {0.1f}, 5, 100));
  mixer->voices.push_back(voice_of(2, {0.1f}, 6, 200));
  mixer->voices.push_back(voice_of(3, {0.1f}, 7, 100));
  mixer->voices.push_back(voice_of(4, {0.1f}, 6, 300));
  stop_instance_sounds(*mixer, 100);
  ASSERT_EQ(mixer->voices.size(), 2u);
  EXPECT_EQ(mixer->voices[0].id, 2u);
  EXPECT_EQ(mixer->voices[1].id, 4u);
  EXPECT_TRUE(is_sound_playing(*mixer, 6));
  EXPECT_FALSE(is_sound_playing(*mixer, 5));
  stop_sound_id(*mixer, 6);
  EXPECT_TRUE(mixer->voices.empty());
  std::vector<float> buffer(4, 0.0f);
  mix_output_buffer(*mixer, buffer);
  EXPECT_TRUE(take_finished_voices(*mixer).empty());
}

// The first mix lets voice 1 end on its own, so its report must survive stop_all_voices.
TEST(MixerTest, StopAllDropsEveryVoiceWithoutReportingIt) {
  auto mixer = mixer_at(1, 44100);
  mixer->voices.push_back(voice_of(1, {0.1f}, 5, 100));
  std::vector<float> buffer(4, 0.0f);
  mix_output_buffer(*mixer, buffer);  // voice 1 ends by itself
  mixer->voices.push_back(voice_of(2, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 5, 100));
  mixer->voices.push_back(voice_of(3, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 6, 200));
  stop_all_voices(*mixer);
  EXPECT_TRUE(mixer->voices.empty());
  mix_output_buffer(*mixer, buffer);
  EXPECT_EQ(buffer, std::vector<float>(4, 0.0f));
  // What had finished before stays reported; the dropped voices never are.
  EXPECT_EQ(take_finished_voices(*mixer), std::vector<VoiceId>{1});
}

}  // namespace
}  // namespace velmora
