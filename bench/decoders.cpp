// Decoding speed of the ADPCM and Nellymoser decoders on a minute of sound each. The
// "x_realtime" counter is seconds of sound decoded per second of CPU time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/nellymoser.h"

namespace {

constexpr double SECONDS = 60.0;

// Any bit pattern is a valid ADPCM stream; the first two bits choose the code size.
std::vector<uint8_t> random_adpcm(unsigned code_bits, unsigned channels, unsigned rate) {
  const size_t frames = static_cast<size_t>(SECONDS * rate);
  const size_t packets = (frames + 4095) / 4096;
  const size_t bits = 2 + packets * channels * (22 + size_t{4095} * code_bits);
  std::vector<uint8_t> data((bits + 7) / 8);
  uint32_t x = 0x2545F491u;
  for (uint8_t& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  data[0] = static_cast<uint8_t>((data[0] & 0x3F) | ((code_bits - 2) << 6));
  return data;
}

void adpcm_minute(benchmark::State& state, unsigned channels, unsigned rate) {
  const std::vector<uint8_t> data = random_adpcm(4, channels, rate);
  for (auto _ : state) {
    auto samples = velmora::decode_adpcm(data, channels == 2);
    benchmark::DoNotOptimize(samples);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_AdpcmMinuteMono22k(benchmark::State& state) {
  adpcm_minute(state, 1, 22050);
}
void BM_AdpcmMinuteStereo44k(benchmark::State& state) {
  adpcm_minute(state, 2, 44100);
}
BENCHMARK(BM_AdpcmMinuteMono22k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdpcmMinuteStereo44k)->Unit(benchmark::kMillisecond);

// A real tone encoded by ffmpeg, its blocks repeated to one minute at 22.05 kHz.
void BM_NellymoserMinute22k(benchmark::State& state) {
  std::ifstream file(VELMORA_TEST_DATA_DIR "/audio/nelly_tone.bin", std::ios::binary);
  const std::vector<uint8_t> tone{std::istreambuf_iterator<char>(file), {}};
  const size_t tone_blocks = tone.size() / 64;
  if (tone_blocks == 0) {
    state.SkipWithError("missing tests/data/audio/nelly_tone.bin");
    return;
  }
  const size_t blocks = static_cast<size_t>(SECONDS * 22050 / 256);
  std::vector<uint8_t> data;
  for (size_t b = 0; b < blocks; ++b) {
    const auto first = tone.begin() + static_cast<std::ptrdiff_t>((b % tone_blocks) * 64);
    data.insert(data.end(), first, first + 64);
  }
  const double seconds = static_cast<double>(blocks) * 256 / 22050;
  for (auto _ : state) {
    auto samples = velmora::decode_nellymoser(data);
    benchmark::DoNotOptimize(samples);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_NellymoserMinute22k)->Unit(benchmark::kMillisecond);

}  // namespace
