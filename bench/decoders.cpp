// Decoding speed of the ADPCM and Nellymoser decoders on a minute of sound each, the
// Nellymoser one beside libavcodec's on the same blocks. The "x_realtime" counter is seconds
// of sound decoded per second of CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/nellymoser.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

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
std::vector<uint8_t> nellymoser_minute() {
  std::ifstream file(VELMORA_TEST_DATA_DIR "/audio/nelly_tone.bin", std::ios::binary);
  const std::vector<uint8_t> tone{std::istreambuf_iterator<char>(file), {}};
  const size_t tone_blocks = tone.size() / 64;
  std::vector<uint8_t> data;
  if (tone_blocks == 0) return data;
  const size_t blocks = static_cast<size_t>(SECONDS * 22050 / 256);
  for (size_t b = 0; b < blocks; ++b) {
    const auto first = tone.begin() + static_cast<std::ptrdiff_t>((b % tone_blocks) * 64);
    data.insert(data.end(), first, first + 64);
  }
  return data;
}

void nellymoser_counters(benchmark::State& state, const std::vector<uint8_t>& data) {
  const double seconds = static_cast<double>(data.size() / 64) * 256 / 22050;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_NellymoserMinute22k(benchmark::State& state) {
  const std::vector<uint8_t> data = nellymoser_minute();
  if (data.empty()) {
    state.SkipWithError("missing tests/data/audio/nelly_tone.bin");
    return;
  }
  for (auto _ : state) {
    auto samples = velmora::decode_nellymoser(data);
    benchmark::DoNotOptimize(samples);
  }
  nellymoser_counters(state, data);
}
BENCHMARK(BM_NellymoserMinute22k)->Unit(benchmark::kMillisecond);

// The same minute through libavcodec's decoder, for a side-by-side figure from one run. The
// packets hold 16 blocks each, as a container would carry them, and are built before timing
// as reference-counted buffers so that sending one copies nothing. Only decoding is timed: the
// decoder writes 32-bit float samples, our own output format, into frames it reuses.
void BM_NellymoserMinute22kLibavcodec(benchmark::State& state) {
  constexpr size_t PACKET_BYTES = 16 * 64;
  const std::vector<uint8_t> data = nellymoser_minute();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
  if (data.empty() || codec == nullptr) {
    state.SkipWithError("missing nelly_tone.bin or libavcodec's Nellymoser decoder");
    return;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->sample_rate = 22050;
  av_channel_layout_default(&context->ch_layout, 1);
  AVFrame* frame = av_frame_alloc();
  std::vector<AVPacket*> packets;
  for (size_t at = 0; at < data.size(); at += PACKET_BYTES) {
    const size_t size = std::min(PACKET_BYTES, data.size() - at);
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(size));
    std::memcpy(packet->data, data.data() + at, size);
    packets.push_back(packet);
  }
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("libavcodec would not open its Nellymoser decoder");
  } else {
    for (auto _ : state) {
      int64_t samples = 0;
      for (AVPacket* packet : packets) {
        if (avcodec_send_packet(context, packet) < 0) {
          state.SkipWithError("libavcodec refused a packet");
          break;
        }
        while (avcodec_receive_frame(context, frame) == 0) {
          benchmark::DoNotOptimize(frame->data[0]);
          samples += frame->nb_samples;
          av_frame_unref(frame);
        }
      }
      if (samples != static_cast<int64_t>(data.size() / 64 * 256)) {
        state.SkipWithError("libavcodec decoded a different number of samples");
        break;
      }
      avcodec_flush_buffers(context);
    }
    if (context->sample_fmt != AV_SAMPLE_FMT_FLT) {
      state.SkipWithError("libavcodec gave a sample format other than 32-bit float");
    }
    nellymoser_counters(state, data);
  }
  for (AVPacket*& packet : packets) av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
}
BENCHMARK(BM_NellymoserMinute22kLibavcodec)->Unit(benchmark::kMillisecond);

}  // namespace
