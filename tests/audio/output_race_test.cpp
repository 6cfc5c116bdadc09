// The main thread's sound operations against a mixing thread that never stops, as the audio
// thread of a device would. Run under ThreadSanitizer (./dev tsan) these find data races; run
// anywhere they check that the mixer's state stays whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/output.h"
#include "support/sound_fixture.h"

namespace velmora {
namespace {

Movie movie_of_short_sounds() {
  Movie movie;
  add_character(movie, 1, test::pcm8_sound(44100, 100));
  add_character(movie, 2, test::pcm8_sound(22050, 300));
  add_character(movie, 3, test::pcm8_sound(11025, 30));
  return movie;
}

TEST(AudioOutputRace, StartStopAndRemovalAgainstTheMixingThread) {
  const Movie movie = movie_of_short_sounds();
  test::MixingThreadHost host;
  AudioOutput output = open_audio_output(host);
  ASSERT_TRUE(output.stream);
  ASSERT_TRUE(host.wait_for_buffers(1));

  std::vector<VoiceId> started;
  std::vector<VoiceId> finished;
  for (uint32_t round = 0; round < 300; ++round) {
    const auto sound = static_cast<uint16_t>(1 + round % 3);
    const InstanceId owner = round % 5;
    const std::optional<VoiceId> id = start_sound(output, movie, sound, owner, 0,
                                                  static_cast<uint16_t>(round % 3), nullptr, 0.5f);
    ASSERT_TRUE(id);
    started.push_back(*id);
    if (round % 4 == 0) stop_instance_sounds(*output.mixer, (round / 4) % 5);
    if (round % 7 == 0) stop_sound_id(*output.mixer, static_cast<uint16_t>(1 + round % 3));
    is_sound_playing(*output.mixer, sound);
    for (const VoiceId done : take_finished_voices(*output.mixer)) finished.push_back(done);
    if (round % 10 == 0) {
      ASSERT_TRUE(host.wait_for_buffers(1));
    }
  }
  ASSERT_TRUE(host.wait_for_buffers(2));

  host.remove_device();
  EXPECT_TRUE(close_lost_output(output));
  EXPECT_FALSE(output.stream);
  EXPECT_EQ(host.stream, nullptr);  // joined
  EXPECT_TRUE(output.mixer->voices.empty());
  EXPECT_FALSE(start_sound(output, movie, 1, 0, 0, 1, nullptr, 1.0f));

  // Every voice reported finished was one that was started, and none twice.
  std::vector<VoiceId> sorted = finished;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const VoiceId id : finished) EXPECT_TRUE(id >= 1 && id <= started.back()) << id;
  EXPECT_FALSE(finished.empty());
}

}  // namespace
}  // namespace velmora
