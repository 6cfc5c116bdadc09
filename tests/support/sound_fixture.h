#pragma once
// Audio pieces for tests that start sounds: an output whose stream is a stand-in (so sounds
// start and mix without a device), an output device that mixes on a thread of its own, and
// plain PCM sounds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/output.h"
#include "platform/audio_stream.h"
#include "swf/character.h"

namespace velmora::test {

// A stream that starts at once, never calls its callback and is lost when a test says so.
class StubStream final : public AudioStream {
 public:
  bool start() override { return true; }
  AudioFormat format() const override { return {2, 44100, 1024}; }
  bool lost() const override { return is_lost; }

  bool is_lost = false;
};

// Two channels at 44100 Hz, with a started StubStream and a fresh mixer.
AudioOutput playing_audio_output();

// The StubStream of an output made by playing_audio_output.
StubStream& stub_stream_of(AudioOutput& output);

class ThreadStream;

// An output device whose stream, once started, mixes buffer after buffer on a thread of its own
// as fast as it can, as a real device's audio thread would; dropping the stream joins it. Its
// format is stereo at 44100 Hz with buffers of 64 frames.
class MixingThreadHost final : public AudioHost {
 public:
  std::unique_ptr<AudioDevice> default_output_device() override;

  // The device goes away: its stream reports itself lost. Main thread only.
  void remove_device();
  // Buffers mixed so far by every stream of this host.
  uint64_t buffers_mixed() const { return buffers_.load(); }
  // Waits until the mixing thread has mixed `count` more buffers (or a few seconds have
  // passed); true when it did.
  bool wait_for_buffers(uint64_t count) const;

  ThreadStream* stream = nullptr;  // the stream while it lives

 private:
  std::atomic<uint64_t> buffers_{0};
};

// 8-bit mono PCM of the given length, every sample 200 (a small positive level).
Sound pcm8_sound(uint32_t rate, size_t frames);

}  // namespace velmora::test
