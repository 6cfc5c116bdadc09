#include "audio/decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "audio/nellymoser.h"
#include "audio_fixture.h"

namespace velmora {
namespace {

// mp3_tone.mp3: 0.5 s of a 440 Hz sine at amplitude 0.5, mono 22050 Hz, 32 kbit/s, made with
//   ffmpeg -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t):s=22050:d=0.5" -ac 1 -c:a libmp3lame
//          -b:a 32k -write_xing 0 -id3v2_version 0 -map_metadata -1 -f mp3 mp3_tone.mp3
std::vector<uint8_t> swf_mp3_tone() {
  std::vector<uint8_t> data = {0x00, 0x00};  // seek samples
  const std::vector<uint8_t> mp3 = test::read_audio_fixture("mp3_tone.mp3");
  data.insert(data.end(), mp3.begin(), mp3.end());
  return data;
}

TEST(DecodeTest, Pcm) {
  EXPECT_EQ(decode_pcm(std::vector<uint8_t>{0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0x05}, true),
            (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f}));
  EXPECT_EQ(decode_pcm(std::vector<uint8_t>{0, 128, 255}, false),
            (std::vector<float>{-1.0f, 0.0f, 127.0f / 128.0f}));
  EXPECT_TRUE(decode_pcm({}, true).empty());
  EXPECT_TRUE(decode_pcm({}, false).empty());
}

TEST(DecodeTest, Mp3ToneDecodesToItsTone) {
  const std::vector<uint8_t> data = swf_mp3_tone();
  ASSERT_GT(data.size(), 1000u);
  const std::optional<std::vector<float>> samples = decode_mp3(data);
  ASSERT_TRUE(samples);
  // The encoder adds its delay and fills the last frame.
  ASSERT_GE(samples->size(), 10000u);
  ASSERT_LE(samples->size(), 14000u);
  const auto [lo, hi] = std::minmax_element(samples->begin(), samples->end());
  EXPECT_NEAR(*hi, 0.5f, 0.08f);
  EXPECT_NEAR(*lo, -0.5f, 0.08f);
  // 440 Hz over 4000 frames at 22050 Hz crosses zero about 160 times.
  int crossings = 0;
  for (size_t i = 3001; i < 7000; ++i) {
    if (((*samples)[i - 1] < 0) != ((*samples)[i] < 0)) ++crossings;
  }
  EXPECT_NEAR(crossings, 160, 4);
}

TEST(DecodeTest, Mp3StopsAtTheCap) {
  const std::optional<std::vector<float>> samples = decode_mp3(swf_mp3_tone(), 1000);
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->size(), 1000u);
}

TEST(DecodeTest, Mp3IsReservedOnceForWhatItsBytesCanHold) {
  const std::vector<uint8_t> data = swf_mp3_tone();
  const size_t bound = (data.size() - 2) * MP3_MAX_SAMPLES_PER_BYTE;
  // Without the bound a claim of the whole cap would be reserved; without the one reservation
  // the vector would have doubled to some power of two.
  const std::optional<std::vector<float>> samples = decode_mp3(data, MAX_DECODED_SAMPLES);
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->capacity(), bound);
  EXPECT_GE(samples->size(), 10000u);
  const std::optional<std::vector<float>> capped = decode_mp3(data, 5000);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->capacity(), 5000u);
  EXPECT_EQ(capped->size(), 5000u);
}

TEST(DecodeTest, Mp3GoesOnAfterJunkTheDecoderCannotResyncOver) {
  const std::vector<uint8_t> data = swf_mp3_tone();
  const std::optional<std::vector<float>> whole = decode_mp3(data);
  ASSERT_TRUE(whole);
  // A stretch of zeros longer than the decoder's resync limit, a third of the way in, is
  // reported as an error for every kilobyte or so.
  std::vector<uint8_t> damaged = data;
  damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(data.size() / 3), 5000, 0);
  const std::optional<std::vector<float>> samples = decode_mp3(damaged);
  ASSERT_TRUE(samples);
  // Only the frames the junk broke into are lost (576 samples each).
  EXPECT_GE(samples->size() + 3 * 576, whole->size());
  EXPECT_EQ(std::vector<float>(samples->end() - 2000, samples->end()),
            std::vector<float>(whole->end() - 2000, whole->end()));
}

TEST(DecodeTest, Mp3WithoutFramesIsEmptyAndTooShortIsNone) {
  const std::optional<std::vector<float>> garbage = decode_mp3(std::vector<uint8_t>{0, 0, 1, 2, 3});
  ASSERT_TRUE(garbage);
  EXPECT_TRUE(garbage->empty());
  const std::optional<std::vector<float>> seek_only = decode_mp3(std::vector<uint8_t>{0, 0});
  ASSERT_TRUE(seek_only);
  EXPECT_TRUE(seek_only->empty());
  EXPECT_FALSE(decode_mp3(std::vector<uint8_t>{0}));
}

Sound sound_of(SoundFormat format, std::vector<uint8_t> data, uint32_t sample_count,
               bool stereo = false) {
  Sound sound;
  sound.format = format;
  sound.data.assign(data.begin(), data.end());
  sound.sample_count = sample_count;
  sound.sample_rate = 11025;
  sound.stereo = stereo;
  return sound;
}

TEST(DecodeTest, SoundIsCutToTheAnnouncedLength) {
  struct Case {
    Sound sound;
    size_t expected;
  };
  const Case cases[] = {
      {sound_of(SoundFormat::Pcm, {1, 2, 3, 4, 5}, 2), 2},
      {sound_of(SoundFormat::Pcm, {1, 2, 3, 4, 5}, 2, true), 4},
      {sound_of(SoundFormat::Pcm, {1, 2, 3}, 100), 3},
      {sound_of(SoundFormat::Mp3, swf_mp3_tone(), 5000), 5000},
      {sound_of(SoundFormat::Nellymoser, std::vector<uint8_t>(128, 0x11), 300), 300},
      {sound_of(SoundFormat::Adpcm, std::vector<uint8_t>(64, 0x00), 10), 10},
  };
  for (const Case& c : cases) {
    const std::optional<DecodedSound> decoded = decode_sound(c.sound);
    ASSERT_TRUE(decoded) << static_cast<int>(c.sound.format);
    EXPECT_EQ(decoded->samples.size(), c.expected) << static_cast<int>(c.sound.format);
    EXPECT_EQ(decoded->sample_rate, 11025u);
    EXPECT_EQ(decoded->stereo, c.sound.stereo);
  }
}

TEST(DecodeTest, SamplesThatAreNotFiniteBecomeSilence) {
  // The band gains of an all-ones Nellymoser block overflow: every sample is NaN.
  const std::vector<uint8_t> hostile(64, 0xFF);
  const std::vector<float> raw = decode_nellymoser(hostile);
  ASSERT_EQ(raw.size(), 256u);
  ASSERT_TRUE(std::none_of(raw.begin(), raw.end(), [](float v) { return std::isfinite(v); }));

  std::vector<uint8_t> data(128, 0x11);
  data.insert(data.end(), hostile.begin(), hostile.end());
  const std::optional<DecodedSound> decoded =
      decode_sound(sound_of(SoundFormat::Nellymoser, data, 768));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->samples.size(), 768u);
  const std::vector<float> good = decode_nellymoser(std::span(data).first(128));
  EXPECT_EQ(std::vector<float>(decoded->samples.begin(), decoded->samples.begin() + 512), good);
  EXPECT_EQ(std::vector<float>(decoded->samples.begin() + 512, decoded->samples.end()),
            std::vector<float>(256, 0.0f));
}

TEST(DecodeTest, UndecodableSounds) {
  EXPECT_FALSE(decode_sound(sound_of(SoundFormat::Unsupported, {1, 2, 3}, 3)));
  EXPECT_FALSE(decode_sound(sound_of(SoundFormat::Adpcm, {}, 3)));
  EXPECT_FALSE(decode_sound(sound_of(SoundFormat::Mp3, {0}, 3)));
  const std::optional<DecodedSound> empty_pcm = decode_sound(sound_of(SoundFormat::Pcm, {}, 3));
  ASSERT_TRUE(empty_pcm);
  EXPECT_TRUE(empty_pcm->samples.empty());
}

}  // namespace
}  // namespace velmora
