#pragma once
// One function per kind of hostile input: it runs the bytes through the code that reads them
// and checks what must hold for any input. The libFuzzer harnesses under fuzz/ trap when a
// check fails; the unit tests replay the seed corpora and the regressions through the same
// functions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::test {

// The broken property, or nothing.
using FuzzFault = std::optional<std::string>;

// The Nellymoser transform costs about a millisecond a block under coverage; longer inputs
// only repeat the block loop, so the target reads at most this many (two, so that the overlap
// from one block into the next is in play).
inline constexpr size_t NELLY_FUZZ_MAX_BLOCKS = 2;

// Whole-sound decoding reads at most this much of its input: longer sounds only repeat the
// decoders' loops and slow the fuzzer down to a few inputs a second.
inline constexpr size_t SOUND_FUZZ_MAX_BYTES = 2048;

struct FuzzTarget {
  const char* name;  // fuzz/<name>.cpp, fuzz/corpus/<name>, fuzz/regressions/<name>
  FuzzFault (*run)(std::span<const uint8_t> input);
};

// A whole SWF file through container, header and tag walk, then a few ticks of the movie.
FuzzFault fuzz_load_movie(std::span<const uint8_t> input);
// First byte: bit 0 stereo. The rest: ADPCM sound data.
FuzzFault fuzz_adpcm(std::span<const uint8_t> input);
// Nellymoser sound data, cut to NELLY_FUZZ_MAX_BLOCKS blocks: 256 samples a whole block.
FuzzFault fuzz_nellymoser(std::span<const uint8_t> input);
// A DefineSound body (id first), cut to SOUND_FUZZ_MAX_BYTES (Nellymoser data to
// NELLY_FUZZ_MAX_BLOCKS blocks), decoded whole and played through the mixer.
FuzzFault fuzz_decode_sound(std::span<const uint8_t> input);
// First byte: bit 0 picks DefineBitsLossless2 over DefineBitsJPEG3. The rest: the body.
FuzzFault fuzz_bitmap(std::span<const uint8_t> input);
// A settings file: read, written, read again.
FuzzFault fuzz_settings_json(std::span<const uint8_t> input);
// Six bytes of field set-up (flags, width, margins, leading), then the field's text.
FuzzFault fuzz_edit_text(std::span<const uint8_t> input);
// First byte: which of DefineShape, DefineShape2, DefineShape3 and DefineMorphShape (low two
// bits). The rest: the body, built into meshes (a morph shape at three ratios).
FuzzFault fuzz_shape(std::span<const uint8_t> input);

// Every target above, in that order.
std::span<const FuzzTarget> fuzz_targets();

}  // namespace velmora::test
