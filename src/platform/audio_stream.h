#pragma once
// The audio output device and its one stream. The stream's data callback runs on the audio
// thread that the stream owns; dropping the stream stops it and joins that thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velmora {

struct AudioFormat {
  uint64_t channels = 0;
  uint32_t sample_rate = 0;    // Hz
  uint32_t buffer_frames = 0;  // frames per device buffer; 0 asks for the driver's default
};

struct AudioStreamError {
  std::string message;
};

// Fills one device buffer of interleaved 32-bit float samples.
using AudioDataCallback = std::function<void(std::span<float>)>;
using AudioErrorCallback = std::function<void(AudioStreamError)>;

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Starts the callbacks; false when the device refuses.
  virtual bool start() = 0;
  // What the device actually plays: the rate and channel count may differ from those asked
  // for. The buffers the callback gets are interleaved in this channel count.
  virtual AudioFormat format() const = 0;
  // The device went away (unplugged, its server gone) after the stream opened; the callback is
  // no longer called and the stream can only be dropped.
  virtual bool lost() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The channel count and rate the device mixes in; none when it cannot be described.
  virtual std::optional<AudioFormat> default_output_format() = 0;
  // A stopped stream of 32-bit floats, as near that format as the device allows (its rate and
  // channel count may change; the stream's format() tells); none when refused (a channel count
  // or rate of 0 always is).
  virtual std::unique_ptr<AudioStream> build_output_stream(AudioFormat format,
                                                           AudioDataCallback data,
                                                           AudioErrorCallback error) = 0;
};

// Where the output device comes from; tests hand in a scripted one.
class AudioHost {
 public:
  virtual ~AudioHost() = default;
  virtual std::unique_ptr<AudioDevice> default_output_device() = 0;
};

// SDL's audio: the driver SDL picks (SDL_AUDIODRIVER chooses another, e.g. "disk"). Where the
// driver cannot tell its format, the default is 48,000 Hz stereo.
AudioHost& system_audio_host();

// For the window shell's event loop, which receives SDL's device events: the output device
// with that SDL id is gone, and the stream playing on it is lost. Main thread only.
void audio_output_device_removed(uint32_t sdl_device);

}  // namespace velmora
