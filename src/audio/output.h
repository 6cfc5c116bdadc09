#pragma once
// The program's one audio output, its mixer and the decoded-sound cache; starting sounds.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "audio/decode.h"
#include "audio/mixer.h"
#include "display/instance_id.h"
#include "platform/audio_stream.h"
#include "swf/movie.h"
#include "swf/sprite_definition.h"

namespace velmora {

struct AudioOutput {
  // Shared with the stream's data callback, which holds its own share.
  std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
  // By Sound character id; an entry without a value is a sound that cannot be played.
  std::unordered_map<uint16_t, std::optional<std::shared_ptr<const DecodedSound>>> decoded;
  VoiceId next_voice_id = 0;  // the last id issued
  // Declared last so that it goes first: the audio thread is joined before the rest is freed.
  // Absent when any step of opening failed, or once the device has gone away; the game is then
  // silent.
  std::unique_ptr<AudioStream> stream;
};

// Opens and starts the default output device's stream, in the device's own rate and channel
// count with buffers of 1,024 frames; the mixer holds the format the device gives. Never fails
// for the caller: any failure gives a silent output.
AudioOutput open_audio_output(AudioHost& host = system_audio_host());

// When the output device has gone away: drops the stream (joining the audio thread) and every
// voice, finished ones included, and reports true. The output is then silent as if no device had
// opened. Called once per update.
bool close_lost_output(AudioOutput& output);

// The stream's error callback: a stream that stops working is left as it is.
void ignore_stream_error(AudioStreamError error);

// Decodes the sound on its first start (remembering a failure as well) and appends a voice; the
// new voice's id, or none when nothing was started (also whenever the output is silent). In and
// out points and envelope positions of `start` are in 44.1 kHz units.
std::optional<VoiceId> start_sound(AudioOutput& output, const Movie& movie, uint16_t sound_id,
                                   InstanceId owner, double start_offset, uint16_t loops,
                                   const SoundStart* start, float volume);

}  // namespace velmora
