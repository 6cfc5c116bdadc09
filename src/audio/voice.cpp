#include "audio/voice.h"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"

namespace velmora {
namespace {

float catmull_rom(float p0, float p1, float p2, float p3, float x) {
  const float a = (p1 - p2) * 1.5f + (p3 - p0) * 0.5f;
  const float b = (p2 + p2 + (p0 - p1 * 2.5f)) - p3 * 0.5f;
  const float c = (p2 - p0) * 0.5f;
  return ((a * x + b) * x + c) * x + p1;
}

}  // namespace

std::pair<float, float> frame_at(const DecodedSound& sound, size_t i) {
  if (sound.stereo) return {sound.samples[2 * i], sound.samples[2 * i + 1]};
  return {sound.samples[i], sound.samples[i]};
}

std::pair<float, float> envelope_gains(std::span<const VoiceEnvelopePoint> envelope, double p) {
  if (envelope.empty()) return {1.0f, 1.0f};
  const auto after =
      std::find_if(envelope.begin(), envelope.end(),
                   [p](const VoiceEnvelopePoint& point) { return point.position > p; });
  if (after == envelope.begin()) return {after->left, after->right};
  if (after == envelope.end()) return {envelope.back().left, envelope.back().right};
  const VoiceEnvelopePoint& before = *(after - 1);
  const float f = static_cast<float>((p - before.position) / (after->position - before.position));
  return {before.left + f * (after->left - before.left),
          before.right + f * (after->right - before.right)};
}

bool mix_voice(Voice& voice, std::span<float> buffer, double output_rate, uint64_t channels,
               std::vector<VoiceId>& finished) {
  const DecodedSound& sound = *voice.sound;
  const size_t frames = source_frame_count(sound);
  const size_t last = frames == 0 ? 0 : frames - 1;
  const double step = static_cast<double>(sound.sample_rate) / output_rate;
  const uint64_t output_frames = buffer.size() / channels;

  if (output_frames == 0) return true;
  // A rate of 0 on either side, or a NaN, would hold the voice in place for ever or jump it to
  // nowhere: it can never play, so it ends at its first frame as a sound without frames does.
  if (!(step > 0) || !std::isfinite(step)) {
    finished.push_back(voice.id);
    return false;
  }
  for (uint64_t frame = 0; frame < output_frames; ++frame) {
    if (voice.position >= voice.end) {
      const uint32_t before = voice.loops_left;
      voice.loops_left = before == 0 ? 0 : before - 1;
      if (before < 2 || voice.loop_start >= voice.end) {
        finished.push_back(voice.id);
        return false;
      }
      // The overshoot past the end carries into the next repetition.
      voice.position = voice.position - voice.end + voice.loop_start;
    }
    // A voice given an end past the frames of an empty sound has no taps to read.
    if (frames == 0) {
      voice.position += step;
      continue;
    }
    const uint64_t t = saturate_cast<uint64_t>(voice.position);
    const auto tap = [&](uint64_t i) { return frame_at(sound, std::min<uint64_t>(i, last)); };
    const auto p0 = tap(t == 0 ? 0 : t - 1);
    const auto p1 = tap(t);
    const auto p2 = tap(t + 1);
    const auto p3 = tap(t + 2);
    const auto [gain_left, gain_right] = envelope_gains(voice.envelope, voice.position);
    const float x = static_cast<float>(voice.position - static_cast<double>(t));
    const float y_left = catmull_rom(p0.first, p1.first, p2.first, p3.first, x);
    const float y_right = catmull_rom(p0.second, p1.second, p2.second, p3.second, x);
    const float l = y_left * gain_left * voice.volume;
    const float r = y_right * gain_right * voice.volume;
    float* out = buffer.data() + frame * channels;
    if (channels == 1) {
      out[0] += (l + r) * 0.5f;
    } else {
      out[0] += l;
      out[1] += r;
    }
    voice.position += step;
  }
  return true;
}

}  // namespace velmora
