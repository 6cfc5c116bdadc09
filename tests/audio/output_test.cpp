/*
 * Tests open_audio_output, close_lost_output and start_sound against a scripted host in place of a
 * real audio backend. Script both sets which step fails and records what the code under test did.
 * FakeHost hands out a FakeDevice, which builds a FakeStream, and all three refer back to the same
 * Script, so a test fills in fields before opening and reads them afterwards. The live FakeStream
 * registers itself in the Script and keeps the data callback, so a test can call that callback
 * directly, as the audio thread would, to mix a buffer. The start_sound tests use
 * test::playing_audio_output and mix_output_buffer to drive the mixer without any stream thread.
 */
#include "audio/output.h"

#include <gtest/gtest.h>

#include "support/sound_fixture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// A scripted output device: which step fails, and what the program did at each step.
struct Script {
  // When false, default_output_device returns null, so opening stops before any format is asked
  // for.
  bool has_device = true;
  // What default_output_format reports; nullopt stands for a device that reports no format.
  std::optional<AudioFormat> format = AudioFormat{2, 48000};
  // What the device gives instead of what it was asked for; none gives what was asked.
  std::optional<AudioFormat> given;
  // When false, build_output_stream records the requested format and then returns null.
  bool build_ok = true;
  bool start_ok = true;
  bool lost = false;

  // Set by build_output_stream before it can fail, so an empty value proves building was never
  // reached.
  std::optional<AudioFormat> built_with;
  // Null before a stream is built and again after it is destroyed; while set, tests reach the
  // stream's data callback through it.
  class FakeStream* stream = nullptr;  // while it lives
  // Set by the destructor and never reset, so it shows that a stream was built and later
  // destroyed.
  bool stream_dropped = false;
};

class FakeStream final : public AudioStream {
 public:
  FakeStream(Script& script, AudioDataCallback data) : data(std::move(data)), script_(script) {
    script_.stream = this;
  }
  ~FakeStream() override {
    script_.stream = nullptr;
    script_.stream_dropped = true;
  }
  bool start() override { return script_.start_ok; }
  // FakeDevice stores built_with before it constructs any FakeStream, so the dereference has a
  // value for streams made that way.
  AudioFormat format() const override {
    return script_.given ? *script_.given : *script_.built_with;
  }
  bool lost() const override { return script_.lost; }

  AudioDataCallback data;

 private:
  Script& script_;
};

class FakeDevice final : public AudioDevice {
 public:
  explicit FakeDevice(Script& script) : script_(script) {}
  std::optional<AudioFormat> default_output_format() override { return script_.format; }
  std::unique_ptr<AudioStream> build_output_stream(AudioFormat format, AudioDataCallback data,
                                                   AudioErrorCallback error) override {
    script_.built_with = format;
    // Every build reports an error through the callback, including builds that succeed; the
    // successful opens below show that such a report does not stop the output from opening.
    error(AudioStreamError{"ignored"});
    if (!script_.build_ok) return nullptr;
    return std::make_unique<FakeStream>(script_, std::move(data));
  }

 private:
  Script& script_;
};

class FakeHost final : public AudioHost {
 public:
  explicit FakeHost(Script& script) : script_(script) {}
  std::unique_ptr<AudioDevice> default_output_device() override {
    if (!script_.has_device) return nullptr;
    return std::make_unique<FakeDevice>(script_);
  }

 private:
  Script& script_;
};

// Each script fails at exactly one step: no device, no format, a refused build, or a start that
// fails.
TEST(OpenAudioOutputTest, EveryFailingStepLeavesItSilent) {
  Script no_device;
  no_device.has_device = false;
  Script no_format;
  no_format.format = std::nullopt;
  Script refused;
  refused.build_ok = false;
  Script not_started;
  not_started.start_ok = false;
  for (Script* script : {&no_device, &no_format, &refused, &not_started}) {
    FakeHost host(*script);
    AudioOutput output = open_audio_output(host);
    EXPECT_FALSE(output.stream);
    ASSERT_TRUE(output.mixer);
    EXPECT_EQ(output.mixer.use_count(), 1);  // the callback's share went with the stream
    EXPECT_TRUE(output.decoded.empty());
    EXPECT_EQ(output.next_voice_id, 0u);
  }
  // A missing device or format ends the open before build_output_stream, while a failed start
  // destroys the stream that was already built.
  EXPECT_FALSE(no_device.built_with);
  EXPECT_FALSE(no_format.built_with);
  EXPECT_TRUE(not_started.stream_dropped);
}

TEST(OpenAudioOutputTest, AsksForTheDeviceFormatAndMixesIntoWhatTheDeviceGives) {
  Script script;
  // The request should follow the device's default format, and the mixer should follow the format
  // the stream reports back.
  script.format = AudioFormat{1, 22050};
  script.given = AudioFormat{2, 44100, 1024};
  FakeHost host(script);
  AudioOutput output = open_audio_output(host);
  ASSERT_TRUE(output.stream);
  ASSERT_TRUE(script.built_with);
  EXPECT_EQ(script.built_with->channels, 1u);
  EXPECT_EQ(script.built_with->sample_rate, 22050u);
  // The request carries 1,024 frames per buffer, although the scripted default format gives no
  // buffer size.
  EXPECT_EQ(script.built_with->buffer_frames, 1024u);
  EXPECT_EQ(output.mixer->channels, 2u);
  EXPECT_EQ(output.mixer->sample_rate, 44100u);
  // Two owners, the output and the stream's data callback, which mixes into the same Mixer.
  EXPECT_EQ(output.mixer.use_count(), 2);

  // The callback mixes the shared mixer's voices in the given format: a 22050 Hz sound steps
  // half a frame per output frame, into both channels.
  Voice voice;
  // A mono sound of two frames, with a value of 0.25 at both frames.
  voice.sound = std::make_shared<const DecodedSound>(DecodedSound{{0.25f, 0.25f}, 22050, false});
  voice.end = 2;
  output.mixer->voices.push_back(voice);
  // Five floats make two whole stereo frames plus one leftover float. The leftover float still
  // comes back as 0, so the callback clears the whole buffer and not just the frames it mixes.
  std::vector<float> buffer(5, 9.0f);
  ASSERT_TRUE(script.stream);
  script.stream->data(buffer);
  EXPECT_EQ(buffer, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.0f}));
  // The step is 22050 / 44100 = 0.5, so two output frames move the voice from 0 to 1.0. The frame
  // at 0.5 falls between two equal taps and stays 0.25.
  EXPECT_DOUBLE_EQ(output.mixer->voices[0].position, 1.0);

  // Replacing the output destroys its stream.
  output = AudioOutput{};
  EXPECT_TRUE(script.stream_dropped);
}

TEST(CloseLostOutputTest, ALostDeviceLeavesTheOutputSilentAsIfItNeverOpened) {
  Movie movie;
  add_character(movie, 1, test::pcm8_sound(44100, 100));
  // Sound 1 has 100 frames. Sound 2 has a single frame, so the 4-frame stereo buffer below
  // finishes it while sound 1 keeps playing.
  add_character(movie, 2, test::pcm8_sound(44100, 1));
  Script script;
  FakeHost host(script);
  AudioOutput output = open_audio_output(host);
  ASSERT_TRUE(output.stream);
  ASSERT_TRUE(start_sound(output, movie, 1, 9, 0, 1, nullptr, 1.0f));
  ASSERT_TRUE(start_sound(output, movie, 2, 9, 0, 1, nullptr, 1.0f));
  std::vector<float> buffer(8, 0.0f);
  script.stream->data(buffer);  // the short sound ends and waits to be collected

  // Still there: nothing is closed.
  EXPECT_FALSE(close_lost_output(output));
  EXPECT_TRUE(output.stream);
  EXPECT_EQ(output.mixer->voices.size(), 1u);
  EXPECT_EQ(output.mixer->finished.size(), 1u);

  // Once the stream is lost, one call drops the stream and the callback's share of the mixer. It
  // also empties both the voices and the uncollected finished ids, so later queries see nothing
  // playing.
  script.lost = true;
  EXPECT_TRUE(close_lost_output(output));
  EXPECT_TRUE(script.stream_dropped);
  EXPECT_FALSE(output.stream);
  EXPECT_EQ(output.mixer.use_count(), 1);  // the callback's share went with the stream
  EXPECT_TRUE(output.mixer->voices.empty());
  EXPECT_FALSE(is_sound_playing(*output.mixer, 1));
  EXPECT_TRUE(take_finished_voices(*output.mixer).empty());
  EXPECT_FALSE(start_sound(output, movie, 1, 9, 0, 1, nullptr, 1.0f));
  EXPECT_TRUE(output.mixer->voices.empty());
  // The other operations go on working on the empty mixer.
  stop_instance_sounds(*output.mixer, 9);
  stop_sound_id(*output.mixer, 1);
  // With no stream left, there is nothing to close, so the call returns false.
  EXPECT_FALSE(close_lost_output(output));
}

// Sound 1 is 22,050 Hz with 50,000 frames and sound 2 is 11,025 Hz with 30,000 frames. Sound 3 has
// no frames, sound 4 has an unsupported format, sound 5 is an ADPCM sound with no data, and
// character 6 is a shape rather than a sound.
Movie movie_with_sounds() {
  Movie movie;
  add_character(movie, 1, test::pcm8_sound(22050, 50000));
  add_character(movie, 2, test::pcm8_sound(11025, 30000));
  add_character(movie, 3, test::pcm8_sound(11025, 0));
  Sound unsupported = test::pcm8_sound(11025, 10);
  unsupported.format = SoundFormat::Unsupported;
  add_character(movie, 4, unsupported);
  Sound empty_adpcm = test::pcm8_sound(11025, 0);
  empty_adpcm.format = SoundFormat::Adpcm;
  add_character(movie, 5, empty_adpcm);
  add_character(movie, 6, Shape{});
  return movie;
}

// The mixer exists but there is no stream, so start_sound refuses before decoding anything.
TEST(StartSoundTest, SilentOutputStartsAndDecodesNothing) {
  AudioOutput output;
  output.mixer = std::make_shared<Mixer>();
  EXPECT_FALSE(start_sound(output, movie_with_sounds(), 1, 9, 0, 1, nullptr, 1.0f));
  EXPECT_TRUE(output.decoded.empty());
  EXPECT_TRUE(output.mixer->voices.empty());
}

TEST(StartSoundTest, DecodesOnceAndSharesTheSamples) {
  const Movie movie = movie_with_sounds();
  AudioOutput output = test::playing_audio_output();
  // Voice ids start at 1, and each successful start takes the next one.
  EXPECT_EQ(start_sound(output, movie, 1, 9, 0, 0, nullptr, 0.5f), VoiceId{1});
  EXPECT_EQ(start_sound(output, movie, 1, 10, 0, 3, nullptr, 1.0f), VoiceId{2});
  ASSERT_EQ(output.decoded.size(), 1u);
  const std::vector<Voice>& voices = output.mixer->voices;
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].sound, voices[1].sound);
  // decoded keeps one shared pointer for each sound id, and every voice of that sound points at
  // the same samples.
  EXPECT_EQ(voices[0].sound, *output.decoded.at(1));
  EXPECT_EQ(voices[0].owner, InstanceId{9});
  EXPECT_EQ(voices[0].loops_left, 1u);  // a loop count of 0 plays once
  EXPECT_EQ(voices[1].loops_left, 3u);
  EXPECT_EQ(voices[0].volume, 0.5f);
  EXPECT_EQ(voices[0].sound_id, 1u);
  // With no SoundInfo, the end is the sound's frame count.
  EXPECT_EQ(voices[0].end, 50000.0);
  EXPECT_TRUE(voices[0].envelope.empty());
}

TEST(StartSoundTest, UnplayableSoundsAreRememberedEmpty) {
  const Movie movie = movie_with_sounds();
  AudioOutput output = test::playing_audio_output();
  // Id 77 is not in the dictionary at all. Each id still gets an entry, holding a null pointer.
  for (const uint16_t id : {4, 5, 6, 77}) {
    EXPECT_FALSE(start_sound(output, movie, id, 9, 0, 1, nullptr, 1.0f)) << id;
    ASSERT_TRUE(output.decoded.contains(id)) << id;
    EXPECT_FALSE(output.decoded.at(id)) << id;
  }
  // A later start finds the remembered failure, even if the dictionary would now decode.
  Movie changed = movie;
  add_character(changed, 4, test::pcm8_sound(11025, 10));
  EXPECT_FALSE(start_sound(output, changed, 4, 9, 0, 1, nullptr, 1.0f));
  EXPECT_TRUE(output.mixer->voices.empty());
  // Failed starts do not use up a voice id.
  EXPECT_EQ(output.next_voice_id, 0u);
}

TEST(StartSoundTest, StartOffsetInSeconds) {
  const Movie movie = movie_with_sounds();
  struct Case {
    double offset;
    double position;
  };
  // Sound 1 is 22,050 Hz, so an offset of 1.5 s gives 1.5 × 22050 = 33075 frames. Negative and NaN
  // offsets start at frame 0, and the start position is also where loops restart.
  const Case cases[] = {
      {1.5, 33075}, {-2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0, 0}};
  for (const Case& c : cases) {
    AudioOutput output = test::playing_audio_output();
    ASSERT_TRUE(start_sound(output, movie, 1, 9, c.offset, 1, nullptr, 1.0f));
    EXPECT_EQ(output.mixer->voices[0].position, c.position) << c.offset;
    EXPECT_EQ(output.mixer->voices[0].loop_start, c.position) << c.offset;
  }
}

TEST(StartSoundTest, SoundInfoPositionsAreScaledFrom44100) {
  const Movie movie = movie_with_sounds();
  AudioOutput output = test::playing_audio_output();
  SoundStart start;
  start.sound_id = 2;
  // SoundInfo points count 44,100ths of a second. For this 11,025 Hz sound, 44100 becomes 11025
  // frames and 88200 becomes 22050 frames, and envelope positions are scaled the same way.
  start.info.in_point = 44100;
  start.info.out_point = 2 * 44100;
  start.info.envelope = {{0, 0.0f, 1.0f}, {88200, 1.0f, 0.5f}};
  ASSERT_TRUE(start_sound(output, movie, 2, 9, 3.0, 2, &start, 1.0f));
  const Voice& voice = output.mixer->voices[0];
  EXPECT_EQ(voice.position, 11025.0);  // the in point replaces the offset
  EXPECT_EQ(voice.loop_start, 11025.0);
  EXPECT_EQ(voice.end, 22050.0);
  ASSERT_EQ(voice.envelope.size(), 2u);
  EXPECT_EQ(voice.envelope[1].position, 22050.0);
  EXPECT_EQ(voice.envelope[1].left, 1.0f);
  EXPECT_EQ(voice.envelope[1].right, 0.5f);

  // An out point past the sound's end leaves the end at the last frame.
  start.info.out_point = 10 * 44100;
  ASSERT_TRUE(start_sound(output, movie, 2, 9, 0, 1, &start, 1.0f));
  // An out point of 441,000 scales to 110,250 frames, which is past the 30,000 frames the sound
  // has, so the end stays at 30,000.
  EXPECT_EQ(output.mixer->voices[1].end, 30000.0);
}

TEST(StartSoundTest, LoopingVoiceRestartsAtTheInPoint) {
  Movie movie;
  Sound sound = test::pcm8_sound(44100, 4);
  // Unsigned 8-bit samples centred on 128, so each value maps to (value − 128) / 128.
  sound.data = {128 + 10, 128 + 20, 128 + 30, 128 + 40};
  add_character(movie, 1, sound);
  AudioOutput output = test::playing_audio_output();
  SoundStart start;
  start.info.in_point = 2;
  // An in point of 2 at 44,100 Hz is frame 2. With a loop count of 2, frames 2 and 3 play twice,
  // then the voice stops; the exact values show one source frame per output frame here.
  ASSERT_TRUE(start_sound(output, movie, 1, 9, 0, 2, &start, 1.0f));
  std::vector<float> buffer(2 * 5, 0.0f);
  mix_output_buffer(*output.mixer, buffer);
  const float unit = 1.0f / 128.0f;
  const std::vector<float> left = {buffer[0], buffer[2], buffer[4], buffer[6], buffer[8]};
  EXPECT_EQ(left, (std::vector<float>{30 * unit, 40 * unit, 30 * unit, 40 * unit, 0.0f}));
  EXPECT_EQ(take_finished_voices(*output.mixer), std::vector<VoiceId>{1});
}

TEST(StartSoundTest, EmptyPcmVoiceIsReportedFinishedAfterTheNextBuffer) {
  const Movie movie = movie_with_sounds();
  AudioOutput output = test::playing_audio_output();
  // An empty sound still gets a voice and counts as playing until a buffer has been mixed; its
  // four loops do not keep it alive.
  const std::optional<VoiceId> id = start_sound(output, movie, 3, 9, 0, 4, nullptr, 1.0f);
  ASSERT_TRUE(id);
  EXPECT_TRUE(is_sound_playing(*output.mixer, 3));
  std::vector<float> buffer(16, 0.0f);
  mix_output_buffer(*output.mixer, buffer);
  EXPECT_EQ(take_finished_voices(*output.mixer), std::vector<VoiceId>{*id});
  EXPECT_FALSE(is_sound_playing(*output.mixer, 3));
}

}  // namespace
}  // namespace velmora
