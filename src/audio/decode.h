#pragma once
// Whole-sound decoding of a Sound character into 32-bit float samples.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "swf/character.h"

namespace velmora {

// Never written after it is made: voices on the audio thread read it while the main thread
// keeps it in the cache.
struct DecodedSound {
  std::vector<float> samples;  // interleaved left, right when stereo
  uint32_t sample_rate = 0;    // from the Sound header, never from the stream
  bool stereo = false;
};

// Frames of the sound: one sample per channel.
inline size_t source_frame_count(const DecodedSound& sound) {
  return sound.stereo ? sound.samples.size() / 2 : sound.samples.size();
}

// Longest MP3 decode, in samples, whatever the header's sample count claims: MP3 data expands
// about a hundredfold. Some 15 minutes of 44.1 kHz stereo, far beyond any sound of the game.
// The other formats expand at most sixteenfold, so their data bounds them.
inline constexpr size_t MAX_DECODED_SAMPLES = size_t{80} * 1024 * 1024;

// The most samples MP3 data can decode to per byte: the lowest bitrate, 8 kbit/s, at the highest
// rate that allows it, 24 kHz, gives 24 frames per byte; two channels make 48 samples.
inline constexpr size_t MP3_MAX_SAMPLES_PER_BYTE = 48;

// Little-endian 16-bit or unsigned 8-bit samples; an odd trailing byte of 16-bit data is ignored.
std::vector<float> decode_pcm(std::span<const uint8_t> data, bool is_16bit);

// The SWF MP3 sound data (a 2-byte seek field, then MPEG audio frames); none when it is shorter
// than 2 bytes or no decoder can be made. Packets that do not decode are skipped. Output stops
// at max_samples or at what the frames' byte count can hold, whichever is less; the samples are
// reserved once, for that many. Samples that are not finite become 0.
std::optional<std::vector<float>> decode_mp3(std::span<const uint8_t> data,
                                             size_t max_samples = MAX_DECODED_SAMPLES);

// Decodes by format and cuts the result to the header's sample count (times 2 when stereo).
// Samples that are not finite become 0.
std::optional<DecodedSound> decode_sound(const Sound& sound);

}  // namespace velmora
