// Whole-sound decoding of a DefineSound (PCM, ADPCM, MP3, Nellymoser) and the mixer after it:
// no more samples than the header announces, every mixed sample finite within -1..1.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_decode_sound, data, size);
}
