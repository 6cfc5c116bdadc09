#pragma once
// One playing sound and how it is added into an output buffer.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/decode.h"
#include "display/instance_id.h"

namespace velmora {

using VoiceId = uint64_t;  // 1 for the first voice, never reused

struct VoiceEnvelopePoint {
  double position = 0;  // source frame
  float left = 1;
  float right = 1;
};

struct Voice {
  std::optional<InstanceId> owner;
  std::vector<VoiceEnvelopePoint> envelope;  // in SWF order; may be empty
  std::shared_ptr<const DecodedSound> sound;
  VoiceId id = 0;
  double loop_start = 0;  // where every repetition after the first starts
  double end = 0;         // where a repetition ends
  double position = 0;    // current source frame, fractional
  uint32_t loops_left = 1;
  float volume = 1;
  uint16_t sound_id = 0;
};

// The (left, right) pair of frame i; a mono sample serves both sides.
std::pair<float, float> frame_at(const DecodedSound& sound, size_t i);

// The envelope's (left, right) gains at source position p, interpolated between points.
std::pair<float, float> envelope_gains(std::span<const VoiceEnvelopePoint> envelope, double p);

// Adds the voice into the interleaved buffer, resampled to output_rate; false once it has ended
// (its id is then appended to finished). A voice whose step (source rate over output rate) is
// not finite and positive ends at its first output frame.
bool mix_voice(Voice& voice, std::span<float> buffer, double output_rate, uint64_t channels,
               std::vector<VoiceId>& finished);

}  // namespace velmora
