// SDL's output stream on the "disk" driver (it writes the mix to a file): the format it plays
// in, and its loss when the window shell's event loop sees its device removed.
#include "platform/audio_stream.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/window_shell.h"
#include "support/disk_audio.h"
#include "support/sdl_events.h"

namespace velmora {
namespace {

TEST(SdlAudioStream, IsLostWhenTheEventLoopSeesItsOutputDeviceRemoved) {
  const test::DiskAudio disk;

  std::optional<bool> lost_after_capture;
  std::optional<bool> lost_after_output;
  WindowConfig config;
  config.title = "audio stream test";
  config.width = 64;
  config.height = 64;
  const int status = run_window_shell(config, [&]() -> std::unique_ptr<WindowEventHandler> {
    struct Handler : WindowEventHandler {
      std::unique_ptr<AudioDevice> device = system_audio_host().default_output_device();
      std::unique_ptr<AudioStream> stream;
      std::optional<bool>* after_capture = nullptr;
      std::optional<bool>* after_output = nullptr;
      int passes = 0;
      void update() override {
        // SDL gives open devices small ids; removing every one of them reaches ours.
        if (passes == 0) {
          for (uint32_t id = 0; id < 64; ++id) test::push_audio_device_removed(id, true);
        } else if (passes == 1) {
          *after_capture = stream->lost();
          for (uint32_t id = 0; id < 64; ++id) test::push_audio_device_removed(id, false);
        } else {
          *after_output = stream->lost();
          request_quit();
        }
        ++passes;
      }
    };
    auto handler = std::make_unique<Handler>();
    handler->after_capture = &lost_after_capture;
    handler->after_output = &lost_after_output;
    if (!handler->device) return nullptr;
    const std::optional<AudioFormat> format = handler->device->default_output_format();
    if (!format) return nullptr;
    handler->stream = handler->device->build_output_stream(
        *format, [](std::span<float> buffer) { std::fill(buffer.begin(), buffer.end(), 0.0f); },
        [](AudioStreamError) {});
    if (!handler->stream || !handler->stream->start() || handler->stream->lost()) return nullptr;
    return handler;
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(lost_after_capture);
  EXPECT_FALSE(*lost_after_capture);  // a capture device is not ours
  ASSERT_TRUE(lost_after_output);
  EXPECT_TRUE(*lost_after_output);
}

TEST(SdlAudioStream, PlaysTheFormatAskedForWhereTheDriverTakesAny) {
  const test::DiskAudio disk;
  const std::unique_ptr<AudioDevice> device = system_audio_host().default_output_device();
  ASSERT_TRUE(device);
  // The disk driver cannot tell a format of its own.
  const std::optional<AudioFormat> fallback = device->default_output_format();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->channels, 2u);
  EXPECT_EQ(fallback->sample_rate, 48000u);
  const std::unique_ptr<AudioStream> stream = device->build_output_stream(
      AudioFormat{1, 22050, 512}, [](std::span<float>) {}, [](AudioStreamError) {});
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->format().channels, 1u);
  EXPECT_EQ(stream->format().sample_rate, 22050u);
  EXPECT_EQ(stream->format().buffer_frames, 512u);
  EXPECT_FALSE(stream->lost());
  // A channel count or rate of 0 is refused.
  EXPECT_FALSE(device->build_output_stream(
      AudioFormat{0, 48000, 0}, [](std::span<float>) {}, [](AudioStreamError) {}));
  EXPECT_FALSE(device->build_output_stream(
      AudioFormat{2, 0, 0}, [](std::span<float>) {}, [](AudioStreamError) {}));
}

}  // namespace
}  // namespace velmora
