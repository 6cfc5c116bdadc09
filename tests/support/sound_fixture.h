#pragma once
// Audio pieces for tests that start sounds: an output whose stream is a stand-in (so sounds
// start and mix without a device) and plain PCM sounds.
#include <cstddef>
#include <cstdint>

#include "audio/output.h"
#include "swf/character.h"

namespace velmora::test {

// Two channels at 44100 Hz, with a started stand-in stream and a fresh mixer.
AudioOutput playing_audio_output();

// 8-bit mono PCM of the given length, every sample 200 (a small positive level).
Sound pcm8_sound(uint32_t rate, size_t frames);

}  // namespace velmora::test
