#include "audio/decode.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "audio/adpcm.h"
#include "audio/nellymoser.h"

namespace velmora {
namespace {

struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

// A decoder that takes the whole stream from memory and gives interleaved 32-bit floats at the
// stream's own rate and channel count.
Mpg123Handle new_float_decoder() {
  int error = MPG123_OK;
  Mpg123Handle handle(mpg123_new(nullptr, &error));
  if (!handle || error != MPG123_OK) return nullptr;
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_format_none(handle.get()) != MPG123_OK) return nullptr;
  const long* rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i) {
    if (mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) !=
        MPG123_OK) {
      return nullptr;
    }
  }
  if (mpg123_open_feed(handle.get()) != MPG123_OK) return nullptr;
  return handle;
}

// Reported decoder errors a stream may have before the rest of it is given up.
constexpr uint32_t MAX_MP3_ERRORS = 64;

// The most samples that many bytes of MP3 frames can decode to.
size_t mp3_sample_bound(size_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max() / MP3_MAX_SAMPLES_PER_BYTE) {
    return std::numeric_limits<size_t>::max();
  }
  return bytes * MP3_MAX_SAMPLES_PER_BYTE;
}

// A NaN or infinite sample would spoil every sound mixed with it (and the frames around it);
// damaged data decodes to silence there instead. Every sample is stored, not only the replaced
// ones, and in blocks of eight, so that the compiler vectorises the pass even at -O2.
void zero_non_finite(std::span<float> samples) {
  constexpr size_t BLOCK = 8;
  float* s = samples.data();
  const size_t n = samples.size();
  size_t i = 0;
  for (; i + BLOCK <= n; i += BLOCK) {
    for (size_t k = 0; k < BLOCK; ++k) s[i + k] = std::isfinite(s[i + k]) ? s[i + k] : 0.0f;
  }
  for (; i < n; ++i) s[i] = std::isfinite(s[i]) ? s[i] : 0.0f;
}

}  // namespace

std::vector<float> decode_pcm(std::span<const uint8_t> data, bool is_16bit) {
  std::vector<float> samples;
  if (is_16bit) {
    samples.reserve(data.size() / 2);
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      const auto value = static_cast<int16_t>(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
      samples.push_back(static_cast<float>(value) * (1.0f / 32768.0f));
    }
  } else {
    samples.reserve(data.size());
    for (const uint8_t b : data) {
      samples.push_back((static_cast<float>(b) - 128.0f) * 0.0078125f);
    }
  }
  return samples;
}

std::optional<std::vector<float>> decode_mp3(std::span<const uint8_t> data, size_t max_samples) {
  if (data.size() < 2) return std::nullopt;
  const std::span<const uint8_t> frames = data.subspan(2);  // after the seek-samples field
  Mpg123Handle handle = new_float_decoder();
  if (!handle) return std::nullopt;
  std::vector<float> samples;
  if (!frames.empty() && mpg123_feed(handle.get(), frames.data(), frames.size()) != MPG123_OK) {
    return std::nullopt;
  }
  // What these bytes can hold bounds the output whatever the header claims, and one reservation
  // of that size keeps the vector from doubling past it.
  const size_t limit = std::min(max_samples, mp3_sample_bound(frames.size()));
  samples.reserve(limit);
  uint32_t errors = 0;
  while (samples.size() < limit) {
    off_t frame_number = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int result = mpg123_decode_frame(handle.get(), &frame_number, &audio, &bytes);
    if (result == MPG123_NEW_FORMAT) continue;
    // The whole stream was fed at once: needing more means it has ended.
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
    // The decoder skips damaged frames by itself; what it cannot get past (a stretch of junk
    // longer than its resync limit) is reported here and skipped too, a bounded number of times.
    if (result != MPG123_OK) {
      if (++errors > MAX_MP3_ERRORS) break;
      continue;
    }
    const size_t count = std::min(bytes / sizeof(float), limit - samples.size());
    const auto* decoded = reinterpret_cast<const float*>(audio);
    samples.insert(samples.end(), decoded, decoded + count);
    // While the frame is still in the cache, not in a second pass over the whole sound.
    zero_non_finite(std::span<float>(samples).last(count));
  }
  return samples;
}

std::optional<DecodedSound> decode_sound(const Sound& sound) {
  const size_t valid = static_cast<size_t>(sound.sample_count) * (sound.stereo ? 2 : 1);
  std::optional<std::vector<float>> samples;
  switch (sound.format) {
    case SoundFormat::Pcm:
      samples = decode_pcm(sound.data, sound.is_16bit);
      break;
    case SoundFormat::Adpcm:
      samples = decode_adpcm(sound.data, sound.stereo);
      break;
    case SoundFormat::Mp3:
      // Stops decoding at what the cut below would keep anyway.
      samples = decode_mp3(sound.data, std::min(valid, MAX_DECODED_SAMPLES));
      break;
    case SoundFormat::Nellymoser:
      samples = decode_nellymoser(sound.data);
      break;
    case SoundFormat::Unsupported:
      return std::nullopt;
  }
  if (!samples) return std::nullopt;
  if (samples->size() > valid) samples->resize(valid);
  if (sound.format != SoundFormat::Mp3) zero_non_finite(*samples);  // MP3 did it frame by frame
  samples->shrink_to_fit();
  return DecodedSound{std::move(*samples), sound.sample_rate, sound.stereo};
}

}  // namespace velmora
