#include "support/sound_fixture.h"

#include <memory>

#include "audio/mixer.h"
#include "platform/audio_stream.h"

namespace velmora::test {
namespace {

class StubStream final : public AudioStream {
 public:
  bool start() override { return true; }
};

}  // namespace

AudioOutput playing_audio_output() {
  AudioOutput output;
  output.mixer = std::make_shared<Mixer>();
  output.mixer->channels = 2;
  output.mixer->sample_rate = 44100;
  output.stream = std::make_unique<StubStream>();
  return output;
}

Sound pcm8_sound(uint32_t rate, size_t frames) {
  Sound sound;
  sound.format = SoundFormat::Pcm;
  sound.sample_rate = rate;
  sound.sample_count = static_cast<uint32_t>(frames);
  sound.data.assign(frames, 200);
  return sound;
}

}  // namespace velmora::test
