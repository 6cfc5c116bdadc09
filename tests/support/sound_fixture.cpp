/*
 * Provides two audio setups for tests. playing_audio_output pairs a fresh stereo mixer with a
 * StubStream that never pulls data. MixingThreadHost hands out devices whose ThreadStream calls
 * the mixing callback in a loop on its own thread, counting each buffer in the host's atomic
 * counter. The host holds a raw pointer to the live stream, set and cleared by the stream itself,
 * which lets remove_device mark it lost.
 */
#include "support/sound_fixture.h"

#include <chrono>
#include <thread>
#include <vector>

#include "audio/mixer.h"

namespace velmora::test {

class ThreadStream final : public AudioStream {
 public:
  // The newest stream replaces any pointer the host held before.
  ThreadStream(MixingThreadHost& host, std::atomic<uint64_t>& buffers, AudioDataCallback data)
      : host_(host), buffers_(buffers), data_(std::move(data)) {
    host_.stream = this;
  }
  ~ThreadStream() override {
    // stop_ is set before the join, so the loop ends after its current buffer; the host pointer is
    // cleared only once the thread is gone.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    host_.stream = nullptr;
  }
  ThreadStream(const ThreadStream&) = delete;
  ThreadStream& operator=(const ThreadStream&) = delete;

  bool start() override {
    thread_ = std::thread([this] {
      // A single buffer of 64 frames times 2 channels, 128 floats, is reused for every call; yield
      // lets other threads run between buffers.
      std::vector<float> buffer(FORMAT.buffer_frames * FORMAT.channels);
      while (!stop_) {
        data_(buffer);
        ++buffers_;
        std::this_thread::yield();
      }
    });
    return true;
  }
  AudioFormat format() const override { return FORMAT; }
  bool lost() const override { return lost_; }
  void mark_lost() { lost_ = true; }

  static constexpr AudioFormat FORMAT = {2, 44100, 64};

 private:
  MixingThreadHost& host_;
  std::atomic<uint64_t>& buffers_;
  AudioDataCallback data_;
  std::atomic<bool> stop_{false};
  bool lost_ = false;  // main thread only, like the device events
  std::thread thread_;
};

namespace {

class ThreadDevice final : public AudioDevice {
 public:
  ThreadDevice(MixingThreadHost& host, std::atomic<uint64_t>& buffers)
      : host_(host), buffers_(buffers) {}
  std::optional<AudioFormat> default_output_format() override { return ThreadStream::FORMAT; }
  std::unique_ptr<AudioStream> build_output_stream(AudioFormat, AudioDataCallback data,
                                                   AudioErrorCallback) override {
    return std::make_unique<ThreadStream>(host_, buffers_, std::move(data));
  }

 private:
  MixingThreadHost& host_;
  std::atomic<uint64_t>& buffers_;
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

StubStream& stub_stream_of(AudioOutput& output) {
  return dynamic_cast<StubStream&>(*output.stream);
}

std::unique_ptr<AudioDevice> MixingThreadHost::default_output_device() {
  return std::make_unique<ThreadDevice>(*this, buffers_);
}

void MixingThreadHost::remove_device() {
  if (stream) stream->mark_lost();
}

// Counts from the total at the call, so buffers mixed earlier do not count. 5000 sleeps of 1 ms
// bound the wait at about five seconds or more.
bool MixingThreadHost::wait_for_buffers(uint64_t count) const {
  const uint64_t target = buffers_.load() + count;
  for (int tries = 0; tries < 5000; ++tries) {
    if (buffers_.load() >= target) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

Sound pcm8_sound(uint32_t rate, size_t frames) {
  Sound sound;
  sound.format = SoundFormat::Pcm;
  sound.sample_rate = rate;
  sound.sample_count = static_cast<uint32_t>(frames);
  // One byte per mono 8-bit frame, each one 200.
  sound.data.assign(frames, 200);
  return sound;
}

}  // namespace velmora::test
