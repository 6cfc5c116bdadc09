#include "platform/audio_stream.h"

#include <SDL.h>

#include <limits>
#include <vector>

namespace velmora {
namespace {

// Keeps SDL's audio subsystem up for as long as a device or stream needs it.
class AudioSubsystem {
 public:
  AudioSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
  ~AudioSubsystem() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// What is asked where the driver cannot tell its own format.
constexpr uint64_t FALLBACK_CHANNELS = 2;
constexpr uint32_t FALLBACK_RATE = 48000;

class SdlAudioStream;

// The open streams, so that a device event can find its stream. SDL reuses the ids of closed
// devices, so only open ones are listed. Main thread only, like the event loop.
std::vector<SdlAudioStream*>& open_streams() {
  static std::vector<SdlAudioStream*> streams;
  return streams;
}

class SdlAudioStream final : public AudioStream {
 public:
  explicit SdlAudioStream(AudioDataCallback data) : data_(std::move(data)) {}
  // Closing the device stops the callbacks and joins the audio thread.
  ~SdlAudioStream() override {
    std::erase(open_streams(), this);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }
  SdlAudioStream(const SdlAudioStream&) = delete;
  SdlAudioStream& operator=(const SdlAudioStream&) = delete;

  bool open(AudioFormat format) {
    if (!subsystem_.ok() || format.channels == 0 || format.sample_rate == 0) return false;
    if (format.channels > std::numeric_limits<Uint8>::max() ||
        format.sample_rate > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
      return false;
    }
    if (format.buffer_frames > std::numeric_limits<Uint16>::max()) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.sample_rate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = static_cast<Uint16>(format.buffer_frames);  // 0: the driver's default
    wanted.callback = &SdlAudioStream::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The device may play at its own rate and channel count rather than have SDL convert to
    // them; the samples stay 32-bit floats and the buffer keeps the size asked for.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) return false;
    if (obtained.format != AUDIO_F32SYS || obtained.channels == 0 || obtained.freq <= 0) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
      return false;
    }
    format_ = {obtained.channels, static_cast<uint32_t>(obtained.freq), obtained.samples};
    open_streams().push_back(this);
    return true;
  }

  bool start() override {
    SDL_PauseAudioDevice(device_, 0);
    return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
  }

  AudioFormat format() const override { return format_; }
  bool lost() const override { return lost_; }

  SDL_AudioDeviceID device() const { return device_; }
  void mark_lost() { lost_ = true; }

 private:
  static void SDLCALL callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioStream*>(userdata);
    // The device was opened for 32-bit floats only.
    self->data_(std::span<float>(reinterpret_cast<float*>(stream),
                                 static_cast<size_t>(length) / sizeof(float)));
  }

  AudioSubsystem subsystem_;
  AudioDataCallback data_;
  SDL_AudioDeviceID device_ = 0;
  AudioFormat format_;
  bool lost_ = false;
};

class SdlAudioDevice final : public AudioDevice {
 public:
  bool ok() const { return subsystem_.ok(); }

  // Drivers that cannot tell (SDL's disk driver, for one) give the fallback, and so does any
  // field a driver leaves unset.
  std::optional<AudioFormat> default_output_format() override {
    AudioFormat format{FALLBACK_CHANNELS, FALLBACK_RATE};
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return format;
    SDL_free(name);
    if (spec.channels != 0) format.channels = spec.channels;
    if (spec.freq > 0) format.sample_rate = static_cast<uint32_t>(spec.freq);
    return format;
  }

  // SDL reports no stream errors through callbacks, so the error callback is never called.
  std::unique_ptr<AudioStream> build_output_stream(AudioFormat format, AudioDataCallback data,
                                                   AudioErrorCallback) override {
    auto stream = std::make_unique<SdlAudioStream>(std::move(data));
    if (!stream->open(format)) return nullptr;
    return stream;
  }

 private:
  AudioSubsystem subsystem_;
};

class SdlAudioHost final : public AudioHost {
 public:
  std::unique_ptr<AudioDevice> default_output_device() override {
    auto device = std::make_unique<SdlAudioDevice>();
    if (!device->ok()) return nullptr;
    // A driver that lists its devices and has none has nothing to play on.
    if (SDL_GetNumAudioDevices(0) == 0) return nullptr;
    return device;
  }
};

}  // namespace

AudioHost& system_audio_host() {
  static SdlAudioHost host;
  return host;
}

void audio_output_device_removed(uint32_t sdl_device) {
  for (SdlAudioStream* stream : open_streams()) {
    if (stream->device() == sdl_device) stream->mark_lost();
  }
}

}  // namespace velmora
