/*
 * Tests mix_voice and envelope_gains directly on hand-built voices, with no mixer or output
 * involved. sound_of wraps samples in a shared DecodedSound, and voice_of makes a voice with id 7
 * whose end is the sound's frame count; each test then adjusts position, loop_start, loops_left,
 * volume or the envelope. mix_voice renders the voice into a buffer of interleaved frames for a
 * given output rate and channel count. It appends the voice's id to finished when the voice ends,
 * and its return value tells whether the voice is still playing. Expected values are worked out by
 * hand or with reference_cubic.
 */
#include "audio/voice.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace velmora {
namespace {

std::shared_ptr<const DecodedSound> sound_of(std::vector<float> samples, uint32_t rate,
                                             bool stereo = false) {
  return std::make_shared<const DecodedSound>(DecodedSound{std::move(samples), rate, stereo});
}

Voice voice_of(std::shared_ptr<const DecodedSound> sound) {
  Voice voice;
  voice.sound = sound;
  voice.id = 7;
  // Stereo samples are interleaved two per frame, so a stereo sound has half as many frames as
  // samples.
  voice.end =
      static_cast<double>(sound->stereo ? sound->samples.size() / 2 : sound->samples.size());
  return voice;
}

// Reference Catmull-Rom, written independently of the mixer's factored form.
float reference_cubic(float p0, float p1, float p2, float p3, float x) {
  // Catmull-Rom through p1 at x = 0 and p2 at x = 1, with p0 and p3 setting the slopes.
  return 0.5f * ((2 * p1) + (-p0 + p2) * x + (2 * p0 - 5 * p1 + 4 * p2 - p3) * x * x +
                 (-p0 + 3 * p1 - 3 * p2 + p3) * x * x * x);
}

TEST(VoiceTest, EqualRatesReproduceSourceFrames) {
  Voice voice = voice_of(sound_of({0.1f, -0.2f, 0.3f, 0.9f, -0.5f}, 44100));
  std::vector<float> buffer(5, 0.0f);
  std::vector<VoiceId> finished;
  EXPECT_TRUE(mix_voice(voice, buffer, 44100, 1, finished));
  // At equal rates the step is 1, so each output frame lands exactly on a source frame with no
  // interpolation.
  EXPECT_EQ(buffer, (std::vector<float>{0.1f, -0.2f, 0.3f, 0.9f, -0.5f}));
  // Position equals end after the last frame, and the call still returns true.
  EXPECT_EQ(voice.position, 5.0);
  EXPECT_TRUE(finished.empty());
}

TEST(VoiceTest, HalfRateInterpolatesWithClampedTaps) {
  const std::vector<float> src = {0.0f, 1.0f, 0.5f, -0.5f};
  Voice voice = voice_of(sound_of(src, 22050));
  std::vector<float> buffer(8, 0.0f);
  std::vector<VoiceId> finished;
  ASSERT_TRUE(mix_voice(voice, buffer, 44100, 1, finished));
  // The step is 0.5, so frame f reads source frame f / 2 at x = 0 or 0.5. Taps outside 0..3 clamp
  // to the ends; frame 7, for example, uses src[2], src[3], src[3] and src[3] at x = 0.5.
  const auto at = [&](int i) { return src[std::clamp(i, 0, 3)]; };
  for (int frame = 0; frame < 8; ++frame) {
    const int t = frame / 2;
    const float x = (frame % 2) * 0.5f;
    EXPECT_NEAR(buffer[frame], reference_cubic(at(t - 1), at(t), at(t + 1), at(t + 2), x), 1e-6f)
        << frame;
  }
  EXPECT_EQ(voice.position, 4.0);
}

TEST(VoiceTest, StepIsSourceRateOverOutputRate) {
  Voice voice = voice_of(sound_of(std::vector<float>(100, 0.0f), 22050));
  std::vector<float> buffer(10, 0.0f);
  std::vector<VoiceId> finished;
  ASSERT_TRUE(mix_voice(voice, buffer, 48000, 2, finished));
  // Ten floats in two channels make 5 frames, each advancing by 22050 / 48000.
  EXPECT_DOUBLE_EQ(voice.position, 5 * (22050.0 / 48000.0));
}

TEST(VoiceTest, ChannelMapping) {
  struct Case {
    bool stereo;
    std::vector<float> samples;
    uint64_t channels;
    std::vector<float> expected;
  };
  // Mono is copied to both sides, and stereo mixed to mono averages the sides: (0.2 + 0.6) / 2 =
  // 0.4. Stereo into four channels fills only the first two.
  const Case cases[] = {
      {false, {0.5f}, 2, {0.5f, 0.5f}},
      {true, {0.2f, 0.6f}, 1, {0.4f}},
      {true, {0.2f, 0.6f}, 2, {0.2f, 0.6f}},
      {true, {0.2f, 0.6f}, 4, {0.2f, 0.6f, 0.25f, 0.25f}},  // extra channels untouched
  };
  for (const Case& c : cases) {
    Voice voice = voice_of(sound_of(c.samples, 44100, c.stereo));
    std::vector<float> buffer(c.channels, 0.0f);
    if (c.channels == 4) buffer[2] = buffer[3] = 0.25f;
    std::vector<VoiceId> finished;
    ASSERT_TRUE(mix_voice(voice, buffer, 44100, c.channels, finished));
    for (size_t i = 0; i < buffer.size(); ++i) {
      EXPECT_FLOAT_EQ(buffer[i], c.expected[i]) << c.channels << " channels, sample " << i;
    }
  }
}

TEST(VoiceTest, VolumeAndEnvelopeScaleEachSide) {
  Voice voice = voice_of(sound_of(std::vector<float>(200, 1.0f), 44100));
  voice.volume = 0.5f;
  // At position 25 the left gain ramps from 0 to 1 over frames 0 to 100, giving 0.25, while the
  // right gain stays 1. With a volume of 0.5 the output is 0.125 left and 0.5 right.
  voice.envelope = {{0, 0.0f, 1.0f}, {100, 1.0f, 1.0f}};
  voice.position = 25;
  std::vector<float> buffer(2, 0.0f);
  std::vector<VoiceId> finished;
  ASSERT_TRUE(mix_voice(voice, buffer, 44100, 2, finished));
  EXPECT_FLOAT_EQ(buffer[0], 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(buffer[1], 0.5f);
}

TEST(VoiceTest, EnvelopeGains) {
  const std::vector<VoiceEnvelopePoint> one = {{50, 0.3f, 0.7f}};
  // A single point holds everywhere, and an empty envelope leaves both gains at 1.
  EXPECT_EQ(envelope_gains(one, 0), std::make_pair(0.3f, 0.7f));
  EXPECT_EQ(envelope_gains(one, 1000), std::make_pair(0.3f, 0.7f));
  EXPECT_EQ(envelope_gains({}, 10), std::make_pair(1.0f, 1.0f));

  const std::vector<VoiceEnvelopePoint> ramp = {
      {0, 0.0f, 1.0f}, {100, 1.0f, 0.0f}, {200, 0.5f, 0.5f}};
  // Gains are interpolated linearly between neighbouring points. At 150, halfway from (1, 0) to
  // (0.5, 0.5), the left gain is 0.75. Exact point positions return that point's values, and
  // positions past the last point hold the last values.
  EXPECT_FLOAT_EQ(envelope_gains(ramp, 25).first, 0.25f);
  EXPECT_FLOAT_EQ(envelope_gains(ramp, 25).second, 0.75f);
  EXPECT_FLOAT_EQ(envelope_gains(ramp, 150).first, 0.75f);
  EXPECT_EQ(envelope_gains(ramp, 100), std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(envelope_gains(ramp, 300), std::make_pair(0.5f, 0.5f));
}

TEST(VoiceTest, EndsMidBufferOnceAndContributesUpToItsLastFrame) {
  Voice voice = voice_of(sound_of({0.1f, 0.2f, 0.3f}, 44100));
  std::vector<float> buffer(6, 0.0f);
  std::vector<VoiceId> finished;
  // The voice fills only its three frames, leaves the rest of the buffer as it was, reports its id
  // once and returns false.
  EXPECT_FALSE(mix_voice(voice, buffer, 44100, 1, finished));
  EXPECT_EQ(buffer, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(finished, std::vector<VoiceId>{7});
}

TEST(VoiceTest, LoopsCountDownAndRestartAtLoopStart) {
  Voice voice = voice_of(sound_of({0.1f, 0.2f, 0.3f}, 44100));
  voice.loop_start = 1;
  voice.loops_left = 3;
  std::vector<float> buffer(8, 0.0f);
  std::vector<VoiceId> finished;
  EXPECT_FALSE(mix_voice(voice, buffer, 44100, 1, finished));
  // loops_left of 3 means three plays in all. The first play covers frames 0 to 2; the two repeats
  // start at loop_start 1 and cover frames 1 to 2, making seven frames before silence.
  EXPECT_EQ(buffer, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.2f, 0.3f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(voice.loops_left, 0u);
  EXPECT_EQ(finished, std::vector<VoiceId>{7});
}

TEST(VoiceTest, LoopsLeftAfterEachRepetition) {
  Voice voice = voice_of(sound_of({0.1f, 0.2f}, 44100));
  voice.loops_left = 3;
  std::vector<VoiceId> finished;
  std::vector<float> buffer(2, 0.0f);
  // The count drops only when a frame is needed at or past end. Reaching end at the close of a
  // buffer leaves it at 3, and the next frame wraps the voice and lowers it to 2.
  ASSERT_TRUE(mix_voice(voice, buffer, 44100, 1, finished));
  EXPECT_EQ(voice.loops_left, 3u);
  std::vector<float> one(1, 0.0f);
  ASSERT_TRUE(mix_voice(voice, one, 44100, 1, finished));
  EXPECT_EQ(voice.loops_left, 2u);
  ASSERT_TRUE(mix_voice(voice, buffer, 44100, 1, finished));
  EXPECT_EQ(voice.loops_left, 1u);
  EXPECT_FALSE(mix_voice(voice, buffer, 44100, 1, finished));
  EXPECT_EQ(voice.loops_left, 0u);
}

TEST(VoiceTest, OvershootCarriesIntoNextRepetition) {
  Voice voice = voice_of(sound_of({0.0f, 0.0f, 0.0f, 0.0f}, 44100));
  voice.end = 3;
  voice.loop_start = 1;
  voice.loops_left = 2;
  voice.position = 3.25;
  std::vector<float> buffer(1, 0.0f);
  std::vector<VoiceId> finished;
  ASSERT_TRUE(mix_voice(voice, buffer, 44100, 1, finished));
  // The 0.25 overshoot past end 3 carries over to loop_start 1, giving 1.25, and one frame at step
  // 1 then moves the voice to 2.25.
  EXPECT_DOUBLE_EQ(voice.position, 1.25 + 1.0);
}

TEST(VoiceTest, EmptySoundOrStartAtEndEndsAtFirstFrameWhateverTheLoops) {
  for (Voice voice : {voice_of(sound_of({}, 44100)), voice_of(sound_of({0.5f, 0.5f}, 44100))}) {
    voice.loops_left = 5;
    // Wrapping to a loop_start equal to end gains no frame, so the voice ends before writing
    // anything, however many loops remain.
    voice.position = voice.end;
    voice.loop_start = voice.end;
    std::vector<float> buffer(4, 0.0f);
    std::vector<VoiceId> finished;
    EXPECT_FALSE(mix_voice(voice, buffer, 44100, 2, finished));
    EXPECT_EQ(buffer, std::vector<float>(4, 0.0f));
    EXPECT_EQ(finished, std::vector<VoiceId>{7});
  }
}

TEST(VoiceTest, AStepThatIsNotFiniteAndPositiveEndsTheVoiceAtItsFirstFrame) {
  struct Case {
    uint32_t sound_rate;
    double output_rate;
  };
  // Each case gives a step, sound rate over output rate, that is zero, negative, NaN or, with
  // denorm_min, too large to be finite. In every case the voice ends without writing and without
  // moving.
  const Case cases[] = {{0, 44100},
                        {44100, 0},
                        {0, 0},
                        {44100, -44100},
                        {44100, std::numeric_limits<double>::quiet_NaN()},
                        {44100, std::numeric_limits<double>::denorm_min()}};
  for (const Case& c : cases) {
    Voice voice = voice_of(sound_of({0.5f, 0.5f, 0.5f}, c.sound_rate));
    voice.loops_left = 3;
    std::vector<float> buffer(4, 0.0f);
    std::vector<VoiceId> finished;
    EXPECT_FALSE(mix_voice(voice, buffer, c.output_rate, 2, finished))
        << c.sound_rate << " " << c.output_rate;
    EXPECT_EQ(buffer, std::vector<float>(4, 0.0f));
    EXPECT_EQ(finished, std::vector<VoiceId>{7});
    EXPECT_EQ(voice.position, 0.0);
  }
}

TEST(VoiceTest, NoWholeOutputFrameChangesNothing) {
  Voice voice = voice_of(sound_of({}, 44100));
  std::vector<float> buffer(1, 0.0f);
  std::vector<VoiceId> finished;
  // One float in a two-channel buffer is not a whole frame, so nothing is mixed and even an empty
  // sound is not reported finished.
  EXPECT_TRUE(mix_voice(voice, buffer, 44100, 2, finished));
  EXPECT_TRUE(finished.empty());
  EXPECT_EQ(voice.position, 0.0);
}

}  // namespace
}  // namespace velmora
