/*
 * Opens the output stream, shares the mixer with its audio callback, and turns Sound characters
 * into voices added to that mixer. open_audio_output writes the stream's real channel count and
 * rate into the mixer under its mutex before starting the stream, and keeps the stream only once
 * it has started. start_sound decodes each sound id once, caching failures as empty entries. It
 * converts in and out points and envelope positions to source frames, then appends the voice under
 * the mixer lock. close_lost_output drops a lost stream before clearing the voices.
 */
#include "audio/output.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace velmora {
namespace {

// About 21 ms at 48 kHz.
constexpr uint32_t OUTPUT_BUFFER_FRAMES = 1024;

// Gives none when the id names no Sound or decoding fails; a success goes into a shared pointer so
// the cache and every voice share one decoded copy.
std::optional<std::shared_ptr<const DecodedSound>> decode_character(const Movie& movie,
                                                                    uint16_t id) {
  const Sound* sound = find_character<Sound>(movie, id);
  if (!sound) return std::nullopt;
  std::optional<DecodedSound> decoded = decode_sound(*sound);
  if (!decoded) return std::nullopt;
  return std::make_shared<const DecodedSound>(std::move(*decoded));
}

}  // namespace

AudioOutput open_audio_output(AudioHost& host) {
  AudioOutput output;
  const std::unique_ptr<AudioDevice> device = host.default_output_device();
  if (!device) return output;
  std::optional<AudioFormat> wanted = device->default_output_format();
  if (!wanted) return output;
  // The driver's default buffer can hold up to 85 ms: every sound effect would lag that much.
  wanted->buffer_frames = OUTPUT_BUFFER_FRAMES;
  // The callback holds its own copy of the shared mixer pointer, so the mixer stays alive for the
  // audio thread apart from `output`.
  std::unique_ptr<AudioStream> stream = device->build_output_stream(
      *wanted,
      [mixer = output.mixer](std::span<float> buffer) { mix_output_buffer(*mixer, buffer); },
      ignore_stream_error);
  if (!stream) return output;
  {
    // What the device really plays, in place before the first callback can run.
    const AudioFormat format = stream->format();
    const std::lock_guard lock(output.mixer->mutex);
    output.mixer->channels = format.channels;
    output.mixer->sample_rate = format.sample_rate;
  }
  if (!stream->start()) return output;  // dropping the stream stops its thread
  output.stream = std::move(stream);
  return output;
}

bool close_lost_output(AudioOutput& output) {
  if (!output.stream || !output.stream->lost()) return false;
  output.stream.reset();  // joins the audio thread
  // The stream is already gone here, so no callback is mixing while the voices are cleared.
  const std::lock_guard lock(output.mixer->mutex);
  output.mixer->voices.clear();
  output.mixer->finished.clear();
  return true;
}

void ignore_stream_error(AudioStreamError) {}

std::optional<VoiceId> start_sound(AudioOutput& output, const Movie& movie, uint16_t sound_id,
                                   InstanceId owner, double start_offset, uint16_t loops,
                                   const SoundStart* start, float volume) {
  if (!output.stream) return std::nullopt;
  auto cached = output.decoded.find(sound_id);
  if (cached == output.decoded.end()) {
    // The entry is stored even when decoding fails, so an unplayable id is not decoded again on
    // later starts.
    cached = output.decoded.emplace(sound_id, decode_character(movie, sound_id)).first;
  }
  if (!cached->second) return std::nullopt;
  const std::shared_ptr<const DecodedSound>& sound = *cached->second;

  const double rate = static_cast<double>(sound->sample_rate);
  // Example: a 22,050 Hz sound with start_offset 0.5 begins at frame 11,025; zero, negative and
  // NaN offsets begin at frame 0.
  double start_position = start_offset > 0 ? rate * start_offset : 0.0;  // NaN fails the test
  double end = static_cast<double>(source_frame_count(*sound));
  std::vector<VoiceEnvelopePoint> envelope;
  if (start) {
    // Converts 44.1 kHz positions to source frames: for a 22,050 Hz sound k is 0.5, so an in point
    // of 44,100 becomes frame 22,050. An in point replaces start_offset.
    const double k = rate / 44100.0;
    const SoundInfo& info = start->info;
    if (info.in_point) start_position = static_cast<double>(*info.in_point) * k;
    // An out point can only shorten the sound, never end it past its last frame.
    if (info.out_point) end = std::min(end, static_cast<double>(*info.out_point) * k);
    envelope.reserve(info.envelope.size());
    for (const EnvelopePoint& point : info.envelope) {
      envelope.push_back({static_cast<double>(point.pos44) * k, point.left, point.right});
    }
  }

  // Incremented before use, so the first voice gets id 1 and no id repeats on this output.
  output.next_voice_id += 1;
  Voice voice;
  voice.owner = owner;
  voice.envelope = std::move(envelope);
  voice.sound = sound;
  voice.id = output.next_voice_id;
  // Each repetition after the first restarts here, at the in point or start offset.
  voice.loop_start = start_position;
  voice.position = start_position;
  voice.end = end;
  // A loop count of 0 plays once, as 1 does.
  voice.loops_left = loops == 0 ? 1 : loops;
  voice.volume = volume;
  voice.sound_id = sound_id;
  {
    const std::lock_guard lock(output.mixer->mutex);
    output.mixer->voices.push_back(std::move(voice));
  }
  return output.next_voice_id;
}

}  // namespace velmora
