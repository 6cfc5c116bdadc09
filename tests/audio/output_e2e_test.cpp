// The whole output path through SDL's "disk" audio driver, which writes the mixed stream to a
// file instead of a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "support/disk_audio.h"

namespace velmora {
namespace {

std::vector<float> read_floats(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

TEST(AudioOutputEndToEnd, DiskDriverReceivesTheMix) {
  const test::DiskAudio disk;

  // A mono 16-bit ramp whose every sample is exact in 32-bit floats, at the output's rate so
  // that every output frame is one source frame.
  constexpr int FRAMES = 4800;
  Sound sound;
  sound.format = SoundFormat::Pcm;
  sound.is_16bit = true;
  sound.sample_rate = 48000;
  sound.sample_count = FRAMES;
  for (int i = 0; i < FRAMES; ++i) {
    const auto value = static_cast<uint16_t>(i * 4 + 1);
    sound.data.push_back(static_cast<uint8_t>(value & 0xff));
    sound.data.push_back(static_cast<uint8_t>(value >> 8));
  }
  Movie movie;
  add_character(movie, 3, sound);

  std::optional<VoiceId> id;
  {
    AudioOutput output = open_audio_output();
    ASSERT_TRUE(output.stream);
    // The disk driver cannot tell a format of its own: 48 kHz stereo, in buffers of 1,024
    // frames.
    EXPECT_EQ(output.mixer->channels, 2u);
    EXPECT_EQ(output.mixer->sample_rate, 48000u);
    const AudioFormat format = output.stream->format();
    EXPECT_EQ(format.channels, 2u);
    EXPECT_EQ(format.sample_rate, 48000u);
    EXPECT_EQ(format.buffer_frames, 1024u);
    id = start_sound(output, movie, 3, 1, 0, 1, nullptr, 1.0f);
    ASSERT_TRUE(id);
    // Waits for the audio thread to play the sound out; the bound only keeps a broken driver
    // from hanging the test run.
    std::vector<VoiceId> finished;
    for (int tries = 0; finished.empty() && tries < 3000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      finished = take_finished_voices(*output.mixer);
    }
    ASSERT_EQ(finished, std::vector<VoiceId>{*id});
  }  // dropping the output joins the audio thread and closes the file

  const std::vector<float> samples = read_floats(disk.mix);
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0.0f) ++first;
  ASSERT_EQ(first % 2, 0u);
  ASSERT_GE(samples.size(), first + 2 * FRAMES + 2);
  for (int i = 0; i < FRAMES; ++i) {
    const float expected = static_cast<float>(i * 4 + 1) / 32768.0f;
    ASSERT_EQ(samples[first + 2 * i], expected) << i;
    ASSERT_EQ(samples[first + 2 * i + 1], expected) << i;
  }
  EXPECT_EQ(samples[first + 2 * FRAMES], 0.0f);
}

}  // namespace
}  // namespace velmora
