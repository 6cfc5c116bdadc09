#include "platform/audio_stream.h"

#include <SDL.h>

#include <limits>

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

// What is asked when the driver cannot tell its own format (SDL converts to the device's).
constexpr AudioFormat FALLBACK_FORMAT = {2, 44100};

class SdlAudioStream final : public AudioStream {
 public:
  explicit SdlAudioStream(AudioDataCallback data) : data_(std::move(data)) {}
  // Closing the device stops the callbacks and joins the audio thread.
  ~SdlAudioStream() override {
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
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.sample_rate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = 0;  // the driver's default buffer size
    wanted.callback = &SdlAudioStream::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts our exact format to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) return false;
    if (obtained.format != AUDIO_F32SYS) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
      return false;
    }
    return true;
  }

  bool start() override {
    SDL_PauseAudioDevice(device_, 0);
    return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
  }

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
};

class SdlAudioDevice final : public AudioDevice {
 public:
  bool ok() const { return subsystem_.ok(); }

  std::optional<AudioFormat> default_output_format() override {
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return FALLBACK_FORMAT;
    SDL_free(name);
    if (spec.channels == 0 || spec.freq <= 0) return std::nullopt;
    return AudioFormat{spec.channels, static_cast<uint32_t>(spec.freq)};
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

}  // namespace velmora
